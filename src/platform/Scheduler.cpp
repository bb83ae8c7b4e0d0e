#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <map>
#include <vector>

namespace {
// Repeats of a second or more with the same interval share one timer, so the application wakes
// once a second however many readers follow the tick; they run in the order they were added.
class TimerScheduler final : public Scheduler {
 public:
  Handle repeat(double seconds, QObject* context, std::function<void()> fn) override {
    const int ms = int(seconds * 1000.0 + 0.5);
    if (ms < kSharedFrom) return make(seconds, context, std::move(fn), false);
    const Handle h = ++next_;
    Shared& group = shared_[ms];
    group.entries.push_back({h, context, context != nullptr, std::move(fn)});
    sharedIntervals_.insert(h, ms);
    if (!group.timer) {
      group.timer = new QTimer(QCoreApplication::instance());
      group.timer->setTimerType(Qt::PreciseTimer);
      group.timer->setInterval(ms);
      QObject::connect(group.timer, &QTimer::timeout, group.timer, [this, ms] { runShared(ms); });
    }
    if (!group.timer->isActive()) group.timer->start();
    return h;
  }
  Handle after(double seconds, QObject* context, std::function<void()> fn) override {
    return make(seconds, context, std::move(fn), true);
  }
  void cancel(Handle handle) override {
    if (auto shared = sharedIntervals_.find(handle); shared != sharedIntervals_.end()) {
      Shared& group = shared_[shared.value()];
      sharedIntervals_.erase(shared);
      std::erase_if(group.entries, [handle](const Entry& e) { return e.handle == handle; });
      if (group.entries.empty() && group.timer) group.timer->stop();
      return;
    }
    auto it = timers_.find(handle);
    if (it == timers_.end()) return;
    if (it.value()) it.value()->deleteLater();
    timers_.erase(it);
  }

 private:
  static constexpr int kSharedFrom = 1000;
  struct Entry {
    Handle handle;
    QPointer<QObject> context;
    bool hadContext;
    std::function<void()> fn;
  };
  struct Shared {
    QPointer<QTimer> timer;  // lives as long as the application object
    std::vector<Entry> entries;
  };

  void runShared(int ms) {
    // Callbacks may add or cancel entries: run over the handles as they were.
    std::vector<Handle> due;
    for (const Entry& e : shared_[ms].entries) due.push_back(e.handle);
    for (Handle h : due) {
      std::vector<Entry>& entries = shared_[ms].entries;
      auto it = std::find_if(entries.begin(), entries.end(), [h](const Entry& e) { return e.handle == h; });
      if (it == entries.end()) continue;
      if (it->hadContext && !it->context) {
        cancel(h);
        continue;
      }
      const std::function<void()> fn = it->fn;
      fn();
    }
    Shared& group = shared_[ms];
    if (group.entries.empty() && group.timer) group.timer->stop();
  }

  Handle make(double seconds, QObject* context, std::function<void()> fn, bool once) {
    Handle h = ++next_;
    // The timer is a child of the context, so it dies with it.
    auto* t = new QTimer(context);
    t->setTimerType(Qt::PreciseTimer);
    t->setSingleShot(once);
    t->setInterval(int(seconds * 1000.0 + 0.5));
    QObject::connect(t, &QTimer::timeout, t, [this, h, once, fn = std::move(fn)] {
      if (once) cancel(h);
      fn();
    });
    timers_.insert(h, t);
    t->start();
    return h;
  }
  Handle next_ = 0;
  QHash<Handle, QPointer<QTimer>> timers_;
  std::map<int, Shared> shared_;
  QHash<Handle, int> sharedIntervals_;
};

Scheduler* g_override = nullptr;
}  // namespace

Scheduler& Scheduler::instance() {
  static TimerScheduler system;
  return g_override ? *g_override : system;
}

void Scheduler::setInstance(Scheduler* scheduler) {
  g_override = scheduler;
}
