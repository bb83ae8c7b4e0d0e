#pragma once
#include <QPainterPath>
#include <QRectF>

// The outline of the notch surface hanging from the top edge of the screen: the two upper corners
// curve outwards into the edge, the two lower ones are ordinary rounded corners. Radii are used as
// given; callers keep 2 * (top + bottom) within the width and top + bottom within the height.
struct NotchShape {
  double top = 0;
  double bottom = 0;

  QPainterPath path(const QRectF& rect) const;
  bool operator==(const NotchShape&) const = default;
};

// The island outline: a rounded rectangle with smoothed (continuous-curvature) corners.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
