// The sprite catalogue, frame decoding of strips and GIFs, and the cached animation lookup.
#include "l10n/L10n.h"
#include "settings/AppSettings.h"
#include "sprites/Animations.h"
#include "sprites/Frames.h"
#include "sprites/SpriteLibrary.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

namespace {
// Column x is written into the red channel, modulo 256, so a pixel of a cut frame tells which
// column of the strip it came from.
QString writeStrip(const QTemporaryDir& dir, const QString& name, int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) image.setPixel(x, y, qRgba(x % 256, 0, 0, 255));
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}
}  // namespace

TEST(SpriteCatalogue, ShippedCatalogueKeepsItsRules) {
  const auto& all = SpriteLibrary::all();
  ASSERT_GE(all.size(), 30);
  // The pets category is left out of this list, and the order is part of what is checked.
  EXPECT_EQ(SpriteLibrary::categories(), QStringList({"AI", "Cày cuốc", "Dễ thương", "Robot", "Anime"}));
  QSet<QString> ids;
  for (const auto& e : all) {
    SCOPED_TRACE(e.id.toStdString());
    // An id is both the lookup key and the file name of the strip, so a repeated one would hide an
    // entry.
    EXPECT_FALSE(ids.contains(e.id));
    ids.insert(e.id);
    EXPECT_FALSE(e.name().isEmpty());
    const QString path = SpriteLibrary::dir() + "/" + e.id + ".png";
    const auto f = Frames::strip(path, e.frames, e.fps, e.pixel);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->images.size(), e.frames);
    if (e.category == SpriteLibrary::kPets) {
      // Pet strips hold eight poses of four frames one after another, 8 x 4 = 32, and
      // Animations::pet cuts out one pose.
      EXPECT_EQ(e.frames, 32);
      for (int pose = 0; pose < 8; ++pose) EXPECT_EQ(Animations::pet(e.id, pose)->images.size(), 4);
    }
  }
  // Without a count the strip is cut into squares as high as the picture, so a frame 16 wide shows
  // that the heart is 16 high.
  const auto heart = Frames::strip(SpriteLibrary::dir() + "/px-heart.png", std::nullopt, 8, true);
  ASSERT_TRUE(heart);
  EXPECT_EQ(heart->images.first().width(), 16);
  const QImage coin(SpriteLibrary::dir() + "/px-coin.png");
  EXPECT_EQ(coin.width() / coin.height(), 6);
  // Guards the pet checks in the loop: with no pet in the catalogue they would be skipped and
  // still pass.
  EXPECT_TRUE(
      std::any_of(all.begin(), all.end(), [](const auto& e) { return e.category == SpriteLibrary::kPets; }));
}

TEST(SpriteCatalogue, DecodingIsAllOrNothing) {
  // Carries an extra "note" key, which must be ignored and not spoil the entry.
  const QByteArray good =
      R"({"id":"a","category":"Robot","title":"A","frames":4,"fps":8,"pixel":true,"note":"x"})";
  const QByteArray pet = R"({"id":"p","category":"pets","title":"P","frames":32,"fps":4,"pixel":true})";
  const QByteArray ai = R"({"id":"b","category":"AI","title":"B","frames":2,"fps":1.5,"pixel":false})";
  // Shares its id with the first entry, to show which of the two a lookup returns.
  const QByteArray twin = R"({"id":"a","category":"AI","title":"Second","frames":1,"fps":1,"pixel":false})";
  const QByteArray noPixel = R"({"id":"c","category":"AI","title":"C","frames":1,"fps":1})";
  // The frame count is a string here; it must not be converted to a number.
  const QByteArray wrongType = R"({"id":"c","category":"AI","title":"C","frames":"1","fps":1,"pixel":true})";
  struct Case {
    QByteArray doc;
    int entries;
    QStringList categories;
  };
  // One bad entry empties the whole result, even beside a good one, and so does a document that is
  // not an array. Categories follow a fixed order: Robot comes first in the first row's document,
  // yet AI is listed first. The pet counts as an entry but adds no category.
  const Case cases[] = {
      {"[" + good + "," + ai + "]", 2, {"AI", "Robot"}},
      {"[" + good + "," + pet + "]", 2, {"Robot"}},
      {"[" + good + "," + noPixel + "]", 0, {}},
      {"[" + good + "," + wrongType + "]", 0, {}},
      {"{}", 0, {}},
      {"not json", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc.toStdString());
    const auto all = SpriteLibrary::parse(c.doc);
    EXPECT_EQ(all.size(), c.entries);
    EXPECT_EQ(SpriteLibrary::categoriesOf(all), c.categories);
  }
  const auto two = SpriteLibrary::parse("[" + good + "," + twin + "," + pet + "]");
  // With two entries of the same id, the earlier one wins.
  EXPECT_EQ(SpriteLibrary::find(two, "a")->title, "A");
  EXPECT_TRUE(SpriteLibrary::find(two, "p"));
  // Ids are matched with their case, here against the shipped catalogue.
  EXPECT_FALSE(SpriteLibrary::entry("PX-HEART"));
  EXPECT_TRUE(SpriteLibrary::entry("px-heart"));
}

