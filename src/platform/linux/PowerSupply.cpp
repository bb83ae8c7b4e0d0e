/*
 * Builds one battery reading from the kernel's power supply folders. The entries are walked in
 * name order and sorted into adapters and batteries, and the adapter state is joined to the
 * battery after the loop. A missing or unparsable attribute counts as absent rather than as an
 * error.
 */
#include "platform/PowerSupply.h"

#include "platform/Files.h"

#include <QDir>

namespace PowerSupply {
namespace {
// Attribute files are tiny; anything larger or not a regular file is ignored.
std::optional<QString> attribute(const QString& dir, const char* name) {
  auto bytes = readRegularFile(dir + '/' + QLatin1String(name), 64 * 1024);
  if (!bytes) return std::nullopt;
  return QString::fromUtf8(*bytes).trimmed();
}

std::optional<qint64> number(const QString& dir, const char* name) {
  auto text = attribute(dir, name);
  if (!text) return std::nullopt;
  bool ok = false;
  const qint64 v = text->toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool isAdapterType(const QString& type) {
  return type == "Mains" || type.startsWith("USB") || type == "Wireless" || type == "BrickID";
}
}  // namespace

QString defaultRoot() {
  return "/sys/class/power_supply";
}

std::optional<BatteryReading> internalBattery(const QString& root) {
  const QDir folder(root);
  if (!folder.exists()) return std::nullopt;
  const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  std::optional<BatteryReading> battery;
  QString batteryStatus;
  bool sawAdapter = false;
  bool adapterOnline = false;
  for (const QString& name : names) {
    const QString dir = root + '/' + name;
    const QString type = attribute(dir, "type").value_or(QString());
    // This scope marks the supply of a peripheral, such as a wireless mouse. It is skipped before
    // the adapter test, so it counts neither as battery nor as adapter.
    if (attribute(dir, "scope").value_or(QString()) == "Device") continue;
    if (isAdapterType(type)) {
      sawAdapter = true;
      if (number(dir, "online").value_or(0) == 1) adapterOnline = true;
      continue;
    }
    // The first battery by name wins, BAT0 before BAT1. The loop still goes on, since adapters may
    // sort after it.
    if (type != "Battery" || battery) continue;
    // Only an explicit 0 excludes the battery; without the file it is taken as present.
    if (auto present = number(dir, "present"); present && *present == 0) continue;
    BatteryReading r;
    // The kernel's own percentage first; else the energy or charge counters as a pair.
    if (auto capacity = number(dir, "capacity")) {
      r.current = capacity;
      r.maximum = 100;
    } else if (auto now = number(dir, "energy_now"), full = number(dir, "energy_full"); now && full) {
      // Both values come from the same pair, so the unit cancels out: 30000000 of 50000000 is 60
      // percent.
      r.current = now;
      r.maximum = full;
    } else if (auto cnow = number(dir, "charge_now"), cfull = number(dir, "charge_full"); cnow && cfull) {
      r.current = cnow;
      r.maximum = cfull;
    }
    batteryStatus = attribute(dir, "status").value_or(QString());
    r.charging = batteryStatus == "Charging";
    battery = r;
  }
  if (!battery) return std::nullopt;
  // Without any adapter entry, the battery's own status tells whether power comes from outside.
  battery->onAdapter = sawAdapter ? adapterOnline
                                  : (batteryStatus == "Charging" || batteryStatus == "Full" ||
                                     batteryStatus == "Not charging");
  return battery;
}
}  // namespace PowerSupply
