/*
 * Paints one animated picture whose frame is computed from a shared clock rather than counted.
 * Changes of source go through `reload`, which fetches the frames and hands over to `step`; `step`
 * picks the frame due now, asks for a repaint if it changed, and arms a single-shot timer for the
 * next one. Since no position is stored between steps, a copy that was hidden or stopped rejoins
 * the others at the right frame.
 */
#include "notch/FramesArt.h"

#include "sprites/Animations.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <cmath>

FramesArt::FramesArt(QQuickItem* parent) : QQuickPaintedItem(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &FramesArt::step);
  // A new epoch puts every copy on the same frame again; a new pose is another strip of frames.
  connect(&Animations::Signals::instance(), &Animations::Signals::epochChanged, this, &FramesArt::step);
  connect(&Animations::Signals::instance(), &Animations::Signals::petPoseChanged, this, &FramesArt::reload);
  // These properties are written straight into their members, so this signal is what triggers the
  // repaint.
  connect(this, &FramesArt::shapeChanged, this, [this] { update(); });
}

void FramesArt::setSprite(const QString& v) {
  if (v == sprite_) return;
  sprite_ = v;
  reload();
  Q_EMIT sourceChanged();
}

void FramesArt::setPicture(const QString& v) {
  if (v == picture_) return;
  picture_ = v;
  reload();
  Q_EMIT sourceChanged();
}

void FramesArt::setStrip(int v) {
  if (v == strip_) return;
  strip_ = v;
  reload();
  Q_EMIT sourceChanged();
}

void FramesArt::setSpeed(double v) {
  if (v == speed_) return;
  speed_ = v;
  reload();
  Q_EMIT sourceChanged();
}

void FramesArt::setPlaying(bool v) {
  if (v == playing_) return;
  playing_ = v;
  step();
  Q_EMIT playingChanged();
}

void FramesArt::reload() {
  // A sprite wins over a picture when both are set.
  if (!sprite_.isEmpty()) {
    frames_ = Animations::builtIn(sprite_);
  } else if (!picture_.isEmpty()) {
    Badge b;
    const QUrl url(picture_);
    b.image = url.isLocalFile() ? url.toLocalFile() : picture_;
    // Values of 0 or below leave the defaults of `Badge` in place.
    if (strip_ > 0) b.frames = strip_;
    if (speed_ > 0) b.fps = speed_;
    frames_ = Animations::frames(b);
  } else {
    frames_.reset();
  }
  // Forgetting the old frame makes `step` repaint and announce the new source even if it lands on
  // the same index.
  frame_ = -1;
  step();
}

std::pair<int, double> FramesArt::frameAt(const Frames& f, double elapsed) {
  const double total = f.total();
  if (f.images.size() < 2 || total <= 0) return {0, 0};
  // Whole microseconds, as Frames::imageAt counts: a moment at a frame's start shows that frame.
  auto us = [](double s) { return std::llround(s * 1e6); };
  double r = std::fmod(elapsed, total);
  // `fmod` keeps the sign, so a moment before the epoch is wrapped: -0.05 s in a 0.3 s loop
  // becomes 0.25 s.
  if (r < 0) r += total;
  qint64 left = us(r);
  // With three delays of 0.1 s and 0.25 s elapsed, two frames are subtracted and 0.05 s remains,
  // giving frame 2 with 0.05 s to go.
  for (int i = 0; i < f.delays.size() && i < f.images.size(); ++i) {
    const qint64 d = us(f.delays.at(i));
    if (left < d) return {i, double(d - left) / 1e6};
    left -= d;
  }
  // Rounding can leave a remainder past the last delay; the last frame is held and looked at again
  // after 1 ms.
  return {int(f.images.size()) - 1, 0.001};
}

void FramesArt::step() {
  timer_.stop();
  int shown = 0;
  if (frames_) {
    const auto [index, left] = frameAt(*frames_, Animations::now() - Animations::epoch());
    shown = index;
    // The next frame is due `left` seconds from now; nothing runs while hidden or stopped.
    if (left > 0 && playing_ && isVisible()) timer_.start(std::max(1, int(std::ceil(left * 1000.0))));
  }
  // Without frames this is announced each time, because `loaded` and `frameCount` share the
  // signal.
  if (shown != frame_ || !frames_) {
    frame_ = frames_ ? shown : -1;
    update();
    Q_EMIT frameChanged();
  }
}

void FramesArt::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickPaintedItem::itemChange(change, data);
  // Hiding stops the timer through `step`; showing again catches up and restarts it.
  if (change == ItemVisibleHasChanged || change == ItemSceneChange) step();
}

void FramesArt::paint(QPainter* painter) {
  if (!frames_ || frame_ < 0 || frame_ >= frames_->images.size()) return;
  const QImage& image = frames_->images.at(frame_);
  if (image.isNull()) return;
  // Fitted inside the art square, centred, the picture's own proportions kept.
  const QSizeF square = artSize_ > 0 ? QSizeF(artSize_, artSize_) : size();
  // A 200×100 picture in a square of 50 becomes 50×25.
  const QSizeF fitted = QSizeF(image.size()).scaled(square, Qt::KeepAspectRatio);
  const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                      fitted.height());
  if (clipRadius_ >= 0) {
    QPainterPath shape;
    // The rounded shape is the whole item, not the art square.
    shape.addRoundedRect(QRectF(QPointF(0, 0), size()), clipRadius_, clipRadius_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(shape);
  }
  painter->setRenderHint(QPainter::SmoothPixmapTransform, !frames_->pixel);
  painter->drawImage(target, image);
}
