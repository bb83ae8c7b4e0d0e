/*
 * Computes the island's motion as plain numbers: transition ends, the shake's offsets, the bars'
 * heights, the toast art and the choice of curve for a size change. The functions in `IslandMoves`
 * keep no state; `IslandMotion` wraps them for QML, mostly as maps. Art functions take `shown` and
 * describe one end of the movement, so a caller asks for both and animates between them.
 * `BarsClock` is the one part that runs by itself, feeding the current time to `bars` on a timer.
 */
#include "notch/IslandMotion.h"

#include "notch/NotchLook.h"
#include "notch/cards/LimitCard.h"
#include "platform/Clock.h"

#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace IslandMoves {

namespace {
bool reducedMotion(const QString& motion) {
  return motion == QLatin1String("reduced");
}
}  // namespace

TransitionEnd liquid(const QString& motion) {
  TransitionEnd e;
  e.blur = reducedMotion(motion) ? 0 : 6;
  return e;
}

TransitionEnd ooze(const QString& motion, const QString& housingEdge) {
  TransitionEnd e;
  // Reduced motion leaves the defaults, a plain fade without offset, scale or blur.
  if (reducedMotion(motion)) return e;
  // Any value other than "trailing" counts as the leading edge. The element starts 18 points
  // towards the housing and scales about that same edge.
  const bool trailing = housingEdge == QLatin1String("trailing");
  e.dx = trailing ? 18 : -18;
  e.scale = 0.4;
  e.originX = trailing ? 1 : 0;
  e.blur = 6;  // the blur-replace part
  return e;
}

double shakeAt(double ms) {
  // Keyframes 0, -12, 10, … one step apart; each keyframe's slope is the one through its
  // neighbours (one-sided at the ends), joined by cubic Hermite pieces.
  constexpr int n = int(kShake.size());
  const double h = kShakeStepMs;
  // Written as a negation so that NaN also gives 0. The track is 6 steps of 70 ms, 420 ms in all.
  if (!(ms > 0) || ms >= n * h) return 0;
  // Index 0 is the resting position, which `kShake` does not contain; index 1 is its first offset.
  const auto at = [](int i) { return i == 0 ? 0.0 : kShake[size_t(i - 1)]; };
  const auto slope = [&](int i) {
    if (i == 0) return (at(1) - at(0)) / h;
    if (i == n) return (at(n) - at(n - 1)) / h;
    return (at(i + 1) - at(i - 1)) / (2 * h);
  };
  // The cap keeps `i + 1` within the keyframes should the division round up at the very end.
  const int i = std::min(n - 1, int(ms / h));
  const double t = (ms - i * h) / h;
  const double t2 = t * t, t3 = t2 * t;
  // Slopes are per millisecond, hence the factor `h`. At 35 ms, halfway to -12, the pieces are
  // -1.5 from the starting slope, -6 from the offset and -0.625 from the next slope: -8.125. At 70
  // ms it is exactly -12.
  return (2 * t3 - 3 * t2 + 1) * at(i) + (t3 - 2 * t2 + t) * h * slope(i) + (-2 * t3 + 3 * t2) * at(i + 1) +
         (t3 - t2) * h * slope(i + 1);
}

int exitMs(const QString& motion) {
  // An exit takes 60% of the opening curve: 300 ms for a curve of 500 ms, to which `lingerMs` adds
  // 50.
  return int(std::lround(NotchMotion::open(motion).durationMs * 0.6));
}

int lingerMs(const QString& motion) {
  return exitMs(motion) + 50;
}

std::array<double, 3> bars(double t) {
  std::array<double, 3> h{};
  // The offset of 1.1 per bar keeps the three out of step. At `t` = 0 they stand at about 3, 10.1
  // and 9.5. Taking the absolute value halves the sine's period, so the pattern repeats about
  // every 0.92 s.
  for (int i = 0; i < 3; ++i) h[size_t(i)] = std::abs(std::sin(3.4 * t + 1.1 * i)) * 8 + 3;
  return h;
}

