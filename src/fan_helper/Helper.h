#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class SmcTransport;

// The helper's whole state and its rules: which fans it forced, the heartbeat, the heat guard and
// the idle exit. Every path that loses the application returns the forced fans to automatic.
// Single-threaded: the server calls it from its one event loop.
class Helper {
 public:
  // Seconds on a clock that keeps running through system sleep.
  using Now = std::function<double()>;

  static constexpr double kIdleExit = 60;
  static constexpr double kTrip = 95;
  static constexpr double kRelease = 85;
  static constexpr int kHighestFan = 15;

  // Takes over every fan the controller shows as forced and returns it to automatic.
  Helper(SmcTransport& smc, Now now);
  ~Helper();

  QByteArray fans();
  void heartbeat();
  std::optional<QString> setFan(qint64 index, qint64 rpm);
  std::optional<QString> setAuto(qint64 index);

  bool automatic(qint64 index);
  void automaticAll();
  // One watchdog pass; true when the helper should exit because it is idle.
  bool watchdog();
  void updateHeatGuard();

  void clientConnected() { ++clients_; }
  void clientGone();
  void willSleep() { automaticAll(); }

  void setIdleExit(double seconds) { idleExit_ = seconds; }
  const QSet<qint64>& forced() const { return forced_; }
  bool heatTripped() const { return heatTripped_; }
  bool sensorsUnavailable() const { return sensorsUnavailable_; }
  std::optional<double> lastHeartbeat() const { return lastHeartbeat_; }

 private:
  void releaseTestKey();

  SmcTransport& smc_;
  Now now_;
  int clients_ = 0;
  QSet<qint64> forced_;
  std::optional<double> lastHeartbeat_;
  double noClientSince_;
  bool heatTripped_ = false;
  bool sensorsUnavailable_ = false;
  bool testKeySet_ = false;
  double idleExit_ = kIdleExit;
};
