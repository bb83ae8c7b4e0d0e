// The rules under the badge board and editor: kinds, content operations, board order and limits,
// swatch marks, and the picture files the editor imports and the board deletes.
#include "badges/BadgeFiles.h"
#include "badges/BadgeRules.h"
#include "settings/AppSettings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace BadgeRules;

namespace {
// Starts from a default Badge and lets the callback change the few fields a row is about, so const
// case tables can be filled inline.
Badge make(std::function<void(Badge&)> f) {
  Badge b;
  f(b);
  return b;
}

// The edited badge with every write and every discard recorded in order.
struct Recorder {
  // Reads through the binding return this value and writes replace it whole, so it shows the
  // result of the latest write.
  Badge badge;
  QStringList log;
  // The lambdas capture this, so the recorder must stay alive and in place for as long as the
  // binding is used.
  Binding binding() {
    return {[this] { return badge; },
            [this](const Badge& b) {
              // Stored before logging, so a discard that follows a write is compared with the new
              // badge.
              badge = b;
              log << QStringLiteral("write");
            },
            [this](const std::optional<QString>& p) {
              // The badge no longer holds the path when it is handed over.
              EXPECT_NE(badge.image, p);
              // A missing path is logged as "none". Two empty optionals compare equal, so an
              // operation on a badge that has no picture before or after must not call discard, or
              // the check above fails.
              log << QStringLiteral("discard:") + p.value_or(QStringLiteral("none"));
            }};
  }
};

// The format is passed to save, so the bytes are PNG whatever suffix the name carries. The file
// lives as long as the temporary directory does.
QString sheet(const QTemporaryDir& dir, const QString& name, int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  const QString path = dir.filePath(name);
  image.save(path, "PNG");
  return path;
}

// Keeps the shared settings' badge lists as they were.
struct SavedLists {
  // Declared first because members are initialised in this order and the snapshots below read
  // through it.
  AppSettings& s = AppSettings::shared();
  QList<Badge> badges = s.badges(), lock = s.lockBadges();
  QMap<QString, Badge> tools = s.toolIcons();
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
  ~SavedLists() {
    s.setBadges(badges);
    s.setLockBadges(lock);
    s.setToolIcons(tools);
  }
};
}  // namespace

