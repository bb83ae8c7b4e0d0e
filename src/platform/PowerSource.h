#pragma once
#include <QObject>
#include <optional>

#include "platform/PowerSupply.h"

// The machine's own battery, with a signal for every change the system reports (in place of a
// power-source notification). Main thread.
class PowerSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Nothing on a machine without a battery or when nothing can be read.
  virtual std::optional<PowerSupply::BatteryReading> read() = 0;

 Q_SIGNALS:
  void changed();
};
