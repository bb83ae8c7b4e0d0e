#include "notch/NotchShapeItem.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

NotchShapeItem::NotchShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &NotchShapeItem::changed, this, [this] { update(); });
}

QPainterPath NotchShapeItem::outline() const {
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
  p->setOpacity(surfaceOpacity_);
  p->setClipPath(path);
  if (surface_ == QLatin1String("gradient")) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, gradientStart_);
    g.setColorAt(1, gradientEnd_);
    p->fillRect(box, g);
  } else if (surface_ == QLatin1String("glass")) {
    // No background blur here: a faint light tint stands in for the translucent material.
    p->fillRect(box, QColor(255, 255, 255, 28));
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
    QLinearGradient fade(0, box.top() + topColumn_, 0, box.top() + topColumn_ + 26);
    fade.setColorAt(0, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    p->fillRect(QRectF(box.left(), box.top() + topColumn_, box.width(), 26), fade);
  }
  p->restore();

  // Glow: hidden along the top edge next to the screen border, fading in down the sides.
  if (glow_) {
    QLinearGradient mask(0, box.top(), 0, box.top() + glowHiddenTop_ + glowFade_);
    QColor clear = glowColor_;
    clear.setAlpha(0);
    mask.setColorAt(0, clear);
    if (box.height() > 0)
      mask.setColorAt(std::clamp(glowHiddenTop_ / std::max(1.0, glowHiddenTop_ + glowFade_), 0.0, 1.0),
                      clear);
    mask.setColorAt(1, glowColor_);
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
