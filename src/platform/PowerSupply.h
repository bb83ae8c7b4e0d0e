#pragma once
#include <QString>
#include <optional>

// The machine's own battery and power adapters, as the kernel publishes them under
// /sys/class/power_supply. The root is an argument so that tests feed a fake tree.
namespace PowerSupply {
QString defaultRoot();

struct BatteryReading {
  std::optional<qint64> current;  // charge now, in the unit of `maximum`
  std::optional<qint64> maximum;  // full charge
  bool charging = false;
  bool onAdapter = false;  // running on mains (or USB) power
};

// The first system battery by name (peripheral batteries, whose scope is "Device", are skipped);
// nothing when there is none or the folder cannot be read.
std::optional<BatteryReading> internalBattery(const QString& root = defaultRoot());
}  // namespace PowerSupply
