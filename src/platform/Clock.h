#pragma once
#include <QDateTime>

// The one source of "now" and uptime. Tests install a fake with Clock::setInstance.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const;  // wall clock
  virtual double uptime() const;  // seconds since an arbitrary fixed origin, monotonic

  static Clock& instance();

  // While one lives on a thread, the system clock answers that thread with the time it was made:
  // the modules of one tick then agree on "now", and the time zone is looked up once per tick
  // instead of once per module. A replacement clock answers as it will.
  class Pin {
   public:
    Pin();
    ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

   private:
    bool outer_ = false;
  };
  // Installs a replacement (not owned); nullptr restores the system clock.
  static void setInstance(Clock* clock);

  // With TZ unset, glibc looks at /etc/localtime (a stat) on every local-time conversion, several
  // times a tick. TZ set to ":/etc/localtime" names the same zone and has it read once. Call before
  // other threads start; a TZ set by someone else is left alone. From then on the outermost Pin of
  // this thread looks at the file once a minute (by this clock's uptime) and has a replaced zone read
  // again. `file` is for tests.
  static void readSystemZoneOnce(const QByteArray& file = QByteArrayLiteral("/etc/localtime"));
};
