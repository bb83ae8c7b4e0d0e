#pragma once
#include "platform/Screens.h"

#include <QList>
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
// the panel hangs from the top edge of the screen.
namespace PanelGeometry {
constexpr double kPanelWidth = 720;
constexpr double kMinPanelHeight = 760;
constexpr double kHoverSlack = 4;

// The first screen with a camera housing, else the main screen; nothing without screens.
std::optional<int> chooseScreen(const QList<ScreenInfo>& screens, std::optional<int> mainScreen);
NotchGeometry geometry(const ScreenInfo& screen, bool debugNoNotch);
// Where the island hangs from: the top centre of the screen's work area, so that a top panel (a
// desktop's bar with its clock, a dock at the top) stays visible and usable.
QPointF anchor(const ScreenInfo& screen);
// The panel frame for a content height (open or closed content, whichever shows).
QRectF panelFrame(const ScreenInfo& screen, double contentHeight, double islandTop);
// The drawn content of the given size, grown by 4 on every side: the hover area.
QRectF notchRect(const ScreenInfo& screen, QSizeF contentSize, double islandTop);
// The part of a panel of the given width that content of this size covers, in window coordinates
// (top centre), grown by `margin` on the sides and at the bottom for shadows and glow.
QRectF contentRect(double panelWidth, QSizeF contentSize, double islandTop, double margin);
}  // namespace PanelGeometry
