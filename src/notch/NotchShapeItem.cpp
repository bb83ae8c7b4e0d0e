/*
 * Paints the notch and keeps the window's blur region in step with its outline. A property change
 * repaints and goes through updateBlur(), which compares the outline's rectangles with the last
 * ones sent; geometry changes, visibility changes and the window's frame signal lead there too.
 * dropBlur() undoes it when the glass goes, the window changes or the item is destroyed. blurred_
 * joins both halves: paint() leaves the glass unfilled while it is set, and updateBlur() sends
 * nothing while it is not.
 */
#include "notch/NotchShapeItem.h"

#include "platform/WindowBlur.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QRegion>
#include <algorithm>
#include <cmath>

NotchShapeItem::NotchShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &NotchShapeItem::changed, this, [this] {
    update();
    updateBlur();
  });
}

NotchShapeItem::~NotchShapeItem() {
  dropBlur();
}

// QTransform applies the later call first: a point is moved to its scene place, then scaled. With
// scenePos x = 10 and ratio 2, item x = 5 becomes 30. toPolygon() rounds to whole pixels.
QList<QRect> NotchShapeItem::region(const QPainterPath& outline, QPointF scenePos, double pixelRatio) {
  QTransform t;
  t.scale(pixelRatio, pixelRatio);
  t.translate(scenePos.x(), scenePos.y());
  const QRegion r(t.map(outline).toFillPolygon().toPolygon());
  return QList<QRect>(r.begin(), r.end());
}

bool NotchShapeItem::wantsBlur() const {
  return surface_ == QLatin1String("glass") && surfaceOpacity_ > 0 && isVisible() && window() &&
         QGuiApplication::platformName() == QLatin1String("xcb");
}

// Follows the outline while the glass shows: the region is sent again only when it moved or
// changed shape, once per frame at most.
void NotchShapeItem::updateBlur() {
  if (!wantsBlur()) {
    blurChecked_ = false;
    dropBlur();
    return;
  }
  // Availability is asked once per spell of glass; the branch above resets the flag, so the next
  // spell asks again.
  if (!blurChecked_) {
    blurChecked_ = true;
    const bool on = WindowBlur::available();
    if (on != blurred_) {
      blurred_ = on;
      Q_EMIT blurredChanged();
      update();
    }
  }
  if (!blurred_) return;
  const QList<QRect> rects = region(outline(), mapToScene(QPointF(0, 0)), window()->devicePixelRatio());
  if (rects == blurSent_ && blurWindow_ == window()) return;
  // The window left behind must get an empty region, or it would keep the blur of an outline no
  // longer in it.
  if (blurWindow_ && blurWindow_ != window()) WindowBlur::setRegion(quint32(blurWindow_->winId()), {});
  blurWindow_ = window();
  blurSent_ = rects;
  WindowBlur::setRegion(quint32(blurWindow_->winId()), rects);
}

void NotchShapeItem::dropBlur() {
  // The pointer turns null when the window is destroyed, so nothing is sent to a dead window.
  if (blurWindow_ && !blurSent_.isEmpty()) WindowBlur::setRegion(quint32(blurWindow_->winId()), {});
  blurSent_.clear();
  blurWindow_.clear();
  if (blurred_) {
    blurred_ = false;
    Q_EMIT blurredChanged();
    update();
  }
}

void NotchShapeItem::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickPaintedItem::geometryChange(now, before);
  if (blurred_) updateBlur();
}

void NotchShapeItem::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickPaintedItem::itemChange(change, data);
  if (change == ItemSceneChange) {
    dropBlur();
    // The outline moves with its parents' animations: follow it frame by frame.
    disconnect(frames_);
    // The window is null when the item leaves its scene; then no connection is made and the check
    // below ends the blur.
    if (data.window)
      frames_ = connect(data.window, &QQuickWindow::afterAnimating, this, [this] {
        // blurred_ is tested as well, so that a blur no longer wanted still gets dropped.
        if (blurred_ || wantsBlur()) updateBlur();
      });
    updateBlur();
  } else if (change == ItemVisibleHasChanged) {
    updateBlur();
  }
}

