/*
 * Builds the two outlines of the notch surface, the one hanging from the top edge and the free
 * island, as closed paths in the rectangle's own coordinates, ready to be filled, stroked or used
 * as a clip.
 */
#include "notch/NotchShape.h"

#include <algorithm>

// The outward corners take their room from the sides, so the body is 2 * top narrower than the
// rectangle: a width of 200 with top 8 leaves 184.
QPainterPath NotchShape::path(const QRectF& r) const {
  const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
  const double t = top, b = bottom;
  QPainterPath p;
  p.moveTo(minX, minY);
  p.quadTo(minX + t, minY, minX + t, minY + t);
  p.lineTo(minX + t, maxY - b);
  p.quadTo(minX + t, maxY, minX + t + b, maxY);
  p.lineTo(maxX - t - b, maxY);
  p.quadTo(maxX - t, maxY, maxX - t, maxY - b);
  p.lineTo(maxX - t, minY + t);
  p.quadTo(maxX - t, minY, maxX, minY);
  p.closeSubpath();
  return p;
}

QPainterPath continuousRoundedRect(const QRectF& r, double radius) {
  // Each corner starts 1.28 radii from the vertex and bends along two cubic segments, which
  // avoids the visible kink where a circular arc meets a straight edge.
  const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (rad <= 0) {
    QPainterPath p;
    p.addRect(r);
    return p;
  }
  // Capped at half the shorter side, so that neighbouring corners meet but never overlap: 40 by 30
  // with radius 15 gives 15, not 19.2.
  const double e = std::min(rad * 1.28, std::min(r.width(), r.height()) / 2);
  const double k = rad * 0.64;
  QPainterPath p;
  p.moveTo(r.left() + e, r.top());
  p.lineTo(r.right() - e, r.top());
  p.cubicTo(r.right() - e + k, r.top(), r.right(), r.top() + e - k, r.right(), r.top() + e);
  p.lineTo(r.right(), r.bottom() - e);
  p.cubicTo(r.right(), r.bottom() - e + k, r.right() - e + k, r.bottom(), r.right() - e, r.bottom());
  p.lineTo(r.left() + e, r.bottom());
  p.cubicTo(r.left() + e - k, r.bottom(), r.left(), r.bottom() - e + k, r.left(), r.bottom() - e);
  p.lineTo(r.left(), r.top() + e);
  p.cubicTo(r.left(), r.top() + e - k, r.left() + e - k, r.top(), r.left() + e, r.top());
  p.closeSubpath();
  return p;
}
