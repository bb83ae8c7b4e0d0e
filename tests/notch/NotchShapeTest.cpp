/*
 * Checks the geometry of the notch and island outlines, then the item that paints them. The path
 * tests build a NotchShape or a rounded rectangle and examine its bounds, its end points and
 * whether chosen points lie inside. The last test sets up a NotchShapeItem through its properties,
 * paints it into an image and reads pixels back.
 */
#include "notch/NotchShape.h"
#include "notch/NotchShapeItem.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace {
// The path's elements as (type, x, y).
std::vector<std::tuple<int, double, double>> elements(const QPainterPath& p) {
  // A cubic takes three elements here: a CurveToElement, then two CurveToDataElements, the last of
  // which is the end point.
  std::vector<std::tuple<int, double, double>> out;
  for (int i = 0; i < p.elementCount(); ++i) {
    const QPainterPath::Element e = p.elementAt(i);
    out.emplace_back(int(e.type), e.x, e.y);
  }
  return out;
}
}  // namespace

TEST(NotchShape, ZeroRadiiGiveThePlainRectangle) {
  const QPainterPath p = NotchShape{0, 0}.path(QRectF(10, 20, 200, 32));
  EXPECT_EQ(p.boundingRect(), QRectF(10, 20, 200, 32));
  // One unit in from each corner: even slight rounding or a flare would leave some of these points
  // outside.
  for (QPointF inside : {QPointF(11, 21), QPointF(209, 21), QPointF(11, 51), QPointF(209, 51)})
    EXPECT_TRUE(p.contains(inside)) << inside.x() << "," << inside.y();
}

TEST(NotchShape, TopCornersFlareOutAndTheBodyIsNarrower) {
  // top 8, bottom 14 in 200 x 32: sides at 8 and 192, bottom edge 22..178 at y 32, top edge 0..200.
  const QPainterPath p = NotchShape{8, 14}.path(QRectF(0, 0, 200, 32));
  const auto e = elements(p);
  // Quadratic curves are stored as cubics; the end points tell the outline.
  std::vector<QPointF> ends;
  for (size_t i = 0; i < e.size(); ++i) {
    const int type = std::get<0>(e[i]);
    if (type == QPainterPath::CurveToElement) continue;  // a control point
    // A data element followed by another is the second control point; only the last of the pair is
    // kept. The bounds test covers a curve that ends the path.
    const bool nextIsData = i + 1 < e.size() && std::get<0>(e[i + 1]) == QPainterPath::CurveToDataElement;
    if (type == QPainterPath::CurveToDataElement && nextIsData) continue;
    ends.emplace_back(std::get<1>(e[i]), std::get<2>(e[i]));
  }
  const std::vector<QPointF> expected{{0, 0},    {8, 8},   {8, 18},  {22, 32}, {178, 32},
                                      {192, 18}, {192, 8}, {200, 0}, {0, 0}};
  EXPECT_EQ(ends, expected);
  EXPECT_TRUE(p.contains(QPointF(100, 1)));
  EXPECT_TRUE(p.contains(QPointF(1, 0.01)));  // the top edge spans the full width
  EXPECT_FALSE(p.contains(QPointF(4, 20)));   // beside the body, below the flare
  EXPECT_FALSE(p.contains(QPointF(10, 31)));  // outside the rounded lower-left corner
  EXPECT_TRUE(p.contains(QPointF(100, 31.5)));
}

TEST(NotchShape, RadiiAreNotClamped) {
  // The radii add up to 38 in a height of 20, so they cannot fit; the path must still be built and
  // start at the top edge.
  const QPainterPath p = NotchShape{8, 30}.path(QRectF(0, 0, 60, 20));
  EXPECT_LT(p.boundingRect().top(), 0.0001);
  EXPECT_GT(p.elementCount(), 0);
  EXPECT_EQ((NotchShape{8, 14}), (NotchShape{8, 14}));
}

TEST(NotchShape, IslandOutlineIsAPillAtHalfTheHeight) {
  const QPainterPath pill = continuousRoundedRect(QRectF(0, 0, 160, 30), 15);
  EXPECT_EQ(pill.boundingRect(), QRectF(0, 0, 160, 30));
  EXPECT_TRUE(pill.contains(QPointF(80, 15)));
  EXPECT_FALSE(pill.contains(QPointF(1, 1)));
  EXPECT_TRUE(pill.contains(QPointF(15, 15)));
}

TEST(NotchShape, ItemPaintsTheSurfaceInsideItsMargin) {
  NotchShapeItem item;
  // 248 is 200 plus a margin of 24 on both sides, 54 is 30 plus one margin below. The top has
  // none, so the outline starts at y 0.
  item.setSize(QSizeF(248, 54));
  item.setProperty("margin", 24);
  item.setProperty("island", false);
  item.setProperty("topRadius", 8);
  item.setProperty("bottomRadius", 10);
  EXPECT_EQ(item.outline().boundingRect(), QRectF(24, 0, 200, 30));

  QImage img(248, 54, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; without this the alpha check in the margin would mean
  // nothing.
  img.fill(Qt::transparent);
  QPainter p(&img);
  item.paint(&p);
  p.end();
  EXPECT_EQ(img.pixelColor(124, 15), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(5, 15).alpha(), 0);  // no shadow asked for
}
