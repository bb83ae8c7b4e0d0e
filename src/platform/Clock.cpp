#include "platform/Clock.h"

#include <QElapsedTimer>
#include <atomic>
#include <ctime>
#include <optional>

namespace {
std::atomic<Clock*> g_override{nullptr};
thread_local std::optional<QDateTime> t_pinned;
}  // namespace

QDateTime Clock::now() const {
  if (t_pinned) return *t_pinned;
  return QDateTime::currentDateTime();
}

Clock::Pin::Pin() : outer_(!t_pinned) {
  if (outer_) t_pinned = QDateTime::currentDateTime();
}

Clock::Pin::~Pin() {
  if (outer_) t_pinned.reset();
}

double Clock::uptime() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

Clock& Clock::instance() {
  static Clock system;
  Clock* c = g_override.load();
  return c ? *c : system;
}

void Clock::setInstance(Clock* clock) {
  g_override.store(clock);
}
