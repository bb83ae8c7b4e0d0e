#include "platform/Clock.h"

#include <sys/stat.h>
#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>

namespace {
std::atomic<Clock*> g_override{nullptr};
thread_local std::optional<QDateTime> t_pinned;

constexpr double kZoneCheckSeconds = 60;

// What glibc itself compares to tell a replaced zone file.
struct ZoneFile {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  time_t mtime = 0;
  bool operator==(const ZoneFile&) const = default;
};

ZoneFile zoneFile(const QByteArray& path) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_mtime};
}

struct ZoneFollow {
  std::thread::id thread;
  QByteArray file;
  QByteArray tz;  // the value set
  ZoneFile seen;
  double checkedAt = 0;
};
std::optional<ZoneFollow> g_zone;  // touched by the thread that set it only

// Reads the zone again when its file was replaced; stops following once TZ is no longer ours.
void followSystemZone() {
  if (!g_zone || g_zone->thread != std::this_thread::get_id()) return;
  const char* tz = std::getenv("TZ");
  if (!tz || g_zone->tz != tz) return g_zone.reset();
  const double now = Clock::instance().uptime();
  if (std::abs(now - g_zone->checkedAt) < kZoneCheckSeconds) return;
  g_zone->checkedAt = now;
  const ZoneFile seen = zoneFile(g_zone->file);
  if (seen == g_zone->seen) return;
  g_zone->seen = seen;
  // glibc reads the zone again only when TZ names another file: the detour names the same file by
  // another path. Values are replaced in place, so a thread reading TZ meanwhile sees one or the other.
  ::setenv("TZ", QByteArray(":/." + g_zone->file).constData(), 1);
  ::tzset();
  ::setenv("TZ", g_zone->tz.constData(), 1);
  ::tzset();
}
}  // namespace

QDateTime Clock::now() const {
  if (t_pinned) return *t_pinned;
  return QDateTime::currentDateTime();
}

Clock::Pin::Pin() : outer_(!t_pinned) {
  if (!outer_) return;
  followSystemZone();
  t_pinned = QDateTime::currentDateTime();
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

void Clock::readSystemZoneOnce(const QByteArray& file) {
  if (std::getenv("TZ")) return;
  const QByteArray tz = QByteArray(":") + file;
  ::setenv("TZ", tz.constData(), 1);
  ::tzset();
  g_zone = ZoneFollow{std::this_thread::get_id(), file, tz, zoneFile(file), instance().uptime()};
}
