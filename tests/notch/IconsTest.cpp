// Item tints: own colour, accent, Codex blue, palette by key, the icon's colour.
#include "notch/cards/Icons.h"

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
