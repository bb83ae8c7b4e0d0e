#include "platform/Clock.h"

#include <QElapsedTimer>
#include <atomic>
#include <ctime>

namespace {
std::atomic<Clock*> g_override{nullptr};
}

QDateTime Clock::now() const {
  return QDateTime::currentDateTime();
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