// A sprite beats text, a still picture beats text, and text that is set but empty still beats the
// symbol: what counts is whether the text is present, not its length. A frame count makes motion
// even without a picture, and the GIF suffix counts in capitals too.
TEST(BadgeKinds, ContentFollowsTheFirstRuleThatHolds) {
  struct Case {
    const char* what;
    Badge badge;
    Content kind;
  };
  const Case cases[] = {
      {"symbol only", Badge{}, Content::symbol},
      {"symbol and text", make([](Badge& b) { b.text = "ab"; }), Content::text},
      {"empty text", make([](Badge& b) { b.text = ""; }), Content::text},
      {"still picture and text", make([](Badge& b) {
         b.image = "/p/a.png";
         b.text = "x";
       }),
       Content::image},
      {"frame count only", make([](Badge& b) { b.frames = 4; }), Content::motion},
      {"GIF in capitals", make([](Badge& b) { b.image = "/p/a.GIF"; }), Content::motion},
      {"sprite", make([](Badge& b) {
         b.sprite = "px-heart";
         b.text = "x";
       }),
       Content::motion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(contentOf(c.badge), c.kind);
  }
  // Raw values must match in full: one trailing space or an English word gives nothing.
  EXPECT_EQ(contentFromRaw("Ảnh"), Content::image);
  EXPECT_FALSE(contentFromRaw("Ảnh "));
  EXPECT_FALSE(contentFromRaw("Picture"));
  // rawValue and contentFromRaw must undo one another. The kinds are listed by hand, so a new one
  // has to be added here to be covered.
  for (Content c : {Content::symbol, Content::text, Content::image, Content::motion})
    EXPECT_EQ(contentFromRaw(rawValue(c)), c);
}

TEST(BadgeKinds, TextIsCutAtEightCharactersAsPeopleCountThem) {
  // Nine visible characters but 17 UTF-16 units: the first eight take two units apiece, as a
  // surrogate pair or a base plus a variation selector. Cutting at eight units would keep four of
  // them; the right cut keeps 16 units.
  const QString nine = QString::fromUtf8("🔥🚀⚡️🤖🐱🐶💻☕️✅");
  struct Case {
    QString typed, kept;
  };
  // The last row has eight pairs of a letter and a combining accent, 16 units in all, followed by
  // an x. The pairs count as one character apiece, so just the x goes.
  const Case cases[] = {{"abcdefghij", "abcdefgh"},
                        {"", ""},
                        {nine, nine.left(nine.size() - QString::fromUtf8("✅").size())},
                        {QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301x"),
                         QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301")}};
  for (const Case& c : cases) EXPECT_EQ(clipText(c.typed), c.kept) << c.typed.toStdString();
  // The count is width divided by height, rounded down, but at least one: 96/16 gives 6, 20/40
  // would give 0 and becomes 1, and a height of zero must not reach the division.
  for (auto [w, h, n] : {std::tuple{96, 16, 6}, {50, 1, 50}, {20, 40, 1}, {0, 0, 1}})
    EXPECT_EQ(sheetFrames(w, h), n);
}

TEST(BadgeOperations, EachWritesFieldByFieldAndDiscardsTheOldPictureAfter) {
  Recorder r;
  r.badge = make([](Badge& b) {
    b.image = "/pics/old.png";
    b.color = "#FF453A";
  });
  useSymbol(r.binding(), "cloud.fill");
  // The write that drops the path has to come before the discard. BadgeFiles::discard keeps a file
  // that a badge in the settings still holds, so the other order would leave the old picture
  // behind.
  EXPECT_EQ(r.log.first(), "write");
  EXPECT_EQ(r.log[1], "discard:/pics/old.png");
  EXPECT_EQ(r.badge.symbol, "cloud.fill");
  // These optionals are tested for presence, so a field left at an empty text or a zero would fail
  // here as well.
  EXPECT_FALSE(r.badge.image || r.badge.text || r.badge.sprite || r.badge.frames || r.badge.fps);
  EXPECT_EQ(r.badge.color, "#FF453A");  // style stays

  r.log.clear();
  usePicture(r.binding(), "/pics/new.png");
  EXPECT_EQ(r.log[1], "discard:none");  // a badge without a picture hands over nothing held
  r.log.clear();
  // Old and new path are equal, so a discard would hand over the picture the badge still shows.
  usePicture(r.binding(), "/pics/new.png");
  EXPECT_FALSE(r.log.join(",").contains("discard"));  // the same path is not handed over
  r.log.clear();
  useText(r.binding(), "Hi");
  // The picture is dropped by the first of five writes and handed over straight after it. The
  // other four follow, so a reader of the binding can see half-changed badges in between.
  EXPECT_EQ(r.log, QStringList({"write", "discard:/pics/new.png", "write", "write", "write", "write"}));
  EXPECT_EQ(r.badge.text, "Hi");
  // The symbol is left in place under the text; text wins in contentOf, so it does not show up as
  // the kind.
  EXPECT_EQ(r.badge.symbol, "cloud.fill");
}

// An animation sets plain to true when the badge was not moving before and plain was unset. A
// stored false is a choice and stays, and going from one animation to another leaves plain
// untouched.
TEST(BadgeOperations, TheFirstAnimationDropsThePlateUnlessALookWasChosen) {
  QTemporaryDir dir;
  const QString wide = sheet(dir, "sheet.PNG", 96, 16), thin = sheet(dir, "thin.png", 50, 1);
  struct Case {
    const char* what;
    Badge before;
    bool sprite;  // else a GIF
    // The expected value afterwards; nullopt means the operation did not set it.
    std::optional<bool> plain;
  };
  const Case cases[] = {
      {"symbol badge", Badge{}, true, true},
      {"plain chosen off", make([](Badge& b) { b.plain = false; }), true, false},
      {"sprite to sprite", make([](Badge& b) { b.sprite = "px-coin"; }), true, std::nullopt},
      {"from a GIF picture", make([](Badge& b) { b.image = "/a.gif"; }), true, std::nullopt},
      {"still picture to GIF", make([](Badge& b) { b.image = "/a.png"; }), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r;
    r.badge = c.before;
    if (c.sprite)
      useSprite(r.binding(), "px-heart");
    else
      useAnimation(r.binding(), "/b.gif");
    EXPECT_EQ(r.badge.plain, c.plain);
  }
  struct Sheet {
    QString path;
    // Empty for a GIF, which gets no sheet count, and for a picture that cannot be read.
    std::optional<qint64> frames;
  };
  for (const Sheet& s :
       {Sheet{wide, 6}, {thin, 50}, {"/b.gif", std::nullopt}, {dir.filePath("gone.png"), std::nullopt}}) {
    SCOPED_TRACE(s.path.toStdString());
    Recorder r;
    // Start with a sprite and a text, so the checks below prove that useAnimation clears both.
    r.badge.sprite = "px-heart";
    r.badge.text = "x";
    useAnimation(r.binding(), s.path);
    EXPECT_EQ(r.badge.frames, s.frames);
    // The speed of 10 goes with a frame count; without a count the speed stays unset too.
    EXPECT_EQ(r.badge.fps, s.frames ? std::optional<double>(10) : std::nullopt);
    EXPECT_EQ(r.badge.image, s.path);
    EXPECT_FALSE(r.badge.sprite || r.badge.text);
  }
  Recorder r;
  // The slider value is rounded to a whole number with halves going up: 2.5 is stored as 3, where
  // rounding to even would give 2.
  for (auto [moved, stored] : {std::pair{12.5, 13.0}, {12.4, 12.0}, {2.5, 3.0}, {10.49, 10.0}}) {
    setFps(r.binding(), moved);
    EXPECT_EQ(r.badge.fps, stored) << moved;
  }
  // Frame counts are held within 1 to 120, so 0 and -4 become 1 and 500 becomes 120.
  for (auto [set, stored] : {std::pair{0.0, 1}, {-4.0, 1}, {7.0, 7}, {500.0, 120}}) {
    setFrames(r.binding(), set);
    EXPECT_EQ(r.badge.frames, stored) << set;
  }
}

TEST(BadgeBoardRules, SidesHoldFourAndDropsSwapOrMove) {
  // Appends directly, past the limit that add enforces, and returns the id so the tile can be
  // followed through later moves.
  auto side = [](QList<Badge>& l, bool right) {
    Badge b = newBadge(right);
    l.append(b);
    return b.id;
  };
  QList<Badge> list;
  for (int i = 0; i < 4; ++i) side(list, false);
  // The limit is counted per side: a fifth left badge is refused and the list stays at four, yet a
  // right one still fits.
  EXPECT_FALSE(add(list, newBadge(false)));
  EXPECT_EQ(list.size(), 4);
  EXPECT_TRUE(add(list, newBadge(true)));
  const Badge fresh = newBadge(false);
  EXPECT_EQ(fresh.symbol, "star.fill");
  EXPECT_EQ(fresh.shape, BadgeShape::circle);
  EXPECT_FALSE(fresh.border || fresh.right || fresh.image || fresh.text || fresh.plain || fresh.sprite);

  const QUuid id = QUuid::createUuid();
  const QString text = tileKey(id);
  EXPECT_EQ(text, text.toUpper());
  // 32 hex digits and four hyphens, without the braces that QUuid::toString adds by default.
  EXPECT_EQ(text.size(), 36);
  struct Drop {
    QStringList texts;
    bool taken;
  };
  // Just the first text is looked at, so junk after the id is harmless and junk before it refuses
  // the drop. The braced form is refused although QUuid itself can parse it.
  for (const Drop& d : {Drop{{text}, true},
                        {{text, "junk"}, true},
                        {{"junk", text}, false},
                        {{}, false},
                        {{"{" + text + "}"}, false},
                        {{"not-a-uuid"}, false}}) {
    SCOPED_TRACE(d.texts.join("|").toStdString());
    EXPECT_EQ(droppedId(d.texts).has_value(), d.taken);
  }

  // [R1, L1, R2]: R2 dropped on the left slot becomes the outermost left badge.
  QList<Badge> three;
  const QUuid r1 = side(three, true), l1 = side(three, false), r2 = side(three, true);
  dropOnSlot(three, r2, false);
  ASSERT_EQ(three.size(), 3);
  EXPECT_EQ(three[0].id, r1);
  // R2 is taken out and put in front of the first left badge, which turns [R1, L1, R2] into [R1,
  // R2, L1].
  EXPECT_EQ(three[1].id, r2);
  EXPECT_FALSE(three[1].right);
  EXPECT_EQ(three[2].id, l1);
  // A left tile dropped on a right tile: places and sides trade, counts stay.
  dropOnTile(three, l1, r1);
  // Places 0 and 2 trade along with their sides, giving [L1 right, R2 left, R1 left]. The right
  // side had one badge and still has one.
  EXPECT_EQ(three[0].id, l1);
  EXPECT_TRUE(three[0].right);
  EXPECT_EQ(three[2].id, r1);
  EXPECT_FALSE(three[2].right);
  EXPECT_EQ(countOnSide(three, true), 1);
  // A full side takes no move; a tile on itself changes nothing.
  const QList<Badge> before = list;
  // The list holds four left badges and one right badge at the end, so this move would make a
  // fifth on the left. The unknown id below must be ignored as well.
  dropOnSlot(list, list.last().id, false);
  dropOnTile(list, list[0].id, list[0].id);
  dropOnTile(list, QUuid::createUuid(), list[0].id);
  EXPECT_EQ(list, before);

  Badge pic = newBadge(true);
  pic.image = "/p/x.png";
  // Two entries share one id: remove takes out both and returns their picture path, and a second
  // call finds nothing to return.
  QList<Badge> withPic{pic, pic, newBadge(false)};
  EXPECT_EQ(remove(withPic, pic.id), "/p/x.png");
  EXPECT_EQ(withPic.size(), 1);
  EXPECT_FALSE(remove(withPic, pic.id));
  EXPECT_EQ(slotKey(true), "sidetrue");
  EXPECT_EQ(slotKey(false), "sidefalse");
}

TEST(BadgeStyle, SwatchMarksFollowTheBadge) {
  struct Case {
    const char* what;
    Badge badge;
    bool none;
    // Position of the marked swatch in the palette, or -1 when no preset is marked.
    int fill;
    bool fillCustom;
    int ink;
    bool inkCustom;
  };
  // No plate sets the none mark and hides a preset mark, but a colour outside the palette keeps
  // its custom mark beside it. Lower-case values count as custom, and so does a text that is no
  // hex colour.
  const Case cases[] = {
      {"new badge", Badge{}, false, -1, false, -1, false},
      {"preset fill", make([](Badge& b) { b.color = "#0A84FF"; }), false, 7, false, -1, false},
      {"no plate hides the preset", make([](Badge& b) {
         b.color = "#0A84FF";
         b.plain = true;
       }),
       true, -1, false, -1, false},
      {"outside the palette", make([](Badge& b) { b.color = "#123456"; }), false, -1, true, -1, false},
      {"outside and no plate", make([](Badge& b) {
         b.color = "#123456";
         b.plain = true;
       }),
       true, -1, true, -1, false},
      {"lower case", make([](Badge& b) {
         b.color = "#ff453a";
         b.fg = "#ffffff";
       }),
       false, -1, true, -1, true},
      {"not a colour", make([](Badge& b) { b.fg = "red"; }), false, -1, false, -1, true},
      {"preset ink", make([](Badge& b) { b.fg = "#FFD60A"; }), false, -1, false, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Marks fill = fillMarks(c.badge), ink = inkMarks(c.badge);
    EXPECT_EQ(fill.none, c.none);
    EXPECT_EQ(fill.preset, c.fill);
    EXPECT_EQ(fill.custom, c.fillCustom);
    EXPECT_EQ(ink.preset, c.ink);
    EXPECT_EQ(ink.custom, c.inkCustom);
  }
  Recorder r;
  r.badge.color = "#30D158";
  setPlain(r.binding());
  EXPECT_EQ(r.badge.color, "#30D158");  // the plate colour is kept for later
  setFill(r.binding(), "#0A84FF");
  // plain is an optional, so this checks that setFill leaves it unset; a stored false would fail.
  EXPECT_FALSE(r.badge.plain);
  EXPECT_EQ(fillMarks(r.badge).preset, 7);
}

TEST(BadgePictures, ImportsAreCheckedCopiesInThePrivateFolder) {
  TempHome home;
  QTemporaryDir src;
  const QString upper = sheet(src, "Face.PNG", 32, 32);
  // A GIF under a name without a suffix: the import has to recognise it by its content.
  QFile::copy(fixturePath("badges/three.gif"), src.filePath("noext"));
  const auto a = BadgeFiles::importImage(upper), b = BadgeFiles::importImage(upper);
  ASSERT_TRUE(a.path && b.path);
  // Importing one source twice gives two copies, so removing one leaves the other badge its
  // picture.
  EXPECT_NE(*a.path, *b.path);
  // An upper-case UUID followed by the source's suffix in its own case, here .PNG.
  static const QRegularExpression name(
      "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.PNG$");
  EXPECT_TRUE(name.match(QFileInfo(*a.path).fileName()).hasMatch()) << a.path->toStdString();
  EXPECT_EQ(QFileInfo(*a.path).absolutePath(), BadgeFiles::folder());
  // In Qt's permission flags 0x0070 is the group and 0x0007 is others; these are hex digits, not
  // octal ones.
  EXPECT_EQ(QFileInfo(BadgeFiles::folder()).permissions() & 0x0077, 0);  // no group or other bits
  const auto bare = BadgeFiles::importImage(src.filePath("noext"));
  ASSERT_TRUE(bare.path);
  // With no suffix to carry over, the name ends in the bare dot.
  EXPECT_TRUE(bare.path->endsWith('.'));
  // Refused: nothing is copied and the message says why.
  for (const QString& bad : {fixturePath("badges/not-a-picture.png"), fixturePath("badges/oversize.png"),
                             fixturePath("badges/many.gif"), src.filePath("missing.png")}) {
    SCOPED_TRACE(bad.toStdString());
    const auto refused = BadgeFiles::importImage(bad);
    EXPECT_FALSE(refused.path);
    EXPECT_FALSE(refused.error.isEmpty());
  }
  // Two copies of Face.PNG and one of the GIF; the four refused files must leave nothing behind.
  EXPECT_EQ(QDir(BadgeFiles::folder()).entryList(QDir::Files).size(), 3);
}

TEST(BadgePictures, DiscardDeletesOnlyUnusedCopiesOfOurOwn) {
  TempHome home;
  // Declared after the temporary home, so the lists are put back before that home goes away.
  SavedLists saved;
  QTemporaryDir outside;
  const QString mine = *BadgeFiles::importImage(fixturePath("badges/three.gif")).path;
  const QString elsewhere = sheet(outside, "kept.png", 4, 4);
  auto holder = [](const QString& p) {
    Badge b;
    b.image = p;
    return b;
  };
  AppSettings& s = AppSettings::shared();
  struct Case {
    const char* what;
    std::function<void()> setUp;
    // Badges that are not in the settings lists; the caller has to pass them in or discard cannot
    // know they hold the file.
    QList<Badge> alsoUsed;
    bool deleted;
  };
  // The rows share one file, so the row that deletes it must stay last; the rows before it need
  // the file to exist.
  const Case cases[] = {
      {"home badge holds it", [&] { s.setBadges({holder(mine)}); }, {}, false},
      {"lock badge holds it", [&] { s.setLockBadges({holder(mine)}); }, {}, false},
      {"tool icon holds it",
       [&] {
         s.setToolIcons({{"make", holder(mine)}});
       },
       {},
       false},
      {"item icon holds it", [] {}, {holder(mine)}, false},
      {"nobody holds it", [] {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty the three lists first, or a holder from the previous row would still protect the file.
    s.setBadges({});
    s.setLockBadges({});
    s.setToolIcons({});
    c.setUp();
    BadgeFiles::discard(mine, c.alsoUsed);
    EXPECT_EQ(QFile::exists(mine), !c.deleted);
  }
  BadgeFiles::discard(mine);  // already gone: nothing happens
  // The badge operations can hand over an empty path, so discard has to accept one.
  BadgeFiles::discard(std::nullopt);
  // A path outside the badges folder is never deleted, nor one that climbs out of it.
  BadgeFiles::discard(elsewhere);
  // This path begins with the folder's own path and leaves it through the ../ steps, so comparing
  // prefixes alone would let it pass.
  BadgeFiles::discard(BadgeFiles::folder() + "/../../../" + QDir(home.path()).relativeFilePath(elsewhere));
  EXPECT_TRUE(QFile::exists(elsewhere));
}