TEST(FrameDecoding, StripsAreCutIntoEqualFrames) {
  QTemporaryDir dir;
  struct Case {
    int w, h;
    std::optional<qint64> count;
    double fps;
    int frames, width;
    double delay;
  };
  // Without a count the frames are squares, 96/16 = 6. A given count divides the width and drops
  // the rest: 100/3 gives 33 and one column is left over. A count of 0 or -2 means one frame. The
  // delay is 1/fps but at most one second, so 0.5 frames a second gives 1.0 and not 2.0, as do 0
  // and -3.
  const Case cases[] = {
      {96, 16, std::nullopt, 10, 6, 16, 0.1},
      {100, 10, 3, 24, 3, 33, 1.0 / 24},
      {40, 10, 0, 5, 1, 40, 0.2},
      {40, 10, -2, 5, 1, 40, 0.2},
      {5, 1, std::nullopt, 0.5, 5, 1, 1.0},
      {16, 16, std::nullopt, 0, 1, 16, 1.0},
      {16, 16, std::nullopt, -3, 1, 16, 1.0},
      {4, 4, 9, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // -99 stands for an absent count in the trace, so it cannot be mistaken for the rows with 0 or
    // -2.
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " count " << c.count.value_or(-99));
    // Rows of equal size write the same file again with the same pixels. The 100 x 10 strip is
    // read once more after the loop.
    const QString path = writeStrip(dir, QString("s%1x%2.png").arg(c.w).arg(c.h), c.w, c.h);
    const auto f = Frames::strip(path, c.count, c.fps, true);
    if (c.frames == 0) {
      // More frames than columns: every crop is empty, so there is nothing to play.
      EXPECT_FALSE(f);
      continue;
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(f->images.size(), c.frames);
    EXPECT_EQ(f->images.first().width(), c.width);
    EXPECT_DOUBLE_EQ(f->delays.first(), c.delay);
    EXPECT_TRUE(f->pixel);
  }
  // The third frame of the 100 x 10 strip starts at column 66.
  const auto f = Frames::strip(dir.filePath("s100x10.png"), 3, 10, false);
  // Red holds the source column, so 66 proves that the crop starts at 2 x 33, the whole frame
  // width, and not at two thirds of 100 rounded to 67.
  EXPECT_EQ(qRed(f->images[2].pixel(0, 0)), 66);
  const auto coin = Frames::strip(SpriteLibrary::dir() + "/px-coin.png", std::nullopt, 10, true);
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->images.size(), 6);
  EXPECT_DOUBLE_EQ(coin->delays.last(), 0.1);
}

TEST(FrameDecoding, GifsKeepTheirDelaysAndTheFrameAtAMoment) {
  const auto f = Frames::gif(fixturePath("badges/three.gif"));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->images.size(), 3);
  // Delays are in seconds and add up to a loop of 0.8.
  EXPECT_EQ(f->delays, QList<double>({0.2, 0.1, 0.5}));
  EXPECT_FALSE(f->pixel);
  struct Moment {
    double t;
    int frame;
  };
  // A moment on a boundary belongs to the next frame, so 0.2 is frame 1. Times wrap around the 0.8
  // loop in both directions: 1.05 becomes 0.25 and shows frame 1, and -0.1 becomes 0.7 and shows
  // frame 2.
  for (const Moment m :
       {Moment{0, 0}, {0.19, 0}, {0.2, 1}, {0.25, 1}, {0.3, 2}, {-0.1, 2}, {0.8, 0}, {1.05, 1}}) {
    SCOPED_TRACE(m.t);
    // Addresses are compared, so imageAt has to return a reference into the stored list and not a
    // copy.
    EXPECT_EQ(&f->imageAt(m.t), &f->images[m.frame]);
  }
  // A still picture read as a GIF: one frame of a tenth of a second.
  QTemporaryDir dir;
  const auto still = Frames::gif(writeStrip(dir, "still.png", 8, 8));
  ASSERT_TRUE(still);
  EXPECT_EQ(still->delays, QList<double>({0.1}));
  EXPECT_EQ(&still->imageAt(12.3), &still->images[0]);
}

