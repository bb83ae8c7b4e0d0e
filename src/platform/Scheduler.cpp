#include "platform/Scheduler.h"

#include <QHash>
#include <QTimer>

namespace {
class TimerScheduler final : public Scheduler {
 public:
  Handle repeat(double seconds, QObject* context, std::function<void()> fn) override {
    return make(seconds, context, std::move(fn), false);
  }
  Handle after(double seconds, QObject* context, std::function<void()> fn) override {
    return make(seconds, context, std::move(fn), true);
  }
  void cancel(Handle handle) override {
    auto it = timers_.find(handle);
    if (it == timers_.end()) return;
    if (it.value()) it.value()->deleteLater();
    timers_.erase(it);
  }

 private:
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
