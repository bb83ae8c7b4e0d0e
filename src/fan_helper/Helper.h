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

  // Takes over the fans that `stateFile` says an earlier run forced and that are still manual, and
  // returns them to automatic; a manual fan not listed there belongs to another fan controller and
  // is left alone (with a log line). The file lists the forced fans' identities, one a line, and is
  // rewritten whenever that set changes; an empty path keeps no file.
  Helper(SmcTransport& smc, Now now, QString stateFile = {});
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
  // The indices the forced fans have now.
  QSet<qint64> forced();
  bool heatTripped() const { return heatTripped_; }
  bool sensorsUnavailable() const { return sensorsUnavailable_; }
  std::optional<double> lastHeartbeat() const { return lastHeartbeat_; }

 private:
  void releaseTestKey();
  // The fan's index in a fresh listing; nothing once its device has gone.
  std::optional<int> indexOf(const QString& identity);
  bool release(const QString& identity);
  void remember(const QString& identity, bool forced);
  void saveState();

  SmcTransport& smc_;
  Now now_;
  int clients_ = 0;
  QSet<QString> forced_;  // fan identities, which survive renumbering
  std::optional<double> lastHeartbeat_;
  double noClientSince_;
  bool heatTripped_ = false;
  bool sensorsUnavailable_ = false;
  bool testKeySet_ = false;
  double idleExit_ = kIdleExit;
  QString stateFile_;
};
