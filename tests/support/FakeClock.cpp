/*
 * Runs timers on simulated time: entries wait in a map keyed by handle, and advancing the
 * scheduler jumps from one due time to the next, moving the linked clock along before each
 * callback. Without a clock, only the scheduler's own time moves. Both constructors install the
 * object as the current instance and both destructors clear it.
 */
#include "support/FakeClock.h"

FakeClock::FakeClock(QDateTime start) : now_(std::move(start)) {
  Clock::setInstance(this);
}
FakeClock::~FakeClock() {
  Clock::setInstance(nullptr);
}
void FakeClock::advance(double seconds) {
  now_ = now_.addMSecs(qint64(seconds * 1000.0));
  uptime_ += seconds;
}

FakeScheduler::FakeScheduler(FakeClock* clock) : clock_(clock) {
  Scheduler::setInstance(this);
}
FakeScheduler::~FakeScheduler() {
  Scheduler::setInstance(nullptr);
}

Scheduler::Handle FakeScheduler::add(double seconds, QObject* context, std::function<void()> fn,
                                     bool repeat) {
  Handle h = ++next_;
  // A null QPointer can mean no context or a destroyed one; the stored flag tells them apart, so
  // only the latter drops the entry.
  entries_[h] = Entry{time_ + seconds, repeat ? seconds : 0.0, context, context != nullptr, std::move(fn)};
  return h;
}
Scheduler::Handle FakeScheduler::repeat(double seconds, QObject* context, std::function<void()> fn) {
  return add(seconds, context, std::move(fn), true);
}
Scheduler::Handle FakeScheduler::after(double seconds, QObject* context, std::function<void()> fn) {
  return add(seconds, context, std::move(fn), false);
}
void FakeScheduler::cancel(Handle handle) {
  entries_.erase(handle);
}

void FakeScheduler::advance(double seconds) {
  const double end = time_ + seconds;
  for (;;) {
    // The earliest due entry (ties by creation order).
    auto best = entries_.end();
    // The tolerance absorbs rounding: a 0.1 s repeat reaches 0.30000000000000004 on its third run,
    // which advance(0.3) must still include.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->second.due <= end + 1e-9 &&
          (best == entries_.end() || it->second.due < best->second.due - 1e-12))
        best = it;
    if (best == entries_.end()) break;
    const double step = best->second.due - time_;
    if (step > 0) {
      if (clock_) clock_->advance(step);
      time_ = best->second.due;
    }
    Handle h = best->first;
    Entry& e = best->second;
    if (e.hadContext && !e.context) {
      entries_.erase(best);
      continue;
    }
    // Copied, and rescheduled or erased before the call, because the callback may cancel its own
    // handle or add timers.
    auto fn = e.fn;
    if (e.interval > 0)
      e.due += e.interval;
    else
      entries_.erase(best);
    fn();
    Q_UNUSED(h);
  }
  if (end > time_) {
    if (clock_) clock_->advance(end - time_);
    time_ = end;
  }
}
