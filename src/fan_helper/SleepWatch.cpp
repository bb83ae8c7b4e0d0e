/*
 * Ties sd-bus to the Qt event loop. start() subscribes to the sleep signal, takes the inhibitor
 * and hands the bus descriptor to a notifier; process() then dispatches messages, and onSignal()
 * runs inside it. The inhibitor descriptor is the shared state: -1 means none is held.
 */
#include "fan_helper/SleepWatch.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QTimer>

namespace {
constexpr char kLogin[] = "org.freedesktop.login1";
constexpr char kPath[] = "/org/freedesktop/login1";
constexpr char kManager[] = "org.freedesktop.login1.Manager";
}  // namespace

SleepWatch::SleepWatch(std::function<void()> beforeSleep, QObject* parent)
    : QObject(parent), beforeSleep_(std::move(beforeSleep)) {}

SleepWatch::~SleepWatch() {
  delete notifier_;
  if (inhibitor_ >= 0) ::close(inhibitor_);
  sd_bus_slot_unref(slot_);
  sd_bus_flush_close_unref(bus_);
}

bool SleepWatch::start() {
  if (sd_bus_open_system(&bus_) < 0) return false;
  sd_bus_set_method_call_timeout(bus_, 5 * 1000 * 1000);
  // Subscribed before the inhibitor is taken, so a sleep announced in between is queued rather
  // than missed.
  if (sd_bus_match_signal(bus_, &slot_, kLogin, kPath, kManager, "PrepareForSleep", &SleepWatch::onSignal,
                          this) < 0)
    return false;
  if (!inhibit()) return false;
  const int fd = sd_bus_get_fd(bus_);
  if (fd < 0) return false;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SleepWatch::process);
  // Messages that arrived during the calls above wait in the bus's queue.
  QTimer::singleShot(0, this, &SleepWatch::process);
  return true;
}

bool SleepWatch::inhibit() {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int fd = -1;
  const int r =
      sd_bus_call_method(bus_, kLogin, kPath, kManager, "Inhibit", &error, &reply, "ssss", "sleep",
                         "Quillmaren fan helper", "Fans go back to automatic control before sleep", "delay");
  // The reply owns its descriptor and closes it on unref, so a duplicate is kept.
  if (r >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0) inhibitor_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return inhibitor_ >= 0;
}

void SleepWatch::process() {
  // Drains the queue, since messages already read no longer make the socket readable.
  while (bus_ && sd_bus_process(bus_, nullptr) > 0) {
  }
}

int SleepWatch::onSignal(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* w = static_cast<SleepWatch*>(self);
  int sleeping = 0;
  if (sd_bus_message_read(m, "b", &sleeping) < 0) return 0;
  if (sleeping) {
    // Must finish before the close, which lets sleep proceed.
    w->beforeSleep_();
    if (w->inhibitor_ >= 0) ::close(w->inhibitor_);
    w->inhibitor_ = -1;
  } else if (w->inhibitor_ < 0) {
    // Deferred because inhibit() blocks on the bus now being dispatched.
    QTimer::singleShot(0, w, [w] { w->inhibit(); });
  }
  return 0;
}
