/*
 * Turns occasional playback samples into a smoothly moving seek bar. SeekTrack holds the
 * arithmetic and takes the time as an argument; SeekBarModel feeds it the uptime clock, and its
 * timer only signals that `fraction` should be read again. A drag overrides the extrapolated
 * position until release() clears it and the model emits seekTo.
 */
#include "notch/cards/SeekBar.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace {
double clamp01(double v) {
  // NaN needs its own test because std::clamp would pass it through.
  return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}
}  // namespace

// With base 10 anchored at 100 and playing, the bar stands at 15 at time 105: a sample of 16 is
// within 1.5 and changes nothing, while 20 becomes the new base. The first sample has no base to
// compare with and is taken as it is.
void SeekTrack::setPosition(double p, double now) {
  if (p == position_) return;
  position_ = p;
  // A sample near the extrapolation keeps it, so the bar never jumps back and forth.
  if (base_ && std::abs(p - (*base_ + elapsed(now))) <= 1.5) return;
  base_ = p;
  anchor_ = now;
}

void SeekTrack::setPlaying(bool v, double now) {
  if (v == playing_) return;
  const double d = v ? 0 : now - anchor_;  // pausing freezes where the extrapolation stood
  // Paused at 104 with base 10 anchored at 100, the base becomes 14; resuming adds 0 and counts on
  // from there.
  base_ = std::min(start() + d, duration_);
  anchor_ = now;
  playing_ = v;
}

void SeekTrack::setDuration(double d, double now) {
  if (d == duration_) return;
  duration_ = d;
  // The extrapolation so far belonged to the old length, so it restarts from the last sample.
  base_ = position_;
  anchor_ = now;
}

double SeekTrack::fraction(double now) const {
  if (dragging_) return *dragging_;
  if (duration_ <= 0) return 0;
  return clamp01(std::min(start() + elapsed(now), duration_) / duration_);
}

void SeekTrack::dragTo(double x, double w) {
  dragging_ = clamp01(w > 0 ? x / w : 0);
}

double SeekTrack::release(double x, double w) {
  // The result comes from this x, not from the last dragTo().
  dragging_.reset();
  return clamp01(w > 0 ? x / w : 0) * duration_;
}

SeekBarModel::SeekBarModel(QObject* parent) : QObject(parent), track_(now()) {
  timer_.setInterval(33);  // at most about 30 redraws a second
  connect(&timer_, &QTimer::timeout, this, &SeekBarModel::changed);
}

double SeekBarModel::now() {
  return Clock::instance().uptime();
}

void SeekBarModel::setPosition(double p) {
  track_.setPosition(p, now());
  Q_EMIT inputsChanged();
  update();
}
void SeekBarModel::setDuration(double d) {
  track_.setDuration(d, now());
  Q_EMIT inputsChanged();
  update();
}
void SeekBarModel::setPlaying(bool v) {
  track_.setPlaying(v, now());
  Q_EMIT inputsChanged();
  update();
}
void SeekBarModel::setSeekable(bool v) {
  if (v == seekable_) return;
  seekable_ = v;
  // Called only to drop a drag in progress; the returned position is ignored and no seek is sent.
  if (!v) track_.release(0, 0);
  Q_EMIT inputsChanged();
  update();
}
void SeekBarModel::setHover(bool v) {
  if (v == track_.hover) return;
  track_.hover = v;
  update();
}

double SeekBarModel::fraction() const {
  return track_.fraction(now());
}

QString SeekBarModel::elapsedText() const {
  return mmss(fraction() * track_.duration());
}

QString SeekBarModel::remainingText() const {
  return QStringLiteral("-") + mmss(track_.duration() - fraction() * track_.duration());
}

QString SeekBarModel::tooltip() const {
  return seekable_ ? L(QStringLiteral("Kéo để tua")) : QString();
}

void SeekBarModel::dragTo(double x, double w) {
  if (!seekable_) return;
  track_.dragTo(x, w);
  update();
}

void SeekBarModel::release(double x, double w) {
  if (!seekable_) return;
  const double to = track_.release(x, w);
  // The drag is already over here, so the timer can resume before seekTo reaches its receivers.
  update();
  Q_EMIT seekTo(to);
}

void SeekBarModel::update() {
  const bool run = track_.playing() && !dragging() && track_.duration() > 0;
  // Starting an active timer would restart its interval, and frequent inputs could keep putting
  // off the next tick.
  if (run && !timer_.isActive()) timer_.start();
  if (!run && timer_.isActive()) timer_.stop();
  Q_EMIT changed();
}
