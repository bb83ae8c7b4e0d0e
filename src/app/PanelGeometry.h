#pragma once
#include "platform/Screens.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// The notch geometry the shell tells the store.
struct NotchGeometry {
  bool hasNotch = false;
  bool island = true;
  double islandTop = 4;
  QSizeF notch{12, 30};
  bool operator==(const NotchGeometry&) const = default;
};

// Where the notch panel goes and what counts as "on the notch". Desktop coordinates, y downwards:
// the panel hangs from the top edge of the screen's work area, below a top panel if there is one.
namespace PanelGeometry {
// The frame of a panel used as a fixed backdrop (previews, screenshots).
constexpr double kPanelWidth = 720;
constexpr double kHoverSlack = 4;

// The first screen with a camera housing, else the main screen; nothing without screens.
std::optional<int> chooseScreen(const QList<ScreenInfo>& screens, std::optional<int> mainScreen);
NotchGeometry geometry(const ScreenInfo& screen, bool debugNoNotch);
// The point the island hangs from: the top centre of the work area (of the whole screen when
// nothing is reserved), on a whole pixel.
QPointF anchor(const ScreenInfo& screen);
// The height left for the island and its panel on that screen.
double areaHeight(const ScreenInfo& screen);
// A window exactly around content of this size hanging from `anchor` below a gap of islandTop,
// with `margin` on the sides and at the bottom for the shadow. Whole pixels; the width is even, so
// the window's centre stays on the anchor and the content does not move when the window resizes.
QRectF islandFrame(QPointF anchor, QSizeF contentSize, double islandTop, double margin);
// The drawn content of the given size, grown by 4 on every side: the hover area.
QRectF notchRect(QPointF anchor, QSizeF contentSize, double islandTop);
// The part of a panel of the given width that content of this size covers, in window coordinates
// (top centre), grown by `margin` on the sides and at the bottom for shadows and glow.
QRectF contentRect(double panelWidth, QSizeF contentSize, double islandTop, double margin);
}  // namespace PanelGeometry
