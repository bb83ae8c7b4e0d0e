/*
 * Lets tests run the sync hub without a real keyring, desktop session or data source. The test
 * fills plain fields on the fakes, the hub reads them through the usual interfaces, and the
 * commands it sends back are recorded in lists and counters for the test to check. The secret
 * store is the one built for calls from another thread, so its calls pass through a mutex that a
 * test can hold to imitate a service that hangs. Since answers come back later, tests use the
 * bounded wait, which keeps the event loop running meanwhile.
 */
#pragma once
// Doubles for the hub's outside parts and a bounded wait on a condition.
#include "platform/Presence.h"
#include "platform/SecretStore.h"
#include "sync/SyncSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>

// Spins the event loop until the condition holds or a generous deadline passes.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before the clock, so one that already holds returns at once without
  // running an event, and a timeout is reported only just after a failed test.
  while (!condition()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

// Called off the main thread by the hub; the test reads `items` once the hub has had its answer.
class FakeSecrets : public SecretStore {
 public:
  QHash<QString, QByteArray> items;
  QString saveError;  // non-empty: every save fails with it
  // Counted after the gate is passed, so a call that is being held does not show up here until
  // release().
  std::atomic<int> calls{0};
  // While held, every call waits, as a Secret Service that does not answer; release() lets them go.
  void hold() { gate_.lock(); }
  // Must run on the thread that called hold(), as std::mutex requires, and once for each hold().
  // That thread must not call load, save or remove in between, or it would wait on itself.
  void release() { gate_.unlock(); }
  Loaded load(const QString& service, const QString& account) override {
    const std::lock_guard wait(gate_);
    ++calls;
    const QString key = service + u'/' + account;
    // Asking contains() keeps a stored empty value apart from a missing one: the first comes back
    // as an empty array, the second as nullopt.
    return {items.contains(key) ? std::optional(items.value(key)) : std::nullopt, {}};
  }
  QString save(const QString& service, const QString& account, const QString&,
               const QByteArray& value) override {
    const std::lock_guard wait(gate_);
    ++calls;
    // A failing save is still counted but leaves the items untouched. An empty string is the
    // answer for success.
    if (!saveError.isEmpty()) return saveError;
    items.insert(service + u'/' + account, value);
    return {};
  }
  void remove(const QString& service, const QString& account) override {
    const std::lock_guard wait(gate_);
    ++calls;
    items.remove(service + u'/' + account);
  }

 private:
  std::mutex gate_;
};

class FakePresence : public Presence {
 public:
  bool locked = false;
  // Starts as a user who is active right now; nullopt stands for a desktop that gives no idle
  // time.
  std::optional<double> idle = 0;
  bool screenLocked() const override { return locked; }
  std::optional<double> idleSeconds() const override { return idle; }
};

class FakeSource : public SyncSource {
 public:
  QList<ItemState> states_;
  QList<WatchItem> items_;
  QList<LimitWindow> limits_;
  QList<AgentAsk> asks_;
  std::optional<BatteryState> battery_;
  QList<double> temps_;
  QList<int> fans_;
  std::optional<Ticks> ticks_;
  std::optional<double> memory_;
  QString host_ = QStringLiteral("desk");
  QHash<AgentKind, WatchItem> agentItems_;
  QList<QPair<QString, AskReply>> replies_;
  QList<int> timers_;
  int stops_ = 0;
  QStringList tracked_;

  QList<ItemState> states() const override { return states_; }
  QList<WatchItem> items() const override { return items_; }
  QList<LimitWindow> limits() const override { return limits_; }
  QList<AgentAsk> asks() const override { return asks_; }
  std::optional<BatteryState> battery() const override { return battery_; }
  QList<double> temperatures() const override { return temps_; }
  QList<int> fanSpeeds() const override { return fans_; }
  std::optional<Ticks> cpuTicks() const override { return ticks_; }
  std::optional<double> memory() const override { return memory_; }
  int thermalState() const override { return 0; }
  QString hostName() const override { return host_; }
  std::optional<WatchItem> agentItem(AgentKind kind, const QList<WatchItem>&) const override {
    // Answers from the scripted table alone and ignores the list passed in, so a test sets an
    // agent's item separately from items_.
    if (agentItems_.contains(kind)) return agentItems_.value(kind);
    return std::nullopt;
  }
  void reply(const AgentAsk& ask, const AskReply& reply) override {
    replies_ << qMakePair(ask.id, reply);
    // An answered ask leaves the list, so the next asks() no longer offers it. The reply is
    // recorded first, even when no ask with that id is waiting.
    asks_.removeIf([&](const AgentAsk& a) { return a.id == ask.id; });
  }
  void startTimer(int minutes) override { timers_ << minutes; }
  void stopTimer() override { ++stops_; }
  void track(const QString& event) override { tracked_ << event; }
};
