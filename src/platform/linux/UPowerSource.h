#pragma once
#include <QDBusConnection>

#include "platform/PowerSource.h"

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
