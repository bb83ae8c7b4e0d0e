#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "model/ThermalReading.h"
#include "platform/Temperatures.h"

// How hot the machine runs as a whole, from the limits its sensors declare.
enum class ThermalState { nominal, fair, serious, critical };

namespace Thermals {
constexpr double kMin = 5;
constexpr double kMax = 125;

struct GroupedSensor {
  QString name;
  QString value;
  QString details;
  double hottest = 0;
  bool operator==(const GroupedSensor&) const = default;
};

// The readings within 5-125 °C, in order.
QList<ThermalReading> inRange(const QList<TemperatureSensor>& sensors);
// A processor die sensor: "die" anywhere, a few named prefixes, and the CPU labels Linux drivers use
// ("Package id", "Core ", "Tctl", "Tdie", "Tccd").
bool isDie(const QString& name);
// The die readings of `readings`, in order.
QList<ThermalReading> dies(const QList<ThermalReading>& readings);
// The hottest in-range reading, the first on a tie.
std::optional<ThermalReading> hottest(const QList<ThermalReading>& readings);
// Other sensors one line each, the die sensors as one "Chip" range line; hottest first.
QList<GroupedSensor> grouped(const QList<ThermalReading>& readings);
// critical at or above a sensor's critical limit, serious at or above its high limit, fair within
// 5 °C below a high limit, nominal otherwise (also with no limits at all).
ThermalState state(const QList<TemperatureSensor>& sensors);

// What a temperature reading means for controlled fans: a sensor at 95 °C or more is overheat; every
// sensor below 85 °C re-arms; anything between, or no reading, changes nothing.
enum class Overheat { hot, cool, unchanged };
Overheat overheat(const QList<ThermalReading>& readings);

// The built-in checks of the rules above; the first failure, or nothing.
std::optional<QString> selfTestFailure();
}  // namespace Thermals