ChargeFace charge(int percent, bool plugged, bool shown) {
  ChargeFace f;
  const double p = std::clamp(percent, 0, 100) / 100.0;
  // On power the bar starts empty and fills to the level; off power it has its final width from
  // the start.
  f.fill = plugged && !shown ? 0 : p;
  // Unplugged, the bar starts green and turns white, or red at 20% and below, as the toast
  // appears.
  if (!shown || plugged)
    f.bar = QColor(48, 209, 88);
  else
    f.bar = percent > 20 ? QColor(Qt::white) : QColor(255, 69, 58);
  f.plug = !plugged;
  // Plug and bolt values are filled in regardless; `plug` and `bolt` say which one applies. The
  // plug slides off and fades, the bolt grows in.
  f.plugOffset = shown ? -6 : 0;
  f.plugOpacity = shown ? 0 : 1;
  f.bolt = plugged;
  f.boltScale = shown ? 1 : 0.2;
  f.boltOpacity = shown ? 1 : 0;
  f.glows = plugged && shown;
  return f;
}

DeviceFace device(bool connected, bool shown, bool floating) {
  DeviceFace f;
  if (connected) {
    // The device swings in from -75 degrees, then rocks between -8 and 8 as `floating` flips.
    // Until it is shown `floating` has no effect.
    f.rotation = !shown ? -75 : (floating ? 8 : -8);
    f.opacity = shown ? 1 : 0;
    f.scale = shown ? 1 : 0.6;
    f.dy = !shown ? 10 : (floating ? -1.5 : 1.5);
    f.ripple = true;
    f.floats = shown;
  } else {
    // A lost device starts in its normal look and tilts, greys and sinks; `floating` is ignored
    // here.
    f.rotation = shown ? 35 : 0;
    f.saturation = shown ? 0 : 1;
    f.opacity = shown ? 0.45 : 1;
    f.scale = shown ? 0.85 : 1;
    f.dy = shown ? 6 : 0;
  }
  return f;
}

Curve curveFor(const ChangeState& before, const ChangeState& after, Curve fallback) {
  // The order of these tests is the priority. If the island closes just as a toast arrives, the
  // open state is tested first and the closing curve is taken.
  if (before.flashAt != after.flashAt) return Curve::open;
  if (before.expanded != after.expanded) return after.expanded ? Curve::open : Curve::close;
  // One toast replacing another also takes the opening curve; only its removal closes.
  if (before.toast != after.toast) return after.toast.isEmpty() ? Curve::close : Curve::open;
  if (before.layoutKey != after.layoutKey) return Curve::close;
  // The kind counts "none" as a kind of its own, so a level showing up or going away is a change
  // of kind too and takes the opening curve before its presence is looked at.
  if (before.levelKind != after.levelKind) return Curve::open;
  return fallback;
}

QStringList layoutKey(const LayoutInputs& in) {
  QStringList key;
  // An item "a" with two working jobs gives "a2", so a change in the count alone changes the key.
  for (const auto& [id, count] : in.running) key << id + QString::number(count);
  key << in.alerts;
  // These six entries are present even when blank, so each value keeps its place. Only a timer,
  // three shelf items and the microphone give "", "t", "", "3", "", "truefalse".
  key << in.playing << (in.timer ? QStringLiteral("t") : QString()) << in.event << QString::number(in.shelf)
      << in.call
      << QString::fromLatin1(in.mic ? "true" : "false") + QString::fromLatin1(in.camera ? "true" : "false");
  key << in.badges;
  return key;
}

}  // namespace IslandMoves

namespace {
// One end of a transition, with the curve it runs on (the motion setting's opening curve).
QVariantMap endMap(const IslandMoves::TransitionEnd& e, const QString& motion) {
  // Entrance and exit times both come from this motion setting, so they stay in proportion.
  const MotionCurve curve = NotchMotion::open(motion);
  return {{QStringLiteral("opacity"), e.opacity},
          {QStringLiteral("blur"), e.blur},
          {QStringLiteral("dx"), e.dx},
          {QStringLiteral("scale"), e.scale},
          {QStringLiteral("originX"), e.originX},
          {QStringLiteral("duration"), curve.durationMs},
          {QStringLiteral("exit"), IslandMoves::exitMs(motion)},
          {QStringLiteral("curve"), curve.bezier}};
}
}  // namespace

