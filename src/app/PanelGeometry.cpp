#include "app/PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace PanelGeometry {

std::optional<int> chooseScreen(const QList<ScreenInfo>& screens, std::optional<int> mainScreen) {
  for (int i = 0; i < screens.size(); ++i) {
    if (screens[i].safeTop > 0) return i;
  }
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
    g.notch = QSizeF(screen.frame.width() - screen.auxTopLeft->width() - screen.auxTopRight->width(),
                     screen.safeTop);
  } else {
    g.notch = QSizeF(200, screen.statusBarHeight);
  }
  return g;
}

namespace {
QRectF workArea(const ScreenInfo& screen) {
  const QRectF area = screen.area.intersected(screen.frame);
  return area.isEmpty() ? screen.frame : area;
}
}  // namespace

QPointF anchor(const ScreenInfo& screen) {
  const QRectF area = workArea(screen);
  return {std::floor(area.left() + area.width() / 2), area.top()};
}

double areaHeight(const ScreenInfo& screen) {
  return workArea(screen).height();
}

QRectF islandFrame(QPointF anchor, QSizeF size, double islandTop, double margin) {
  const double w = 2 * std::ceil(std::max(0.0, size.width() + 2 * margin) / 2);
  const double h = std::ceil(std::max(0.0, size.height()) + islandTop + margin);
  return {anchor.x() - w / 2, anchor.y(), std::max(w, 2.0), std::max(h, 1.0)};
}

QRectF notchRect(QPointF anchor, QSizeF size, double islandTop) {
  const double height = size.height() + islandTop;
  const QRectF r(anchor.x() - size.width() / 2, anchor.y(), size.width(), height);
  return r.adjusted(-kHoverSlack, -kHoverSlack, kHoverSlack, kHoverSlack);
}

QRectF contentRect(double panelWidth, QSizeF size, double islandTop, double margin) {
  const double w = std::min(panelWidth, size.width() + 2 * margin);
  return QRectF((panelWidth - w) / 2, 0, w, size.height() + islandTop + margin);
}

}  // namespace PanelGeometry
