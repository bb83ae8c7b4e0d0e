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

TEST(PanelGeometry, HangsFromTheTopCentreOfTheWorkArea) {
  struct Case {
    const char* what;
    QRectF frame;
    QRectF area;
    QPointF anchor;
    double height;
  };
  const Case cases[] = {
      {"nothing reserved", QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), QPointF(960, 0), 1080},
      {"no work area known", QRectF(0, 0, 1920, 1080), QRectF(), QPointF(960, 0), 1080},
      {"a top panel", QRectF(0, 0, 1366, 768), QRectF(0, 30, 1366, 738), QPointF(683, 30), 738},
      {"a left dock", QRectF(0, 0, 1920, 1080), QRectF(64, 0, 1856, 1080), QPointF(992, 0), 1080},
      {"a second screen", QRectF(1920, 0, 2560, 1440), QRectF(1920, 27, 2560, 1413), QPointF(3200, 27), 1413},
      {"an odd width", QRectF(0, 0, 1365, 768), QRectF(), QPointF(682, 0), 768},
      // _NET_WORKAREA spans all screens; only this screen's part counts.
      {"area beyond the screen", QRectF(0, 0, 1280, 800), QRectF(0, 24, 3200, 1176), QPointF(640, 24), 776},
  };
  for (const Case& c : cases) {
    ScreenInfo s = plain(c.frame);
    s.area = c.area;
    EXPECT_EQ(PanelGeometry::anchor(s), c.anchor) << c.what;
    EXPECT_EQ(PanelGeometry::areaHeight(s), c.height) << c.what;
  }
}

TEST(PanelGeometry, IslandFrameIsTheContentAndItsShadowCentredOnTheAnchor) {
  // The closed pill: 160 x 30 below the 4 px gap; with a compositor 24 px of shadow room.
  EXPECT_EQ(PanelGeometry::islandFrame(QPointF(640, 0), QSizeF(160, 30), 4, 0), QRectF(560, 0, 160, 34));
  EXPECT_EQ(PanelGeometry::islandFrame(QPointF(640, 30), QSizeF(160, 30), 4, 24), QRectF(536, 30, 208, 58));
  // Fractions round up to whole pixels and the width to an even one: the centre stays put.
  const QRectF odd = PanelGeometry::islandFrame(QPointF(640, 0), QSizeF(185.5, 32.2), 4, 0);
  EXPECT_EQ(odd, QRectF(547, 0, 186, 37));
  EXPECT_EQ(odd.center().x(), 640);
  // Nothing measured yet: a token window, never an empty one.
  EXPECT_EQ(PanelGeometry::islandFrame(QPointF(640, 0), QSizeF(), 0, 0).size(), QSizeF(2, 1));
}

TEST(PanelGeometry, ContentRectLeavesRoomForShadowsOnlyWhenAsked) {
  EXPECT_EQ(PanelGeometry::contentRect(720, QSizeF(160, 30), 4, 0), QRectF(280, 0, 160, 34));
  EXPECT_EQ(PanelGeometry::contentRect(720, QSizeF(160, 30), 4, 24), QRectF(256, 0, 208, 58));
  EXPECT_EQ(PanelGeometry::contentRect(720, QSizeF(700, 300), 4, 24).width(), 720);
}