QVariantList IslandMotion::shake() const {
  QVariantList out;
  // The list begins with the first offset; the starting 0 is left out.
  for (double v : IslandMoves::kShake) out << v;
  return out;
}

QVariantMap IslandMotion::liquid(const QString& motion) const {
  return endMap(IslandMoves::liquid(motion), motion);
}

QVariantMap IslandMotion::ooze(const QString& motion, const QString& housingEdge) const {
  return endMap(IslandMoves::ooze(motion, housingEdge), motion);
}

QVariantMap IslandMotion::charge(int percent, bool plugged, bool shown) const {
  const IslandMoves::ChargeFace f = IslandMoves::charge(percent, plugged, shown);
  return {{QStringLiteral("fill"), f.fill},
          {QStringLiteral("bar"), f.bar},
          {QStringLiteral("plug"), f.plug},
          {QStringLiteral("plugOffset"), f.plugOffset},
          {QStringLiteral("plugOpacity"), f.plugOpacity},
          {QStringLiteral("bolt"), f.bolt},
          {QStringLiteral("boltScale"), f.boltScale},
          {QStringLiteral("boltOpacity"), f.boltOpacity},
          {QStringLiteral("glows"), f.glows}};
}

QVariantMap IslandMotion::device(bool connected, bool shown, bool floating) const {
  const IslandMoves::DeviceFace f = IslandMoves::device(connected, shown, floating);
  return {{QStringLiteral("rotation"), f.rotation},
          {QStringLiteral("saturation"), f.saturation},
          {QStringLiteral("opacity"), f.opacity},
          {QStringLiteral("scale"), f.scale},
          {QStringLiteral("dy"), f.dy},
          {QStringLiteral("ripple"), f.ripple},
          {QStringLiteral("floats"), f.floats}};
}

QVariantMap IslandMotion::spring(double response, double damping) const {
  const MotionCurve c = NotchMotion::spring(response, damping);
  return {{QStringLiteral("duration"), c.durationMs}, {QStringLiteral("curve"), c.bezier}};
}

void IslandMotion::addTransform(QQuickItem* item, QQuickTransform* transform) const {
  if (item && transform) transform->appendToItem(item);
}

int IslandMotion::fit(const QVariantList& widths, double room) const {
  QList<double> w;
  // A value that is not a number counts as width 0.
  for (const QVariant& v : widths) w << v.toDouble();
  return LimitCard::fit(w, room);
}

BarsClock::BarsClock(QObject* parent) : QObject(parent) {
  // Gives real heights before the clock is first started.
  update();
}

void BarsClock::setRunning(bool on) {
  // The timer's id doubles as the running state, with -1 for stopped.
  if (on == running()) return;
  if (on) {
    timer_ = startTimer(IslandMoves::kBarsFrameMs, Qt::PreciseTimer);
    // Refreshes at once, as the heights may date from long before and the first tick is 34 ms
    // away.
    update();
  } else {
    killTimer(timer_);
    timer_ = -1;
  }
  Q_EMIT runningChanged();
}

QVariantList BarsClock::heights() const {
  return {heights_[0], heights_[1], heights_[2]};
}

void BarsClock::timerEvent(QTimerEvent* e) {
  if (e->timerId() == timer_) update();
}

void BarsClock::update() {
  static const QDateTime epoch2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  // Time is measured from a fixed date, not from the start of the timer, so separate clocks agree
  // and a restarted one does not begin its pattern anew.
  const double t = double(epoch2001.msecsTo(Clock::instance().now())) / 1000.0;
  heights_ = IslandMoves::bars(t);
  Q_EMIT heightsChanged();
}