QPainterPath NotchShapeItem::outline() const {
  // A margin too large for the item gives an empty rectangle instead of a negative one, and
  // paint() then draws nothing. An item of 200 by 50 with margin 20 leaves 160 by 30.
  const QRectF r(margin_, 0, std::max(0.0, width() - 2 * margin_), std::max(0.0, height() - margin_));
  if (island_) return continuousRoundedRect(r, islandRadius_);
  return NotchShape{top_, bottom_}.path(r);
}

void NotchShapeItem::paint(QPainter* p) {
  const QPainterPath path = outline();
  const QRectF box = path.boundingRect();
  if (box.isEmpty()) return;
  p->setRenderHint(QPainter::Antialiasing);

  // Drop shadow: rings of falling opacity stand in for a blur of the given radius.
  if (shadowOpacity_ > 0 && shadowRadius_ > 0) {
    const int rings = std::max(1, int(std::ceil(shadowRadius_ / 2)));
    const QPainterPath moved = path.translated(0, shadowOffset_);
    // Drawn from the widest ring to the narrowest, so the overlaps darken towards the edge. Radius
    // 14 makes 7 rings with pens 28 down to 4 wide; half of a pen lies outside the outline, so the
    // shadow reaches 14 out.
    for (int i = rings; i >= 1; --i) {
      QColor c(0, 0, 0);
      c.setAlphaF(float(shadowOpacity_ / rings * (1.0 - double(i - 1) / rings)));
      p->setPen(QPen(c, 2.0 * i * shadowRadius_ / rings, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p->setBrush(Qt::NoBrush);
      p->drawPath(moved);
    }
    QColor core(0, 0, 0);
    core.setAlphaF(float(shadowOpacity_));
    p->fillPath(moved, core);
  }

  // Surface, clipped to the outline.
  p->save();
  // Opacity and clip are set between save() and restore(), so the glow stroke below is neither
  // faded nor cut at the outline.
  p->setOpacity(surfaceOpacity_);
  p->setClipPath(path);
  if (surface_ == QLatin1String("gradient")) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, gradientStart_);
    g.setColorAt(1, gradientEnd_);
    p->fillRect(box, g);
  } else if (surface_ == QLatin1String("glass")) {
    // The compositor's blur is the material; without one a faint light tint stands in for it.
    if (!blurred_) p->fillRect(box, QColor(255, 255, 255, 28));
  } else {
    p->fillRect(box, Qt::black);
  }
  if (surfaceDim_ > 0) {
    QColor dim(0, 0, 0);
    dim.setAlphaF(float(surfaceDim_));
    p->fillRect(box, dim);
  }
  if (surface_ != QLatin1String("black") && topColumn_ > 0) {
    // The camera housing stays black whatever the background.
    p->fillRect(QRectF(box.left(), box.top(), box.width(), topColumn_), Qt::black);
    // Goes from solid black to clear over 26 units, so the black column has no hard lower edge.
    QLinearGradient fade(0, box.top() + topColumn_, 0, box.top() + topColumn_ + 26);
    fade.setColorAt(0, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    p->fillRect(QRectF(box.left(), box.top() + topColumn_, box.width(), 26), fade);
  }
  p->restore();

  // Glow: hidden along the top edge next to the screen border, fading in down the sides.
  if (glow_) {
    QLinearGradient mask(0, box.top(), 0, box.top() + glowHiddenTop_ + glowFade_);
    // The glow's own colour at zero alpha, so the fade changes only in strength and not in hue.
    // With 15 hidden and 18 of fade, the stroke starts to show at 15 / 33, about 0.45 of the
    // gradient.
    QColor clear = glowColor_;
    clear.setAlpha(0);
    mask.setColorAt(0, clear);
    if (box.height() > 0)
      mask.setColorAt(std::clamp(glowHiddenTop_ / std::max(1.0, glowHiddenTop_ + glowFade_), 0.0, 1.0),
                      clear);
    mask.setColorAt(1, glowColor_);
    // Three wide, weak strokes (7.2, 5.2 and 3.2) at 15 % of the glow's alpha overlap into a soft
    // halo under the thin line.
    for (int i = 3; i >= 1; --i) {
      QColor halo = glowColor_;
      halo.setAlphaF(float(glowColor_.alphaF() * 0.15));
      QLinearGradient hm = mask;
      hm.setColorAt(1, halo);
      p->setPen(QPen(QBrush(hm), 1.2 + 2.0 * i, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      p->drawPath(path);
    }
    p->setPen(QPen(QBrush(mask), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
  }
}
