// How a badge beside the island is drawn: content, ink, plate, shape.
#include "notch/BadgeFace.h"
#include "notch/FramesArt.h"
#include "sprites/Animations.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

namespace {
// Starts from a default Badge and lets the lambda change it, so each table row names just the
// fields its case depends on.
Badge badge(std::function<void(Badge&)> set) {
  Badge b;
  set(b);
  return b;
}
// The ink of last resort, expected when the badge gives no usable colour and there is no accent.
const QColor kGrey = QColor::fromRgbF(0.3f, 0.3f, 0.3f);
// Differs from every colour the rows set on a badge, so a result taken from the accent can't be
// mistaken for one taken from the badge.
const QColor kAccent(255, 0, 128);
}  // namespace

// Without a plate the ink is the first of fg, colour, accent and grey. With a plate the ink is
// white and the colour, or else the accent, goes to the plate.
TEST(BadgeFace, InkPlateAndSizes) {
  using C = BadgeFace::Content;
  struct Case {
    const char* name;
    Badge badge;
    std::optional<QColor> accent;
    // Handed to BadgeFace::of as the answer to whether the picture can be read, so the /p/ paths
    // need not exist.
    bool loads;
    C content;
    bool plain;
    QColor ink, plate;
    // For a badge of 20: 15 is 0.75 of it without a plate, 11 is 0.55 of it on one.
    double symbolSize;
  };
  const Case cases[] = {
      {"plain symbol takes fg", badge([](Badge& b) {
         b.plain = true;
         b.fg = "#00FF00";
         b.color = "#0000FF";
       }),
       kAccent, false, C::symbol, true, QColor(0, 255, 0), Qt::transparent, 15},
      {"plain symbol takes its colour", badge([](Badge& b) {
         b.plain = true;
         b.color = "#0000FF";
       }),
       kAccent, false, C::symbol, true, QColor(0, 0, 255), Qt::transparent, 15},
      {"plain symbol takes the accent", badge([](Badge& b) { b.plain = true; }), kAccent, false, C::symbol,
       true, kAccent, Qt::transparent, 15},
      {"plain symbol falls back to grey", badge([](Badge& b) {
         b.plain = true;
         // A colour name Qt itself would accept, yet grey is expected: the name counts as no
         // colour, and here no accent can step in.
         b.color = "blue";
       }),
       std::nullopt, false, C::symbol, true, kGrey, Qt::transparent, 15},
      {"plate badge: white on its colour", badge([](Badge& b) { b.color = "#0000FF"; }), kAccent, false,
       C::symbol, false, Qt::white, QColor(0, 0, 255), 11},
      {"plain still picture gets a plate", badge([](Badge& b) {
         // Asking for plain is overruled for a still picture, so the symbol size is the plate's 11
         // as well.
         b.plain = true;
         b.image = "/p/a.png";
         b.color = "#FF0000";
       }),
       kAccent, true, C::picture, false, Qt::white, QColor(255, 0, 0), 11},
      {"plain gif stays plain", badge([](Badge& b) {
         b.plain = true;
         // The upper-case ending checks that a GIF is recognised whatever the case of its
         // extension.
         b.image = "/p/a.GIF";
       }),
       kAccent, true, C::animation, true, kAccent, Qt::transparent, 15},
      {"an unreadable picture shows the symbol, never the text", badge([](Badge& b) {
         b.image = "/p/gone.png";
         b.text = "hi";
       }),
       kAccent, false, C::symbol, false, Qt::white, kAccent, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BadgeFace f = BadgeFace::of(c.badge, c.accent, 20, c.loads);
    EXPECT_EQ(f.content, c.content);
    EXPECT_EQ(f.plain, c.plain);
    // Compared as 8-bit values, because QColor's own == also looks at the colour spec and the
    // wider channels it stores.
    EXPECT_EQ(f.ink.rgba(), c.ink.rgba());
    EXPECT_EQ(f.plate.alpha(), c.plate.alpha());
    // A transparent plate is never seen, so its red, green and blue are left open.
    if (c.plate.alpha() > 0) {
      EXPECT_EQ(f.plate.rgb(), c.plate.rgb());
    }
    EXPECT_DOUBLE_EQ(f.symbolSize, c.symbolSize);
  }
}

TEST(BadgeFace, Animations) {
  struct Case {
    const char* name;
    Badge badge;
    bool loads;
    BadgeFace::Content content;
    // The strip's frame count as set on the badge; 0 for a GIF, which carries its own frames, and
    // for a symbol.
    int frames;
    // 20 without a plate, 20 × 0.78 = 15.6 on one, and 0 when the symbol is drawn instead.
    double artSize;
    bool clipRect;
  };
  using C = BadgeFace::Content;
  const Case cases[] = {
      {"plain gif at full size, clipped by a rectangle", badge([](Badge& b) {
         b.plain = true;
         b.image = "/p/a.gif";
       }),
       true, C::animation, 0, 20, true},
      {"gif on a plate at 0.78", badge([](Badge& b) { b.image = "/p/a.gif"; }), true, C::animation, 0, 15.6,
       false},
      {"a strip of frames", badge([](Badge& b) {
         b.image = "/p/strip.png";
         // The frame count alone makes this PNG an animation; without one a readable PNG is a
         // still picture.
         b.frames = 8;
       }),
       true, C::animation, 8, 15.6, false},
      {"an unreadable animation shows the symbol", badge([](Badge& b) { b.image = "/p/gone.gif"; }), false,
       C::symbol, 0, 0, false},
      {"a built-in sprite is not shipped: its symbol", badge([](Badge& b) {
         b.plain = true;
         // Plain as well, but with no art to draw the rectangle clip stays off.
         b.sprite = "cat";
       }),
       false, C::symbol, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BadgeFace f = BadgeFace::of(c.badge, kAccent, 20, c.loads);
    EXPECT_EQ(f.content, c.content);
    EXPECT_EQ(f.frames, c.frames);
    EXPECT_DOUBLE_EQ(f.artSize, c.artSize);
    EXPECT_EQ(f.clipRect, c.clipRect);
  }
}

TEST(BadgeFace, TextInsetAndShape) {
  const BadgeFace two = BadgeFace::of(badge([](Badge& b) { b.text = "ab"; }), std::nullopt, 20, false);
  EXPECT_EQ(two.content, BadgeFace::Content::text);
  EXPECT_DOUBLE_EQ(two.inset, 0);
  EXPECT_DOUBLE_EQ(two.fontSize, 10);
  // A third character brings an inset of 5, a quarter of the badge, where two characters have
  // none.
  EXPECT_DOUBLE_EQ(BadgeFace::of(badge([](Badge& b) { b.text = "abc"; }), std::nullopt, 20, false).inset, 5);
  // Empty text counts as no text, so the badge isn't left blank.
  EXPECT_EQ(BadgeFace::of(badge([](Badge& b) { b.text = ""; }), std::nullopt, 20, false).content,
            BadgeFace::Content::symbol);
  const BadgeFace rounded = BadgeFace::of(badge([](Badge& b) {
                                            b.shape = BadgeShape::rounded;
                                            b.border = true;
                                          }),
                                          std::nullopt, 20, false);
  // 0.28 × 20 for the rounded shape; the default badge below gets half its size, 10, which is a
  // full circle.
  EXPECT_DOUBLE_EQ(rounded.radius, 5.6);
  EXPECT_TRUE(rounded.border);
  EXPECT_DOUBLE_EQ(BadgeFace::of(Badge{}, std::nullopt, 20, false).radius, 10);
}

// An animation on a round plate is cut to the circle, not its square; on no plate it fills its
// square; a strip plays its frames.
TEST(FramesArt, ClipsTheFrameToTheBadgesShapeAndPlaysTheStrip) {
  TempHome home;
  FakeClock clock;
  Animations::resetForTest();
  // Must follow the FakeClock, so that the epoch and the later advance are measured on the same
  // clock.
  Animations::restart();
  QTemporaryDir dir;
  // Two square frames of 20 side by side, red then blue, so one pixel's colour tells which frame
  // was drawn.
  QImage sheet(40, 20, QImage::Format_ARGB32);
  sheet.fill(Qt::red);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) sheet.setPixelColor(x, y, Qt::blue);  // the second frame
  const QString path = dir.filePath("strip.png");
  ASSERT_TRUE(sheet.save(path));

  FramesArt art;
  art.setSize({20, 20});
  // A smaller frame could leave the corners empty by itself, and the checks below would then pass
  // without any clipping.
  art.setProperty("artSize", 20.0);  // the frame reaches past the circle's edge
  art.setProperty("clipRadius", 10.0);
  art.setStrip(2);
  art.setPicture(QUrl::fromLocalFile(path).toString());
  ASSERT_TRUE(art.loaded());
  // Paints on a transparent image, so alpha 0 in the result means that nothing was drawn there.
  const auto draw = [&] {
    QImage out(20, 20, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    art.paint(&p);
    return out;
  };
  QImage first = draw();
  EXPECT_EQ(first.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0) << "the square's corner is outside the circle";
  // Even this pixel's inner corner (2, 2) is about 11.3 from the centre, past the radius of 10, so
  // a smoothed edge can't tint it.
  EXPECT_EQ(first.pixelColor(1, 1).alpha(), 0);
  // A negative radius turns the round clip off.
  art.setProperty("clipRadius", -1.0);
  EXPECT_EQ(draw().pixelColor(0, 0), QColor(Qt::red)) << "a plain animation fills its square";

  // 0.15 s is one and a half frames, well away from a frame boundary where rounding could decide.
  clock.advance(0.15);  // strips play ten frames a second
  art.setPlaying(false);
  art.setPlaying(true);  // looks at the clock again
  EXPECT_EQ(art.frame(), 1);
  EXPECT_EQ(draw().pixelColor(10, 10), QColor(Qt::blue));
  Animations::resetForTest();
}

// Animated badges play from the run's one decoding cache, in step from the shared epoch: copies made
// at different moments show the same frame, a restart puts them all back on the first frame, and a
// GIF plays the delays its decoding gave (a too-short delay counts as 0.1 s).
TEST(FramesArt, CopiesPlayInStepFromTheEpochAndRestartTogether) {
  TempHome home;
  FakeClock clock;
  Animations::resetForTest();
  Animations::restart();  // the epoch is now
  QTemporaryDir dir;
  const QString gif = dir.filePath("moving.gif");
  ASSERT_TRUE(QFile::copy(fixturePath("badges/three.gif"), gif));  // delays 0.2, 0.1, 0.5

  FramesArt first;
  first.setPicture(QUrl::fromLocalFile(gif).toString());
  ASSERT_TRUE(first.loaded());
  EXPECT_EQ(first.frameCount(), 3);
  EXPECT_EQ(first.frame(), 0);
  // The first frame ends at 0.2 and the second at 0.3, so 0.25 falls in frame 1.
  clock.advance(0.25);
  FramesArt second;  // made later, on the same picture
  // A bare path this time, where the first copy got a file URL; both forms must load.
  second.setPicture(gif);
  first.setPlaying(false);
  first.setPlaying(true);  // looks at the clock again
  EXPECT_EQ(second.frame(), 1);
  EXPECT_EQ(first.frame(), second.frame());
  Badge b;
  b.image = gif;
  // Equal cache keys mean both calls hand out the same image data rather than decoding the file
  // twice.
  EXPECT_EQ(Animations::frames(b)->images.first().cacheKey(),
            Animations::frames(b)->images.first().cacheKey());

  // The clock still stands at 0.25 and neither copy is touched, so the restart itself must move
  // them back.
  Animations::restart();
  EXPECT_EQ(first.frame(), 0);
  EXPECT_EQ(second.frame(), 0);

  // The next frame is due when its delay says; past the end the loop starts again.
  struct Moment {
    double t;
    int frame;
    double left;
  };
  const Frames f = *Animations::frames(b);
  // The frames start at 0, 0.2 and 0.3 and the loop lasts 0.8. At 0.35 frame 2 has 0.8 - 0.35 =
  // 0.45 left. A time before the epoch wraps round: -0.1 is 0.7 in the loop, frame 2 with 0.1
  // left.
  for (const Moment m : {Moment{0, 0, 0.2}, {0.2, 1, 0.1}, {0.35, 2, 0.45}, {0.8, 0, 0.2}, {-0.1, 2, 0.1}}) {
    const auto [frame, left] = FramesArt::frameAt(f, m.t);
    EXPECT_EQ(frame, m.frame) << m.t;
    EXPECT_NEAR(left, m.left, 1e-6) << m.t;
  }

  // A sprite the catalogue lacks plays nothing, even beside an animated picture.
  FramesArt unknown;
  unknown.setSprite("no-such-sprite");
  EXPECT_FALSE(unknown.loaded());
  Badge named;
  named.sprite = "no-such-sprite";
  named.image = gif;
  // The sprite's name outranks the picture even though loads is true.
  EXPECT_NE(BadgeFace::of(named, kAccent, 20, true).content, BadgeFace::Content::animation);
  Animations::resetForTest();
}
