#pragma once
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <map>

// A clock that moves only when told; installed for its lifetime.
class FakeClock : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
  ~FakeClock() override;
  QDateTime now() const override { return now_; }
  double uptime() const override { return uptime_; }
  void advance(double seconds);
  void setNow(const QDateTime& t) { now_ = t; }
  // The machine sleeps: wall time moves on, the awake clock (and every timer on it) does not.
  void sleep(double seconds) { now_ = now_.addMSecs(qint64(seconds * 1000.0)); }

 private:
  QDateTime now_;
  double uptime_ = 1000.0;
};

// A scheduler driven by hand: advance() moves the fake clock (when given) and runs every callback
// that falls due, in time order. Installed for its lifetime.
class FakeScheduler : public Scheduler {
 public:
  explicit FakeScheduler(FakeClock* clock = nullptr);
  ~FakeScheduler() override;
  Handle repeat(double seconds, QObject* context, std::function<void()> fn) override;
  Handle after(double seconds, QObject* context, std::function<void()> fn) override;
  void cancel(Handle handle) override;
  void advance(double seconds);
  double elapsed() const { return time_; }
  int pending() const { return int(entries_.size()); }

 private:
  struct Entry {
    double due;
    double interval;  // 0 for one-shot
    QPointer<QObject> context;
    bool hadContext;
    std::function<void()> fn;
  };
  Handle add(double seconds, QObject* context, std::function<void()> fn, bool repeat);
  FakeClock* clock_;
  double time_ = 0;
  Handle next_ = 0;
  std::map<Handle, Entry> entries_;
};
