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
};
