/*
 * Works out the numbers and colours the notch is drawn with, and turns springs into timed Bezier
 * curves. A spring is scanned for its settling time, sampled at nine points and joined by cubic
 * segments; spring() keeps the results in one map behind a mutex. NotchLook derives its values on
 * request from its inputs, except the two motion curves, which it stores and renews when the
 * motion setting changes. The test for being expanded outside the lock screen comes first in the
 * radius and shadow choices.
 */
#include "notch/NotchLook.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace NotchMotion {

// Starts at 0 for t = 0 and tends to 1. Damping of 1 or more takes the critically damped form,
// which also keeps the square root below away from negative numbers. The response must not be
// zero.
double springValue(double response, double damping, double t) {
  const double w0 = 2 * std::numbers::pi / response;
  if (damping >= 1) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
  const double wd = w0 * std::sqrt(1 - damping * damping);
  return 1 - std::exp(-damping * w0 * t) * (std::cos(wd * t) + damping * w0 / wd * std::sin(wd * t));
}

namespace {
// Catmull-Rom through evenly spaced samples, written as cubic segments.
QVariantList splineThrough(const std::vector<double>& ys) {
  // At least two samples are needed, since positions are divided by n; an index past either end
  // repeats the end sample.
  const int n = int(ys.size()) - 1;
  auto pt = [&](int i) {
    i = std::clamp(i, 0, n);
    return std::pair<double, double>(double(i) / n, ys[size_t(i)]);
  };
  QVariantList out;
  for (int i = 0; i < n; ++i) {
    const auto [x0, y0] = pt(i - 1);
    const auto [x1, y1] = pt(i);
    const auto [x2, y2] = pt(i + 1);
    const auto [x3, y3] = pt(i + 2);
    // Two control points and the end; the start is the previous segment's end. With n = 8 the
    // first segment has control points at x = 0.0208 and 0.0833 and ends at 0.125.
    out << x1 + (x2 - x0) / 6 << y1 + (y2 - y0) / 6 << x2 - (x3 - x1) / 6 << y2 - (y3 - y1) / 6 << x2 << y2;
  }
  return out;
}
}  // namespace

namespace {
MotionCurve springCurve(double response, double damping) {
  constexpr double kSettle = 0.001;
  constexpr double kStep = 0.001;
  double last = 0;
  // Looks for the last moment outside the tolerance, not the first one inside it, because an
  // underdamped spring crosses its target and leaves it again. Response 0.5 with damping 1 gives
  // about 735 ms.
  for (double t = 0; t < 10; t += kStep) {
    if (std::abs(1 - springValue(response, damping, t)) >= kSettle) last = t;
  }
  const double total = last + kStep;
  // Qt 6.4's spline easing corrupts memory once a curve has more than ten segments, so the
  // spring is drawn with few (a Catmull-Rom spline through 8 samples still shows its overshoot).
  constexpr int kSegments = 8;
  std::vector<double> ys;
  for (int i = 0; i <= kSegments; ++i) ys.push_back(springValue(response, damping, total * i / kSegments));
  // The sample at the settling time is only close to 1, and the easing curve has to end exactly
  // there.
  ys.back() = 1;
  return {int(std::lround(total * 1000)), splineThrough(ys)};
}
}  // namespace

// Ten thousand steps of the spring per curve, and the views ask for the same few curves on every
// refresh: each is worked out once.
MotionCurve spring(double response, double damping) {
  static std::mutex lock;
  static std::map<std::pair<double, double>, MotionCurve> known;
  // The lock also covers the calculation. The result leaves as a copy, so a later clear() cannot
  // touch what a caller holds.
  const std::lock_guard guard(lock);
  const auto key = std::make_pair(response, damping);
  auto it = known.find(key);
  if (it == known.end()) {
    if (known.size() >= 64) known.clear();  // the views use a handful; anything else stays bounded
    it = known.emplace(key, springCurve(response, damping)).first;
  }
  return it->second;
}

MotionCurve easeInOut(double seconds) {
  return {int(std::lround(seconds * 1000)), QVariantList{0.42, 0.0, 0.58, 1.0, 1.0, 1.0}};
}

