#pragma once
#include <QDateTime>
#include <QList>
#include <QSet>
#include <optional>

#include "model/CalEvent.h"
#include "settings/ModuleID.h"

struct Toast;

// What the per-module step of the tick reaches in the stores.
class ModuleTickHost {
 public:
  virtual ~ModuleTickHost() = default;
  virtual bool moduleOn(ModuleID module) const = 0;
  // Battery.
  virtual bool hasBattery() const = 0;
  virtual void updateBattery() = 0;
  // Devices.
  virtual void scanDevices() = 0;
  // Calendar.
  virtual bool hasEvents() const = 0;
  virtual void clearEvents() = 0;
  virtual void refreshEvents() = 0;
  virtual QList<CalEvent> visibleEvents() const = 0;
  // Countdown.
  virtual std::optional<QDateTime> timerEnd() const = 0;
  virtual double timerTotal() const = 0;
  virtual void clearTimer() = 0;
  virtual void announce(const Toast& toast, bool notify) = 0;
};

// The per-module work of every tick: battery, devices and calendar on their cadences, meeting
// reminders, and the countdown's end. Main thread.
class ModuleTick {
 public:
  explicit ModuleTick(ModuleTickHost& host) : host_(host) {}
  void run(int ticks, const QDateTime& now);
  const QSet<QString>& remindedEvents() const { return reminded_; }

  // "Lúc " in the current language followed by the start in the locale's short time form.
  static QString reminderSubtitle(const QDateTime& start);

 private:
  ModuleTickHost& host_;
  QSet<QString> reminded_;
};
