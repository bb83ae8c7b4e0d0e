/*
 * Reads the battery state from UPower's display device and its manager object, and falls back to
 * the power-supply folder until both have loaded. Changes in either object are passed on as this
 * source's own signal, and read() then builds a reading from the values held. Each read in the
 * fallback state also asks for the two objects again, so the source moves to UPower once it
 * answers.
 */
#include "platform/linux/UPowerSource.h"

#include "platform/linux/DBusProperties.h"

#include <cmath>

namespace {
const QString kService = QStringLiteral("org.freedesktop.UPower");
// UPower device kinds and states.
constexpr uint kTypeBattery = 2;
constexpr uint kStateCharging = 1;
constexpr uint kStateFull = 4;
constexpr uint kStatePendingCharge = 5;
}  // namespace

UPowerSource::UPowerSource(QDBusConnection bus, QString powerSupplyRoot, QObject* parent)
    : PowerSource(parent), root_(std::move(powerSupplyRoot)) {
  manager_ = new DBusProperties(bus, kService, QStringLiteral("/org/freedesktop/UPower"), kService, this);
  display_ =
      new DBusProperties(bus, kService, QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
                         QStringLiteral("org.freedesktop.UPower.Device"), this);
  for (DBusProperties* p : {manager_, display_}) {
    connect(p, &DBusProperties::changed, this, &PowerSource::changed);
    // Connected first, so a change reported during this first load is passed on as well.
    p->loadNow();
  }
}

bool UPowerSource::usingUPower() const {
  return manager_->isLoaded() && display_->isLoaded();
}

std::optional<PowerSupply::BatteryReading> UPowerSource::read() {
  if (!usingUPower()) {
    // UPower may start later: ask again without waiting, and read the kernel's folder meanwhile.
    manager_->load();
    display_->load();
    return PowerSupply::internalBattery(root_);
  }
  const QVariantMap& d = display_->values();
  // A display device that is no battery, or an absent one, means that there is nothing to report.
  if (d.value(QStringLiteral("Type")).toUInt() != kTypeBattery ||
      !d.value(QStringLiteral("IsPresent")).toBool())
    return std::nullopt;
  PowerSupply::BatteryReading r;
  const double pct = d.value(QStringLiteral("Percentage")).toDouble();
  // Rounded down, so 57.9 gives 57. NaN or infinity becomes 0, because converting those to an
  // integer is undefined.
  r.current = std::isfinite(pct) ? qint64(std::floor(pct)) : 0;
  r.maximum = 100;
  const uint state = d.value(QStringLiteral("State")).toUInt();
  r.charging = state == kStateCharging;
  const QVariant onBattery = manager_->value(QStringLiteral("OnBattery"));
  // The manager's OnBattery decides when it is there. Otherwise the state does: charging, full and
  // pending charge count as plugged in.
  r.onAdapter = onBattery.isValid()
                    ? !onBattery.toBool()
                    : (state == kStateCharging || state == kStateFull || state == kStatePendingCharge);
  return r;
}
