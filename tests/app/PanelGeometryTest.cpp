#include "app/PanelGeometry.h"

#include <gtest/gtest.h>

namespace {
ScreenInfo plain(QRectF frame) {
  ScreenInfo s;
  s.frame = frame;
  s.statusBarHeight = 24;
  return s;
}

ScreenInfo notched() {
  ScreenInfo s = plain(QRectF(0, 0, 1512, 982));
  s.safeTop = 32;
  s.auxTopLeft = QRectF(0, 0, 656, 32);
  s.auxTopRight = QRectF(856, 0, 656, 32);
  return s;
}
}  // namespace

TEST(PanelGeometry, PrefersTheScreenWithACameraHousingThenTheMainOne) {
  const QList<ScreenInfo> externalFirst{plain(QRectF(-1920, 0, 1920, 1080)), notched()};
  EXPECT_EQ(PanelGeometry::chooseScreen(externalFirst, 0), 1);
  const QList<ScreenInfo> flat{plain(QRectF(0, 0, 1920, 1080)), plain(QRectF(1920, 0, 2560, 1440))};
  EXPECT_EQ(PanelGeometry::chooseScreen(flat, 1), 1);
  EXPECT_EQ(PanelGeometry::chooseScreen({}, std::nullopt), std::nullopt);
  EXPECT_EQ(PanelGeometry::chooseScreen({}, 0), std::nullopt);
}

TEST(PanelGeometry, IslandWithoutHousingOrWhenDebugAsksForIt) {
  const NotchGeometry island{false, true, 4, QSizeF(12, 30)};
  EXPECT_EQ(PanelGeometry::geometry(plain(QRectF(0, 0, 1920, 1080)), false), island);
  EXPECT_EQ(PanelGeometry::geometry(notched(), true), island);

  EXPECT_EQ(PanelGeometry::geometry(notched(), false), (NotchGeometry{true, false, 0, QSizeF(200, 32)}));
  ScreenInfo noRight = notched();
  noRight.auxTopRight.reset();
  EXPECT_EQ(PanelGeometry::geometry(noRight, false).notch, QSizeF(200, 24));  // status bar height
  ScreenInfo noLeft = notched();
  noLeft.auxTopLeft.reset();
  EXPECT_FALSE(PanelGeometry::geometry(noLeft, false).hasNotch);
}

TEST(PanelGeometry, PanelHangsFromTheTopCentreAndGrowsOnlyForTallContent) {
  const ScreenInfo s = plain(QRectF(1920, 0, 2560, 1440));
  EXPECT_EQ(PanelGeometry::panelFrame(s, 30, 4), QRectF(1920 + 1280 - 360, 0, 720, 760));
  EXPECT_EQ(PanelGeometry::panelFrame(s, 756, 4), QRectF(2840, 0, 720, 760));
  EXPECT_EQ(PanelGeometry::panelFrame(s, 756.2, 4).height(), 761);  // rounded up
  EXPECT_EQ(PanelGeometry::panelFrame(plain(QRectF(0, 200, 1000, 800)), 30, 4).top(), 200);
}

TEST(PanelGeometry, NotchRectIsTheDrawnContentGrownByFour) {
  // A closed notch of 200 x 32 on a 1512 x 982 screen reaches 4 beyond the top edge.
  EXPECT_EQ(PanelGeometry::notchRect(notched(), QSizeF(200, 32), 0), QRectF(652, -4, 208, 40));
  // The island's gap above it counts as part of the notch.
  EXPECT_EQ(PanelGeometry::notchRect(plain(QRectF(0, 0, 1000, 800)), QSizeF(160, 30), 4),
            QRectF(416, -4, 168, 42));
}

TEST(PanelGeometry, ContentRectLeavesRoomForShadowsOnlyWhenAsked) {
  EXPECT_EQ(PanelGeometry::contentRect(720, QSizeF(160, 30), 4, 0), QRectF(280, 0, 160, 34));
  EXPECT_EQ(PanelGeometry::contentRect(720, QSizeF(160, 30), 4, 24), QRectF(256, 0, 208, 58));
  EXPECT_EQ(PanelGeometry::contentRect(720, QSizeF(700, 300), 4, 24).width(), 720);
}

// A panel that reserves the top edge moves the island below it, centred on what is left; a
// reservation elsewhere (a bottom panel, a dock at the side) leaves it at the very top. A camera
// housing keeps it at the top edge.
TEST(PanelGeometry, HangsFromTheTopOfTheWorkArea) {
  struct Case {
    const char* what;
    QRectF workArea;
    QPointF anchor;
  } cases[] = {
      {"nothing reserved", QRectF(), QPointF(960, 0)},
      {"the whole screen", QRectF(0, 0, 1920, 1080), QPointF(960, 0)},
      {"a top bar", QRectF(0, 32, 1920, 1048), QPointF(960, 32)},
      {"a bottom panel", QRectF(0, 0, 1920, 1040), QPointF(960, 0)},
      {"a dock on the left and a top bar", QRectF(64, 28, 1856, 1052), QPointF(992, 28)},
      {"an area off this screen", QRectF(1920, 0, 1920, 1080), QPointF(960, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenInfo s = plain(QRectF(0, 0, 1920, 1080));
    s.workArea = c.workArea;
    EXPECT_EQ(PanelGeometry::anchor(s), c.anchor);
    EXPECT_EQ(PanelGeometry::panelFrame(s, 30, 4).topLeft(), c.anchor - QPointF(360, 0));
    EXPECT_EQ(PanelGeometry::notchRect(s, QSizeF(160, 30), 4),
              QRectF(c.anchor.x() - 84, c.anchor.y() - 4, 168, 42));
  }
  ScreenInfo housing = notched();
  housing.workArea = QRectF(0, 32, 1512, 950);
  EXPECT_EQ(PanelGeometry::anchor(housing), QPointF(756, 0));
}
