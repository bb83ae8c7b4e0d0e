#pragma once
#include <QDBusConnection>
#include <QObject>
#include <memory>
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

class DBusProperties;

// UPower's display device over D-Bus while UPower answers; the kernel's power-supply folder
// otherwise.
class UPowerSource : public PowerSource {
  Q_OBJECT
 public:
  explicit UPowerSource(QDBusConnection bus = QDBusConnection::systemBus(),
                        QString powerSupplyRoot = PowerSupply::defaultRoot(), QObject* parent = nullptr);
  std::optional<PowerSupply::BatteryReading> read() override;
  bool usingUPower() const;

 private:
  DBusProperties* manager_ = nullptr;
  DBusProperties* display_ = nullptr;
  QString root_;
};
