#include "model/BatteryState.h"

#include "platform/PowerSupply.h"

#include <algorithm>

BatteryState BatteryState::fromCounters(std::optional<qint64> current, std::optional<qint64> maximum,
                                        bool charging, bool plugged) {
  // Bounded so that the arithmetic cannot overflow on a garbled counter.
  constexpr qint64 kLimit = qint64(1) << 40;
  const qint64 now = std::clamp<qint64>(current.value_or(0), 0, kLimit);
  const qint64 full = std::clamp<qint64>(maximum.value_or(100), 1, kLimit);
  // Counters from firmware can be off (a full charge below the current one, or zero); the level is
  // a percentage, so it stays within 0-100.
  const qint64 pct = std::clamp<qint64>(now * 100 / full, 0, 100);
  return {int(pct), charging, plugged};
}

std::optional<BatteryState> BatteryState::read() {
  return read(PowerSupply::defaultRoot());
}

std::optional<BatteryState> BatteryState::read(const QString& powerSupplyRoot) {
  const auto r = PowerSupply::internalBattery(powerSupplyRoot);
  if (!r) return std::nullopt;
  return fromCounters(r->current, r->maximum, r->charging, r->onAdapter);
}

QString BatteryState::symbol() const {
  if (plugged) return "battery.100percent.bolt";
  int level = 0;
  for (int step : {100, 75, 50, 25}) {
    if (percent >= step - 12) {
      level = step;
      break;
    }
  }
  return "battery." + QString::number(level) + "percent";
}
