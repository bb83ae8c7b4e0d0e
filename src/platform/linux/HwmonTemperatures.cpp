/*
 * Collects temperatures in degrees Celsius from two directory trees, hwmon chips and thermal
 * zones. read() walks the chips first and remembers their names, then adds the zones whose type is
 * not among those names, so the two passes have to stay in this order. present() answers from file
 * names alone whether there is a sensor to read. Nothing is cached between calls, so each one
 * lists the directories again.
 */
#include "platform/Files.h"
#include "platform/Temperatures.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {
// A file that cannot be read and one holding only whitespace both give an empty string, which
// callers take as absent.
QString text(const QString& path) {
  auto bytes = readRegularFile(path, 4096);
  return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}

// Millidegrees as the kernel writes them.
std::optional<double> milli(const QString& path) {
  auto bytes = readRegularFile(path, 64);
  if (!bytes) return std::nullopt;
  bool ok = false;
  const qint64 v = bytes->trimmed().toLongLong(&ok);
  // Text that is no whole number gives no value, rather than passing for 0 degrees; 45500 becomes
  // 45.5.
  if (!ok) return std::nullopt;
  return double(v) / 1000.0;
}

QStringList entries(const QString& root) {
  return QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// hwmon10 after hwmon9.
bool naturalLess(const QString& a, const QString& b) {
  static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
  const auto ma = digits.match(a), mb = digits.match(b);
  // Numbers are compared only after an equal prefix, as for "hwmon9" and "hwmon10"; other pairs
  // fall back to plain string order.
  if (ma.hasMatch() && mb.hasMatch() && a.left(ma.capturedStart()) == b.left(mb.capturedStart()))
    return ma.captured(1).toLongLong() < mb.captured(1).toLongLong();
  return a < b;
}
}  // namespace

HwmonTemperatures::HwmonTemperatures(QString hwmonRoot, QString thermalRoot)
    : hwmon_(std::move(hwmonRoot)), thermal_(std::move(thermalRoot)) {}

bool HwmonTemperatures::present() const {
  static const QRegularExpression input(QStringLiteral("^temp\\d+_input$"));
  for (const QString& chip : entries(hwmon_))
    for (const QString& f : entries(hwmon_ + QLatin1Char('/') + chip))
      if (input.match(f).hasMatch()) return true;
  for (const QString& z : entries(thermal_))
    if (z.startsWith(QStringLiteral("thermal_zone")) &&
        QFileInfo::exists(thermal_ + QLatin1Char('/') + z + QStringLiteral("/temp")))
      return true;
  return false;
}

QList<TemperatureSensor> HwmonTemperatures::read() const {
  QList<TemperatureSensor> out;
  QSet<QString> chips;
  static const QRegularExpression input(QStringLiteral("^temp(\\d+)_input$"));
  QStringList chipDirs = entries(hwmon_);
  std::sort(chipDirs.begin(), chipDirs.end(), naturalLess);
  for (const QString& chip : chipDirs) {
    const QString dir = hwmon_ + QLatin1Char('/') + chip;
    const QString chipName = text(dir + QStringLiteral("/name"));
    // An empty name may go in as well; it matches no zone, because zones with an empty type are
    // skipped before the lookup.
    chips.insert(chipName);
    QList<int> indexes;
    for (const QString& f : entries(dir))
      if (auto m = input.match(f); m.hasMatch()) indexes << m.captured(1).toInt();
    // Sorted as numbers, so temp2 comes before temp10, which the name order of entries() would
    // reverse.
    std::sort(indexes.begin(), indexes.end());
    for (int i : indexes) {
      const QString base = dir + QStringLiteral("/temp") + QString::number(i);
      const auto value = milli(base + QStringLiteral("_input"));
      // A sensor that gives no reading now is left out, while the chip's others are still listed.
      if (!value) continue;
      QString label = text(base + QStringLiteral("_label"));
      if (label.isEmpty()) label = QStringLiteral("temp") + QString::number(i);
      TemperatureSensor s;
      s.name = chipName.isEmpty() ? label : chipName + QLatin1Char(' ') + label;
      s.celsius = *value;
      // Limits are optional: without a readable file they stay empty and the sensor is kept.
      s.high = milli(base + QStringLiteral("_max"));
      s.critical = milli(base + QStringLiteral("_crit"));
      out << s;
    }
  }
  static const QRegularExpression zone(QStringLiteral("^thermal_zone\\d+$"));
  static const QRegularExpression tripType(QStringLiteral("^trip_point_(\\d+)_type$"));
  QStringList zones = entries(thermal_);
  std::sort(zones.begin(), zones.end(), naturalLess);
  for (const QString& z : zones) {
    if (!zone.match(z).hasMatch()) continue;
    const QString dir = thermal_ + QLatin1Char('/') + z;
    const QString type = text(dir + QStringLiteral("/type"));
    if (type.isEmpty() || chips.contains(type)) continue;  // the same sensor, already read via hwmon
    const auto value = milli(dir + QStringLiteral("/temp"));
    if (!value) continue;
    TemperatureSensor s;
    s.name = type;
    s.celsius = *value;
    for (const QString& f : entries(dir)) {
      const auto m = tripType.match(f);
      if (!m.hasMatch()) continue;
      const QString kind = text(dir + QLatin1Char('/') + f);
      // The captured number pairs the files: trip_point_2_type goes with trip_point_2_temp.
      const auto at = milli(dir + QStringLiteral("/trip_point_") + m.captured(1) + QStringLiteral("_temp"));
      // A trip point at or below zero is dropped, since it would win the minimum below and put
      // ordinary readings over the limit.
      if (!at || *at <= 0) continue;
      // The lowest trip point of a kind wins: passive at 80 and hot at 95 give a high of 80. Other
      // kinds set no limit.
      if (kind == QStringLiteral("critical"))
        s.critical = s.critical ? std::min(*s.critical, *at) : *at;
      else if (kind == QStringLiteral("hot") || kind == QStringLiteral("passive"))
        s.high = s.high ? std::min(*s.high, *at) : *at;
    }
    out << s;
  }
  return out;
}
