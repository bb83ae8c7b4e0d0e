/*
 * Filters temperature sensors to a plausible range and derives from them the hottest reading,
 * display lines, an overall state and a signal for fan control. isDie() decides which sensors
 * belong to the processor, and grouped() folds those into one line. state() works on raw sensors
 * because it needs their declared limits, while overheat() applies fixed thresholds to readings.
 * All functions are free of stored state; selfTestFailure() checks a few of these rules on fixed
 * samples.
 */
#include "sensors/Thermals.h"

#include "l10n/L10n.h"

#include <algorithm>
#include <cmath>

namespace Thermals {
namespace {
bool valid(double c) {
  // Both ends are included. A NaN fails both comparisons and so counts as out of range.
  return c >= kMin && c <= kMax;
}
QString oneDecimal(double c) {
  return QString::number(c, 'f', 1);  // a point in every language
}
}  // namespace

QList<ThermalReading> inRange(const QList<TemperatureSensor>& sensors) {
  QList<ThermalReading> out;
  for (const TemperatureSensor& s : sensors)
    if (valid(s.celsius)) out << ThermalReading{s.name, s.celsius};
  return out;
}

bool isDie(const QString& name) {
  // This also catches the Linux label "Tdie", which is why it is absent from the labels below.
  if (name.contains(QStringLiteral("die"), Qt::CaseInsensitive)) return true;
  static const QStringList prefixes = {QStringLiteral("PMU tdie"), QStringLiteral("SOC MTR"),
                                       QStringLiteral("pACC MTR"), QStringLiteral("eACC MTR")};
  for (const QString& p : prefixes)
    if (name.startsWith(p)) return true;
  // Linux CPU drivers label the chip's sensors after the chip name ("coretemp Core 0").
  static const QStringList labels = {QStringLiteral("Package id"), QStringLiteral("Core "),
                                     QStringLiteral("Tctl"), QStringLiteral("Tccd")};
  // Takes all that follows the first space: "coretemp Core 0" gives "Core 0". The full name is
  // tested as well, for sensors that carry no chip name in front.
  const QString label = name.section(QLatin1Char(' '), 1);
  for (const QString& l : labels)
    if (label.startsWith(l) || name.startsWith(l)) return true;
  return false;
}

QList<ThermalReading> dies(const QList<ThermalReading>& readings) {
  QList<ThermalReading> out;
  for (const ThermalReading& r : readings)
    if (isDie(r.name)) out << r;
  return out;
}

std::optional<ThermalReading> hottest(const QList<ThermalReading>& readings) {
  std::optional<ThermalReading> best;
  // The range is checked again because the list may not have come from inRange().
  for (const ThermalReading& r : readings)
    if (valid(r.celsius) && (!best || r.celsius > best->celsius)) best = r;
  return best;
}

QList<GroupedSensor> grouped(const QList<ThermalReading>& readings) {
  QList<GroupedSensor> lines;
  QList<ThermalReading> die;
  for (const ThermalReading& r : readings) {
    if (isDie(r.name)) {
      die << r;
      continue;
    }
    lines << GroupedSensor{r.name, oneDecimal(r.celsius) + QStringLiteral("°"), r.name, r.celsius};
  }
  if (!die.isEmpty()) {
    // Both ends start from a real reading, so a single die sensor of 46.0 shows as "46–46°".
    double lo = die.first().celsius, hi = lo;
    QStringList details;
    for (const ThermalReading& r : die) {
      lo = std::min(lo, r.celsius);
      hi = std::max(hi, r.celsius);
      details << r.name + QStringLiteral(": ") + oneDecimal(r.celsius) + QStringLiteral("°");
    }
    const QString range = QString::number(std::lround(lo)) + QStringLiteral("–") +
                          QString::number(std::lround(hi)) + QStringLiteral("°");
    // The chip line is ranked by its hottest sensor, not by an average, so one hot core moves the
    // whole line up.
    lines << GroupedSensor{L(QStringLiteral("Chip")), range, details.join(QLatin1Char('\n')), hi};
  }
  // The chip line was appended last, so on equal temperatures the stable sort leaves it after the
  // other sensors.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const GroupedSensor& a, const GroupedSensor& b) { return a.hottest > b.hottest; });
  return lines;
}

ThermalState state(const QList<TemperatureSensor>& sensors) {
  ThermalState worst = ThermalState::nominal;
  for (const TemperatureSensor& s : sensors) {
    const double c = s.celsius;
    if (!valid(c)) continue;
    ThermalState here = ThermalState::nominal;
    // Checked from the highest limit down, since a value past the critical limit is normally past
    // the high one too. With a high limit of 90 and a critical one of 100, 84.9 is nominal, 85
    // fair, 90 serious and 100 critical. A sensor with only a critical limit goes straight from
    // nominal to critical.
    if (s.critical && c >= *s.critical)
      here = ThermalState::critical;
    else if (s.high && c >= *s.high)
      here = ThermalState::serious;
    else if (s.high && c >= *s.high - 5)
      here = ThermalState::fair;
    // Relies on the enumerators being declared from mildest to worst.
    worst = std::max(worst, here);
  }
  return worst;
}

Overheat overheat(const QList<ThermalReading>& readings) {
  if (readings.isEmpty()) return Overheat::unchanged;
  bool allCool = true;
  for (const ThermalReading& r : readings) {
    // One hot sensor settles it, whatever the others read. The gap between 85 and 95 prevents
    // rapid switching: after 96 gives hot, 90 gives unchanged, and only when the last sensor is
    // below 85 does the answer become cool.
    if (r.celsius >= 95) return Overheat::hot;
    if (r.celsius >= 85) allCool = false;
  }
  return allCool ? Overheat::cool : Overheat::unchanged;
}
std::optional<QString> selfTestFailure() {
  const QList<ThermalReading> mixed = {{QStringLiteral("CPU"), 53.2},
                                       {QStringLiteral("SoC"), 68.8},
                                       {QStringLiteral("bad low"), 4.0},
                                       {QStringLiteral("bad high"), 126.0}};
  if (hottest(mixed) != ThermalReading{QStringLiteral("SoC"), 68.8}) return QStringLiteral("hottest of four");
  if (hottest({{QStringLiteral("hot"), 130.0}})) return QStringLiteral("hottest out of range");
  const auto lines = grouped({{QStringLiteral("PMU tdie0"), 46.0},
                              {QStringLiteral("PMU tdie10"), 52.0},
                              {QStringLiteral("GPU"), 49.0}});
  // The size is tested first because the later conditions index both lines. The chip line must
  // lead, as its 52 is above the 49 of the other sensor.
  if (lines.size() != 2 || lines[0].value != QStringLiteral("46–52°") ||
      !lines[0].details.contains(QStringLiteral("PMU tdie10")) || lines[1].name != QStringLiteral("GPU"))
    return QStringLiteral("grouped chip line");
  return std::nullopt;
}
}  // namespace Thermals
