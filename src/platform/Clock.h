#pragma once
#include <QDateTime>

// The one source of "now" and uptime. Tests install a fake with Clock::setInstance.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const;  // wall clock
  virtual double uptime() const;  // seconds since an arbitrary fixed origin, monotonic

  static Clock& instance();
  // Installs a replacement (not owned); nullptr restores the system clock.
  static void setInstance(Clock* clock);
};
