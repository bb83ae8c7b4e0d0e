// Item tints: own colour, accent, Codex blue, palette by key, the icon's colour.
#include "notch/cards/Icons.h"
#include "notch/cards/ItemIcons.h"

#include <gtest/gtest.h>

namespace {
WatchItem item(const QString& process, std::optional<QString> args = {}, std::optional<QString> id = {},
               WatchItem::Kind kind = WatchItem::Kind::process) {
  WatchItem w;
  w.name = process;
  w.process = process;
  w.args = std::move(args);
  w.bundleID = std::move(id);
  w.kind = kind;
  return w;
}

QImage filled(const QColor& c) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

struct IconsTest : ::testing::Test {
  void SetUp() override {
    Icons::clearTints();
    Icons::images().clear();
  }
  void TearDown() override { SetUp(); }
};
}  // namespace

TEST_F(IconsTest, TintRules) {
  const QColor blue = Icons::palette()[0], teal = Icons::palette()[1], accent(Qt::magenta);
  WatchItem red = item("x");
  red.icon = Badge{};
  red.icon->color = "#FF0000";
  WatchItem noColour = item("1");
  noColour.icon = Badge{};
  WatchItem badColour = item("2");
  badColour.icon = Badge{};
  badColour.icon->color = "red";
  struct Case {
    const char* name;
    WatchItem item;
    std::optional<QColor> accent;
    QColor tint;
  };
  const Case cases[] = {
      {"own colour beats the accent", red, accent, QColor(255, 0, 0)},
      {"fixed accent", item("1"), accent, accent},
      {"key 1 is blue", item("1"), {}, blue},
      {"key 2 is teal", item("2"), {}, teal},
      {"badge without colour falls through", noColour, {}, blue},
      {"unreadable colour falls through", badColour, {}, teal},
      {"codex blue", item("codex", {}, {}, WatchItem::Kind::codex), {}, QColor(0x6E, 0x8B, 0xFF)},
      {"codex under an accent", item("codex", {}, {}, WatchItem::Kind::codex), accent, accent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Icons::tint(c.item, c.accent), c.tint);
  }
}

TEST_F(IconsTest, KeysAndCache) {
  // The same application under two names shares a tint; arguments tell processes apart.
  EXPECT_EQ(Icons::tintKey(item("a", {}, QString("org.example.App"))), "org.example.App");
  EXPECT_EQ(Icons::tintKey(item("python3", QString("serve.py"))), "python3serve.py");
  EXPECT_NE(Icons::tintKey(item("python3", QString("a.py"))),
            Icons::tintKey(item("python3", QString("b.py"))));
  WatchItem one = item("one", {}, QString("org.example.App")),
            two = item("two", {}, QString("org.example.App"));
  EXPECT_EQ(Icons::tint(one, {}), Icons::tint(two, {}));

  // A cached tint holds until the cache is emptied (an accent change).
  Icons::tints().insert("1", Qt::darkCyan);
  EXPECT_EQ(Icons::tint(item("1"), {}), QColor(Qt::darkCyan));
  Icons::clearTints();
  EXPECT_EQ(Icons::tint(item("1"), {}), Icons::palette()[0]);
}

TEST_F(IconsTest, IconColour) {
  // A strongly coloured icon gives its hue at brightness 0.95, saturation at least 0.55.
  Icons::images().insert("org.example.Red", filled(QColor::fromHsvF(0.0f, 0.3f, 0.5f)));
  const QColor got = Icons::tint(item("r", {}, QString("org.example.Red")), {});
  EXPECT_NEAR(got.hsvHueF(), 0.0, 0.01);
  EXPECT_NEAR(got.hsvSaturationF(), 0.55, 0.02);
  EXPECT_NEAR(got.valueF(), 0.95, 0.01);
  // A grey icon keeps the palette colour; so does an application without an icon.
  Icons::images().insert("1", filled(QColor(128, 128, 130)));
  EXPECT_EQ(Icons::tint(item("grey", {}, QString("1")), {}), Icons::palette()[0]);
  Icons::images().insert("2", QImage());
  EXPECT_EQ(Icons::tint(item("none", {}, QString("2")), {}), Icons::palette()[1]);
  EXPECT_FALSE(Icons::app(QString("2")));
  EXPECT_FALSE(Icons::iconTint(filled(Qt::transparent)));
}