MotionCurve open(const QString& motion) {
  if (motion == QLatin1String("smooth")) return spring(0.5, 0.78);
  if (motion == QLatin1String("snappy")) return spring(0.3, 0.86);
  if (motion == QLatin1String("reduced")) return easeInOut(0.15);
  // Also the answer for text that matches no case above; damping below 1 makes it overshoot.
  return spring(0.55, 0.64);
}

MotionCurve close(const QString& motion) {
  if (motion == QLatin1String("smooth")) return spring(0.45, 1.0);
  if (motion == QLatin1String("snappy")) return spring(0.3, 1.0);
  if (motion == QLatin1String("reduced")) return easeInOut(0.15);
  return spring(0.5, 1.0);
}

}  // namespace NotchMotion

QColor colorFromHex(const QString& text) {
  // The pattern keeps out colour names and short forms such as #abc, which fromString would
  // accept.
  static const QRegularExpression re(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (!re.match(text).hasMatch()) return {};
  return QColor::fromString(text);
}

NotchLook::NotchLook(QObject* parent) : QObject(parent) {
  auto curves = [this] {
    open_ = NotchMotion::open(motion_);
    close_ = NotchMotion::close(motion_);
  };
  curves();
  QString seen = motion_;
  // Connected in the constructor, ahead of later receivers of changed, so those read the renewed
  // curves. The inputs share this one signal; comparing with seen limits the work to real changes
  // of motion_.
  connect(this, &NotchLook::changed, this, [this, curves, seen]() mutable {
    if (motion_ == seen) return;
    seen = motion_;
    curves();
  });
}

// The middle case needs an inline toast that is not compact, where shapeBottom() is 18. Otherwise
// the ends are half circles: 15 for a height of 30.
double NotchLook::islandRadius() const {
  if (openOnScreen()) return 28;
  if (opened_ && shapeBottom() > 10) return 24;
  return notch_.height() / 2;
}

double NotchLook::shapeBottom() const {
  if (openOnScreen()) return 22;
  if (!inlineToast_) return 10;
  if (inlineToastCompact_) return 10;
  if (toastStyle_ == QLatin1String("compact")) return 10;
  return 18;
}

double NotchLook::glowDrop() const {
  if (background_ != QLatin1String("glow") || openOnScreen()) return 0;
  const bool compactToast = inlineToastCompact_ || toastStyle_ == QLatin1String("compact");
  return ((!inlineToast_ && hasCollapsed_) || (inlineToast_ && compactToast)) ? 6 : 0;
}

// Glass and gradient hold only while opened; the "glow" background is drawn on black too.
QString NotchLook::surface() const {
  if (opened_ && (background_ == QLatin1String("glass") || background_ == QLatin1String("gradient")))
    return background_;
  return QStringLiteral("black");
}

QColor NotchLook::gradientStart() const {
  const QColor c = colorFromHex(gradientA_);
  return c.isValid() ? c : QColor(0x5E, 0x5C, 0xE6);  // indigo, dark variant
}

QColor NotchLook::gradientEnd() const {
  const QColor c = colorFromHex(gradientB_);
  return c.isValid() ? c : QColor(Qt::black);
}

double NotchLook::surfaceDim() const {
  const QString s = surface();
  if (s == QLatin1String("glass")) return 0.4;
  if (s == QLatin1String("gradient")) return 0.3;
  return 0;
}

bool NotchLook::glow() const {
  return background_ == QLatin1String("glow") && (opened_ || hasCollapsed_);
}

QColor NotchLook::glowColor() const {
  QColor c = accentColor_.isValid() ? accentColor_ : QColor(Qt::cyan);
  c.setAlphaF(0.9f);
  return c;
}

double NotchLook::shadowOpacity() const {
  if (openOnScreen()) return 0.45;
  if (island_ && !idleIsland_) return 0.3;
  return 0;
}

double NotchLook::shadowRadius() const {
  if (openOnScreen()) return 14;
  return island_ ? 6 : 14;
}

double NotchLook::shadowOffset() const {
  if (openOnScreen()) return 6;
  return island_ ? 2 : 6;
}
