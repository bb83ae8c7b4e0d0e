/*
 * Turns a screen description into plain numbers: the screen to use, the notch or island shape, and
 * the rectangles for the panel and its hover area. Nothing is stored here. The islandTop that
 * geometry yields is passed on to the rectangle functions, and panelFrame and notchRect share one
 * anchor, so drawing and hover stay aligned.
 */
#include "app/PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace PanelGeometry {

std::optional<int> chooseScreen(const QList<ScreenInfo>& screens, std::optional<int> mainScreen) {
  for (int i = 0; i < screens.size(); ++i) {
    if (screens[i].safeTop > 0) return i;
  }
  // Range-checked because the caller subscripts the list with the result.
  if (mainScreen && *mainScreen >= 0 && *mainScreen < screens.size()) return mainScreen;
  return std::nullopt;
}

NotchGeometry geometry(const ScreenInfo& screen, bool debugNoNotch) {
  NotchGeometry g;
  g.hasNotch = screen.safeTop > 0 && screen.auxTopLeft.has_value() && !debugNoNotch;
  g.island = !g.hasNotch;
  g.islandTop = g.hasNotch ? 0 : 4;
  if (!g.hasNotch) {
    g.notch = QSizeF(12, 30);
  } else if (screen.auxTopRight) {
    // What the side areas leave free: a 1512 wide frame with two areas of 660 gives a notch 192
    // wide.
    g.notch = QSizeF(screen.frame.width() - screen.auxTopLeft->width() - screen.auxTopRight->width(),
                     screen.safeTop);
  } else {
    g.notch = QSizeF(200, screen.statusBarHeight);
  }
  return g;
}

QPointF anchor(const ScreenInfo& screen) {
  // A camera housing sits at the very top whatever the desktop reserves.
  const QRectF area = screen.workArea.intersected(screen.frame);
  if (screen.safeTop > 0 || area.isEmpty()) return QPointF(screen.frame.center().x(), screen.frame.top());
  return QPointF(area.center().x(), area.top());
}

QRectF panelFrame(const ScreenInfo& screen, double contentHeight, double islandTop) {
  // Content of 800.2 with a gap of 4 gives 805; content of 300 gives the minimum, 760.
  const double h = std::max(kMinPanelHeight, std::ceil(contentHeight + islandTop));
  const QPointF a = anchor(screen);
  return QRectF(a.x() - kPanelWidth / 2, a.y(), kPanelWidth, h);
}

QRectF notchRect(const ScreenInfo& screen, QSizeF size, double islandTop) {
  const double height = size.height() + islandTop;
  const QPointF a = anchor(screen);
  const QRectF r(a.x() - size.width() / 2, a.y(), size.width(), height);
  return r.adjusted(-kHoverSlack, -kHoverSlack, kHoverSlack, kHoverSlack);
}

QRectF contentRect(double panelWidth, QSizeF size, double islandTop, double margin) {
  // The margin never widens the result past the panel: 700 with a margin of 20 is cut from 740 to
  // 720.
  const double w = std::min(panelWidth, size.width() + 2 * margin);
  return QRectF((panelWidth - w) / 2, 0, w, size.height() + islandTop + margin);
}

}  // namespace PanelGeometry