TEST(FrameDecoding, OutsidePicturesPastTheLimitsAreRefused) {
  L10n::testing = true;  // the refusals in their source wording
  QTemporaryDir dir;
  QFile big(dir.filePath("big.png"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  // A readable GIF comes first and filler follows, which takes the file past kMaxBytes by the size
  // of that GIF. The content is still a picture, so the byte limit is what must refuse it.
  big.write(fixture("badges/three.gif"));
  big.write(QByteArray(Frames::kMaxBytes, 'x'));
  // Closing writes out the buffered bytes, so the checks below see the full size.
  big.close();
  struct Case {
    QString path;
    bool refused;
    // A part of the expected message, such as the limit that was passed. Rows without one check
    // just that the file is refused.
    QString says;
  };
  const Case cases[] = {
      {fixturePath("badges/three.gif"), false, {}},
      {writeStrip(dir, "fine.png", 96, 16), false, {}},
      {fixturePath("badges/oversize.png"), true, "4096"},
      {fixturePath("badges/many.gif"), true, "240"},
      {fixturePath("badges/not-a-picture.png"), true, "không phải là ảnh"},
      {big.fileName(), true, "8 MB"},
      {dir.filePath("missing.png"), true, {}},
      {dir.path(), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const auto why = Frames::refusal(c.path);
    EXPECT_EQ(why.has_value(), c.refused);
    if (why) {
      EXPECT_TRUE(why->contains(c.says)) << why->toStdString();
    }
  }
  // The decoders give nothing for them either, and never more than the frame limit.
  EXPECT_FALSE(Frames::strip(fixturePath("badges/oversize.png"), std::nullopt, 10, false));
  EXPECT_FALSE(Frames::gif(fixturePath("badges/not-a-picture.png")));
  EXPECT_FALSE(Frames::strip(fixturePath("badges/not-a-picture.png"), std::nullopt, 10, false));
  EXPECT_FALSE(Frames::gif(big.fileName()));
  // refusal turns this file down, but the decoder still plays it, cut off at the frame limit. Code
  // that must reject long GIFs has to ask refusal and cannot rely on the decoder failing.
  const auto many = Frames::gif(fixturePath("badges/many.gif"));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->images.size(), Frames::kMaxFrames);
  // The flag is shared by the whole program, so it is switched off again for the tests that
  // follow.
  L10n::testing = false;
}

TEST(AnimationLookup, BadgesResolveToCachedFrames) {
  TempHome home;
  Animations::resetForTest();
  QTemporaryDir dir;
  // With a count of 8 this strip gives frames of 128/8 = 16 columns. The capital suffix must not
  // matter.
  const QString sheet = writeStrip(dir, "sheet.PNG", 128, 16);
  const QString gif = dir.filePath("moving.GIF");
  QFile::copy(fixturePath("badges/three.gif"), gif);
  auto badge = [](std::optional<QString> sprite, std::optional<QString> image, std::optional<qint64> frames,
                  std::optional<double> fps = std::nullopt) {
    Badge b;
    b.sprite = sprite;
    b.image = image;
    b.frames = frames;
    b.fps = fps;
    return b;
  };
  struct Case {
    const char* what;
    Badge badge;
    int frames;  // 0: none
    double delay;
  };
  // A sprite name decides alone: an unknown one gives nothing and does not fall back to the
  // picture. A PNG moves only with a frame count, while a GIF ignores the count of 8 and keeps its
  // own three frames and delays. A sheet without a speed plays at 10 frames a second, and a count
  // without a picture gives nothing.
  const Case cases[] = {
      {"sprite wins over a picture", badge("px-heart", gif, std::nullopt), 6, 1.0 / 8},
      {"unknown sprite", badge("no-such", gif, std::nullopt), 0, 0},
      {"still PNG", badge(std::nullopt, sheet, std::nullopt), 0, 0},
      {"GIF in capitals", badge(std::nullopt, gif, std::nullopt), 3, 0.2},
      {"GIF with a count", badge(std::nullopt, gif, 8), 3, 0.2},
      {"sheet, no speed", badge(std::nullopt, sheet, 8), 8, 0.1},
      {"sheet at 4/s", badge(std::nullopt, sheet, 8, 4), 8, 0.25},
      {"no picture", badge(std::nullopt, std::nullopt, 8), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = Animations::frames(c.badge);
    EXPECT_EQ(f.has_value(), c.frames > 0);
    if (!f) continue;
    EXPECT_EQ(f->images.size(), c.frames);
    EXPECT_DOUBLE_EQ(f->delays.first(), c.delay);
    EXPECT_FALSE(c.badge.image && !c.badge.sprite && f->pixel);  // the user's pictures are smoothed
    // A second lookup is a cache hit: the very same images.
    EXPECT_EQ(Animations::frames(c.badge)->images.first().cacheKey(), f->images.first().cacheKey());
  }
  // The cache key joins path, count and speed, with 0 for an absent one, so changing the count or
  // speed leads to a new lookup. An unset speed and a speed of 10 get different keys though both
  // play at 0.1 seconds a frame.
  EXPECT_EQ(Animations::pictureKey(badge(std::nullopt, sheet, 8)), sheet + "#8@0.0");
  EXPECT_EQ(Animations::pictureKey(badge(std::nullopt, sheet, 8, 10)), sheet + "#8@10.0");
  EXPECT_EQ(Animations::pictureKey(badge(std::nullopt, gif, std::nullopt, 12.5)), gif + "#0@12.5");
  // A picture that appears later is picked up: failures are not cached.
  const QString later = dir.filePath("later.png");
  EXPECT_FALSE(Animations::frames(badge(std::nullopt, later, 4)));
  writeStrip(dir, "later.png", 64, 16);
  EXPECT_TRUE(Animations::frames(badge(std::nullopt, later, 4)));
}

TEST(AnimationLookup, PetsShowTheirPose) {
  Animations::resetForTest();
  // The whole strip, decoded directly, serves as the reference for the poses below.
  const auto strip = Frames::strip(SpriteLibrary::dir() + "/px-pet-cat.png", 32, 4, true);
  ASSERT_TRUE(strip);
  for (int pose : {0, 2, 4, 5, 6, 7}) {
    SCOPED_TRACE(pose);
    Animations::setPetPose(pose);
    const auto f = Animations::builtIn("px-pet-cat");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->images.size(), 4);
    EXPECT_TRUE(f->pixel);
    // Pose p starts at frame 4p, so pose 5 must show frames 20 to 23. QImage compares pixels here,
    // not identity.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f->images[i], strip->images[4 * pose + i]);
  }
  // Poses run from 0 to 7; a number outside that range gives nothing and must not wrap or be
  // clamped.
  EXPECT_FALSE(Animations::pet("px-pet-cat", 8));
  EXPECT_FALSE(Animations::pet("px-pet-cat", -1));
  EXPECT_FALSE(Animations::pet("no-such-pet", 0));
  // The pose is shared state that builtIn reads, so it goes back to 0 for later tests.
  Animations::setPetPose(0);
}

TEST(AnimationLookup, SpritesInUseComeFromEveryPlaceABadgeLives) {
  TempHome home;
  AppSettings& s = AppSettings::shared();
  // make_tuple stores copies, so the setters below cannot change what is put back at the end.
  const auto saved = std::make_tuple(s.badges(), s.lockBadges(), s.toolIcons());
  Badge beside, lock, tool, item, plainOne;
  beside.sprite = "px-heart";
  lock.sprite = "px-coin";
  tool.sprite = "px-robot";
  item.sprite = "px-star";
  s.setBadges({beside, plainOne});
  s.setLockBadges({lock});
  s.setToolIcons({{"make", tool}});
  WatchItem w;
  w.icon = item;
  // A badge and a watch item without a sprite are passed along too; they must add nothing to the
  // set.
  EXPECT_EQ(Animations::inUse({w, WatchItem{}}),
            QSet<QString>({"px-heart", "px-coin", "px-robot", "px-star"}));
  s.setBadges(std::get<0>(saved));
  s.setLockBadges(std::get<1>(saved));
  s.setToolIcons(std::get<2>(saved));
}

TEST(AnimationLookup, RestartStoresTheEpoch) {
  TempHome home;
  Animations::resetForTest();
  // Needs both the fresh home and the reset: an epoch stored earlier would be read back here in
  // place of 0.
  EXPECT_EQ(Animations::epoch(), 0);
  Animations::restart();
  const double e = Animations::epoch();
  // The allowance of 5 covers the time that passes between restart and this call.
  EXPECT_NEAR(e, Animations::now(), 5);
  Animations::resetForTest();
  // The reset forgets the value in memory, so an exact match means the preference keeps it without
  // rounding.
  EXPECT_EQ(Animations::epoch(), e);  // read back from the preference
}
