/*
 * Draws a picture clipped to a rounded shape, either an animated one through QMovie or a strip of
 * cells cut from one image. frames_ chooses: above 0 it is a strip stepped by timer_, otherwise a
 * movie that keeps its own time. A sourceChanged signal makes load() start afresh, then run()
 * starts or halts the motion and paint() draws the current picture.
 */
#include "notch/ShapedArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>

namespace {
// "qrc:/x" and "file:///x" addresses as paths QImage and QMovie open.
QString pathOf(const QString& source) {
  // Dropping three characters keeps the colon: "qrc:/x" becomes ":/x", Qt's path form for
  // resources.
  if (source.startsWith(QLatin1String("qrc:"))) return source.mid(3);
  const QUrl url(source);
  return url.isLocalFile() ? url.toLocalFile() : source;
}
}  // namespace

ShapedArtItem::ShapedArtItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Guards the modulo below against a frame count of zero.
    if (frames_ <= 0) return;
    frame_ = (frame_ + 1) % frames_;
    Q_EMIT frameChanged();
    update();
  });
  connect(this, &ShapedArtItem::sourceChanged, this, [this] {
    // QML sets the properties one by one, so loading waits for componentComplete(), when all are
    // in place.
    if (isComponentComplete()) load();
  });
}

ShapedArtItem::~ShapedArtItem() = default;

void ShapedArtItem::componentComplete() {
  QQuickPaintedItem::componentComplete();
  load();
}

void ShapedArtItem::setSource(const QString& source) {
  if (source == source_) return;
  source_ = source;
  Q_EMIT sourceChanged();
}

void ShapedArtItem::setPlaying(bool on) {
  if (on == playing_) return;
  playing_ = on;
  run();
  Q_EMIT playingChanged();
}

void ShapedArtItem::load() {
  movie_.reset();
  sheet_ = QImage();
  // A phase outside the strip is pulled in: 10 with 8 frames starts at frame 7.
  frame_ = std::clamp(phase_, 0, std::max(0, frames_ - 1));
  if (!source_.isEmpty()) {
    if (frames_ > 0) {
      sheet_ = QImage(pathOf(source_));
    } else {
      movie_ = std::make_unique<QMovie>(pathOf(source_));
      connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
      // Gives paint() a first picture even when the movie is not playing.
      movie_->jumpToFrame(0);
    }
  }
  run();
  update();
}

void ShapedArtItem::run() {
  const bool on = playing_ && !source_.isEmpty();
  if (movie_) {
    if (on && movie_->state() != QMovie::Running) movie_->start();
    // Paused rather than stopped, so the movie keeps its frame and start() carries on from there.
    if (!on && movie_->state() == QMovie::Running) movie_->setPaused(true);
  }
  if (on && frames_ > 1 && !sheet_.isNull())
    timer_.start(std::max(1, frameMs_));
  else
    timer_.stop();
}

void ShapedArtItem::paint(QPainter* p) {
  QImage image;
  if (movie_) {
    image = movie_->currentImage();
  } else if (!sheet_.isNull() && stripFrames_ > 0) {
    // stripFrames_ divides the whole sheet, while frames_ counts only the cells played from
    // firstFrame_ on. A sheet 640 wide with 10 cells has cells of 64; first frame 4 and frame 2
    // cut at x = 384.
    const int cell = std::max(1, sheet_.width() / stripFrames_);
    image = sheet_.copy((firstFrame_ + frame_) * cell, 0, cell, sheet_.height());
  }
  if (image.isNull()) return;
  const double side = artSize_ > 0 ? artSize_ : std::min(width(), height());
  QSizeF fitted = QSizeF(image.size()).scaled(side, side, Qt::KeepAspectRatio);
  if (frames_ > 0) fitted = QSizeF(side, side);  // a strip's cells fill the square
  const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                      fitted.height());
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, width(), height()), radius_, radius_);
  p->setRenderHint(QPainter::Antialiasing);
  // Smoothing is off for pixel art, which keeps its edges hard when scaled.
  p->setRenderHint(QPainter::SmoothPixmapTransform, !pixel_);
  p->setClipPath(shape);
  p->drawImage(target, image);
}