// Which picture stands for an item, a job and a running item's chip.
TEST(ItemIconsTest, LookRules) {
  using K = ItemIcons::IconLook::Kind;
  Badge wrench;
  wrench.symbol = "wrench.fill";
  Badge own;
  own.symbol = "star.fill";
  ItemIcons::IconLookups l;
  l.hasApp = [](const QString& id) { return id == "org.example.Editor"; };
  l.tint = [](const WatchItem&) { return QColor(Qt::cyan); };
  l.toolIcons = {{"cargo", wrench}};

  WatchItem badged = item("b");
  badged.icon = own;
  struct ItemCase {
    const char* name;
    WatchItem item;
    K kind;
    QString value;  // the app id or the symbol
  };
  WatchItem symbolled = item("s");
  symbolled.symbolName = "sparkles";
  WatchItem badgedApp = item("b", {}, "org.example.Editor");
  badgedApp.icon = own;
  const ItemCase items[] = {
      {"own badge", badged, K::badge, ""},
      {"own badge beats the application", badgedApp, K::badge, ""},
      {"installed application", item("e", {}, "org.example.Editor"), K::app, "org.example.Editor"},
      {"missing application: tile", item("m", {}, "org.example.Gone"), K::tile, "terminal.fill"},
      {"dev item tile", item("make", {}, {}, WatchItem::Kind::dev), K::tile, "hammer.fill"},
      {"process item tile", item("python3"), K::tile, "terminal.fill"},
      {"own symbol on the tile", symbolled, K::tile, "sparkles"},
  };
  for (const ItemCase& c : items) {
    SCOPED_TRACE(c.name);
    const ItemIcons::IconLook look = ItemIcons::item(c.item, l);
    EXPECT_EQ(look.kind, c.kind);
    EXPECT_EQ(look.kind == K::app ? look.app : look.symbol, c.value);
    EXPECT_EQ(look.tint, QColor(Qt::cyan));
    EXPECT_EQ(look.badge.has_value(), c.kind == K::badge);
  }

  struct JobCase {
    const char* name;
    std::optional<QString> tool, icon, symbol;
    K kind;
  };
  const JobCase jobs[] = {
      {"tool badge first", "cargo", "org.example.Editor", "bolt.fill", K::badge},
      {"tool without a badge: application", "npm", "org.example.Editor", "bolt.fill", K::app},
      {"missing application: symbol", {}, "org.example.Gone", "bolt.fill", K::symbol},
      {"nothing at all takes no space", "npm", "org.example.Gone", {}, K::none},
  };
  for (const JobCase& c : jobs) {
    SCOPED_TRACE(c.name);
    Job j;
    j.tool = c.tool;
    j.icon = c.icon;
    j.symbol = c.symbol;
    const ItemIcons::IconLook look = ItemIcons::job(j, QColor(Qt::red), l);
    EXPECT_EQ(look.kind, c.kind);
    EXPECT_EQ(look.tint, QColor(Qt::red));
    if (c.kind == K::badge) {
      EXPECT_EQ(look.badge->symbol, "wrench.fill");
    }
  }

  // A build's chip shows its first job's tool or application; otherwise the item's own icon.
  auto chip = [&](WatchItem w, std::optional<QString> tool, std::optional<QString> app, bool withJob = true) {
    ItemState s;
    s.item = std::move(w);
    if (withJob) {
      Job j;
      j.tool = std::move(tool);
      j.icon = std::move(app);
      j.symbol = "bolt.fill";
      s.jobs = {j};
    }
    return ItemIcons::agent(s, QColor(Qt::green), l);
  };
  const WatchItem make = item("make", {}, {}, WatchItem::Kind::dev);
  WatchItem badgedMake = make;
  badgedMake.icon = own;
  EXPECT_EQ(chip(make, "cargo", {}).badge->symbol, "wrench.fill");
  EXPECT_EQ(chip(make, {}, "org.example.Editor").app, "org.example.Editor");
  EXPECT_EQ(chip(make, {}, "org.example.Editor").tint, QColor(Qt::green));
  EXPECT_EQ(chip(make, "npm", "org.example.Gone").symbol, "hammer.fill")
      << "the job's symbol alone is not enough";
  EXPECT_EQ(chip(make, "cargo", {}, false).symbol, "hammer.fill");
  EXPECT_EQ(chip(badgedMake, "cargo", {}).badge->symbol, "star.fill");
  EXPECT_EQ(chip(item("claude"), "cargo", {}).symbol, "terminal.fill") << "only build items show their tool";
}
