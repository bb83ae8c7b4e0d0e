#pragma once
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPair>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <array>

// How the island's pieces come and go and move on their own: the content transitions, the chips'
// squeeze out of the camera housing, the failed-unlock shake, the equaliser bars and the toast art.
// QML asks here and only plays what it is told.
namespace IslandMoves {

// One end of a transition: where an element starts when it enters (and ends when it leaves).
struct TransitionEnd {
  double opacity = 0;
  double blur = 0;       // soften radius, points
  double dx = 0;         // horizontal offset, points
  double scale = 1;      // about `originX`
  double originX = 0.5;  // 0 the leading edge, 1 the trailing edge
  bool operator==(const TransitionEnd&) const = default;
};
// The notch content's fade with a soften from radius 6 (a plain fade with reduced motion).
TransitionEnd liquid(const QString& motion);
// A chip or extra squeezing out of the camera housing on `housingEdge` ("leading" or "trailing").
TransitionEnd ooze(const QString& motion, const QString& housingEdge);
// How long an element's exit plays: as long as its entrance's fade, since it is gone once faded.
int exitMs(const QString& motion);
// How long a view stays after it was removed: its exit and two frames in which it is drawn
// without its soften, so that no view goes while its layer is still live.
int lingerMs(const QString& motion);

// The failed-unlock shake: offsets reached one after another, each step taking `kShakeStepMs`.
inline constexpr std::array<double, 6> kShake{-12, 10, -8, 6, -3, 0};
inline constexpr int kShakeStepMs = 70;
// The shake's offset `ms` after it starts: one smooth cubic curve from 0 through every offset in
// turn (passing each without stopping), 0 outside the track.
double shakeAt(double ms);

// The equaliser bars at `t` seconds since 2001-01-01 00:00 UTC: three heights between 3 and 11.
std::array<double, 3> bars(double t);
inline constexpr int kBarsFrameMs = 34;  // at most 30 frames a second

// The battery art of a charge toast, before (`shown` false) and after it appears.
struct ChargeFace {
  double fill = 0;  // bar width as a fraction of the inner width (the bar is at least 2 pt)
  QColor bar;
  bool plug = false;  // the plug stands beside the battery
  double plugOffset = 0;
  double plugOpacity = 1;
  bool bolt = false;
  double boltScale = 0.2;
  double boltOpacity = 0;
  bool glows = false;  // pulses green three times once shown
  bool operator==(const ChargeFace&) const = default;
};
ChargeFace charge(int percent, bool plugged, bool shown);

// The device art of a connection toast; `floating` is the rocking phase while connected.
struct DeviceFace {
  double rotation = 0;  // degrees about the axis (0.15, 1, 0)
  double saturation = 1;
  double opacity = 1;
  double scale = 1;
  double dy = 0;  // down is positive
  bool ripple = false;
  bool floats = false;  // keeps rocking while shown
  bool operator==(const DeviceFace&) const = default;
};
DeviceFace device(bool connected, bool shown, bool floating);

// What the notch's size animations follow, innermost first: the unlock report's time, the open
// state, the toast, the layout key, the level's kind and whether a level shows.
struct ChangeState {
  QString flashAt;
  bool expanded = false;
  QString toast;  // the toast on show ("" for none)
  QStringList layoutKey;
  QString levelKind;  // "" for none
  bool operator==(const ChangeState&) const = default;
};
enum class Curve { open, close };
// The curve of a change: the innermost value that changed decides (none changed: `fallback`).
Curve curveFor(const ChangeState& before, const ChangeState& after, Curve fallback);

// The layout key: running items with their working job counts, alerts, then what plays, the
// timer, the coming event, the shelf count, the call and the sensors, then the badges. Its
// changes animate the notch's size; a job's progress or title does not change it.
struct LayoutInputs {
  QList<QPair<QString, int>> running;  // item id, working jobs
  QStringList alerts;
  QString playing;  // the source of what plays
  bool timer = false;
  QString event;  // the coming event's id
  int shelf = 0;
  QString call;  // the call's app
  bool mic = false, camera = false;
  QStringList badges;
};
QStringList layoutKey(const LayoutInputs& in);

}  // namespace IslandMoves

// The same rules for QML.
class IslandMotion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariantList shake READ shake CONSTANT)
  Q_PROPERTY(int shakeStep READ shakeStep CONSTANT)
  Q_PROPERTY(int shakeDuration READ shakeDuration CONSTANT)
 public:
  using QObject::QObject;
  QVariantList shake() const;
  int shakeStep() const { return IslandMoves::kShakeStepMs; }
  int shakeDuration() const { return IslandMoves::kShakeStepMs * int(IslandMoves::kShake.size()); }
  Q_INVOKABLE double shakeAt(double ms) const { return IslandMoves::shakeAt(ms); }
  Q_INVOKABLE QVariantMap liquid(const QString& motion) const;
  Q_INVOKABLE QVariantMap ooze(const QString& motion, const QString& housingEdge) const;
  Q_INVOKABLE QVariantMap charge(int percent, bool plugged, bool shown) const;
  Q_INVOKABLE QVariantMap device(bool connected, bool shown, bool floating) const;
  // A spring as {duration, curve} for a spline easing.
  Q_INVOKABLE QVariantMap spring(double response, double damping) const;
  // Adds a transform to an item's own list (QML cannot append to another item's list).
  Q_INVOKABLE void addTransform(QQuickItem* item, QQuickTransform* transform) const;
  // The first candidate width that fits `room`, or -1.
  Q_INVOKABLE int fit(const QVariantList& widths, double room) const;
};

// The equaliser bars' clock: ticks at most 30 times a second while running, and not at all
// otherwise, so a hidden or paused chip costs nothing.
class BarsClock : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(QVariantList heights READ heights NOTIFY heightsChanged)
 public:
  explicit BarsClock(QObject* parent = nullptr);
  bool running() const { return timer_ >= 0; }
  void setRunning(bool on);
  QVariantList heights() const;

 Q_SIGNALS:
  void runningChanged();
  void heightsChanged();

 protected:
  void timerEvent(QTimerEvent* e) override;

 private:
  void update();
  int timer_ = -1;
  std::array<double, 3> heights_{3, 3, 3};
};
