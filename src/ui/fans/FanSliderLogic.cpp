/*
 * Turns pointer positions and arrow-key steps into fan speeds, and speeds into thumb, bubble and
 * rotor figures. A gesture runs press, drag, release and reports through signals; none of these
 * writes value_, so the thumb moves only once the owner sets a new value. The rotor recomputes its
 * running speed when one of its inputs changes.
 */
#include "ui/fans/FanSliderLogic.h"

#include "fans/FanNotch.h"

#include <algorithm>
#include <cmath>

void FanSliderLogic::set(int minimum, int maximum, double value, double width) {
  minimum_ = minimum;
  maximum_ = maximum;
  value_ = value;
  width_ = width;
  Q_EMIT changed();
}

double FanSliderLogic::fraction() const {
  if (minimum_ >= maximum_) return 0;
  return std::clamp((value_ - minimum_) / double(maximum_ - minimum_), 0.0, 1.0);
}

int FanSliderLogic::speedAt(double x, double width) const {
  // The thumb's centre travels from 9 to width - 9: at width 118, an x of 59 gives 50 / 100 = 0.5.
  // Up to width 19 the division is skipped, so the divisor is never zero or negative.
  double f = x - 9;
  if (width - 18 > 1) f /= (width - 18);
  f = std::clamp(f, 0.0, 1.0);
  if (minimum_ >= maximum_) return minimum_;
  return FanNotch::snappedRPM(minimum_ + f * (maximum_ - minimum_), minimum_, maximum_);
}

QString FanSliderLogic::bubbleText() const {
  return QString::number(std::lround(value_));
}

double FanSliderLogic::bubbleX() const {
  return std::min(usableWidth() - 20, std::max(20.0, thumbX()));
}

QString FanSliderLogic::accessibleValue() const {
  return QString::number(std::lround(value_)) + QStringLiteral(" rpm");
}

void FanSliderLogic::setBubble(Bubble b) {
  if (b == bubble_) return;
  bubble_ = b;
  Q_EMIT bubbleChanged();
}

void FanSliderLogic::tick(int rpm) {
  if (rpm == minimum_ || rpm == maximum_) {
    // Fires once on arriving at an end; staying there is silent until a speed inside the range
    // clears lastEnd_.
    if (lastEnd_ != rpm) Q_EMIT endReached();
    lastEnd_ = rpm;
  } else {
    lastEnd_.reset();
  }
}

bool FanSliderLogic::press(double x, double width) {
  const double thumb = 9 + (std::max(18.0, width) - 18) * fraction();
  startedOnThumb_ = std::fabs(x - thumb) <= 9;
  arrival_ = QUuid::createUuid();
  setBubble(startedOnThumb_ ? PressedThumb : Moving);
  Q_EMIT began();
  if (!startedOnThumb_) {
    const int rpm = speedAt(x, width);
    tick(rpm);
    Q_EMIT valueChosen(rpm, true);
  }
  return startedOnThumb_;
}

void FanSliderLogic::glideEnded(const QString& token) {
  // A later press or drag has made a new token, so the end of an older glide is ignored.
  if (token != arrival_.toString() || (bubble_ != Moving && bubble_ != MovingReleased)) return;
  const bool released = bubble_ == MovingReleased;
  setBubble(Arrived);
  if (released) setBubble(Released);
}

void FanSliderLogic::drag(double x, double width) {
  arrival_ = QUuid::createUuid();
  setBubble(Dragging);
  const int rpm = speedAt(x, width);
  tick(rpm);
  Q_EMIT valueChosen(rpm, false);
}

void FanSliderLogic::release(double x, double width, bool moved) {
  // Pressing the thumb and letting go without moving commits nothing.
  const bool commit = moved || !startedOnThumb_;
  const int rpm = speedAt(x, width);
  if (commit) tick(rpm);
  Q_EMIT ended(rpm, commit);
  setBubble(bubble_ == Moving ? MovingReleased : Released);
}

void FanSliderLogic::step(int delta) {
  const int rpm = FanNotch::snappedRPM(value_ + delta, minimum_, maximum_);
  tick(rpm);
  Q_EMIT adjusted(rpm);
}

FanRotorLogic::FanRotorLogic(QObject* parent) : QObject(parent) {
  connect(this, &FanRotorLogic::changed, this, &FanRotorLogic::update);
}

double FanRotorLogic::turns() const {
  return reduced_ ? 0 : FanNotch::turnsPerSecond(rpm_, minimum_, maximum_);
}

double FanRotorLogic::blur() const {
  return FanNotch::blur(rpm_, minimum_, maximum_);
}

void FanRotorLogic::update() {
  const double t = turns();
  // Compared with the speed now running, so small changes add up: from 1.00, 1.01 is ignored but
  // 1.03 restarts the animation.
  if (std::fabs(t - running_) <= 0.02) return;
  running_ = t;
  Q_EMIT periodChanged();
}
