#pragma once
#include <QString>
#include <optional>

// The machine's own battery.
struct BatteryState {
  int percent = 0;  // 0-100, rounded down
  bool charging = false;
  bool plugged = false;  // running on the power adapter

  bool operator==(const BatteryState&) const = default;

  // Nothing on a machine without a battery or when the power-supply information cannot be read.
  static std::optional<BatteryState> read();
  static std::optional<BatteryState> read(const QString& powerSupplyRoot);
  // From the raw counters: an absent current counts as 0, an absent maximum as 100, a maximum
  // below 1 as 1.
  static BatteryState fromCounters(std::optional<qint64> current, std::optional<qint64> maximum,
                                   bool charging, bool plugged);

  // Symbol name picturing the level, with the bolt while plugged in.
  QString symbol() const;
};
