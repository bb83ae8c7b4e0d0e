/*
 * Reads a screen's backlight level as a fraction from 0 to 1 out of a sysfs folder. The first
 * brightness() call picks a device under the root and keeps it; later calls only read that
 * device's files again.
 */
#include "platform/Backlight.h"

#include "platform/Files.h"

#include <QDir>

namespace {
std::optional<qint64> number(const QString& path) {
  auto bytes = readRegularFile(path, 64);
  if (!bytes) return std::nullopt;
  bool ok = false;
  const qint64 v = bytes->trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}
}  // namespace

SysfsBacklight::SysfsBacklight(QString root) : root_(std::move(root)) {}

std::optional<double> SysfsBacklight::brightness() {
  if (!chosen_) {
    // Set before the search, so it is not repeated even when no device turns up.
    chosen_ = true;
    const QStringList names =
        QDir(root_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    int best = 99;
    for (const QString& name : names) {
      const QString dir = root_ + QLatin1Char('/') + name;
      auto type = readRegularFile(dir + QStringLiteral("/type"), 64);
      const QByteArray t = type ? type->trimmed() : QByteArray();
      const int rank = t == "firmware" ? 0 : t == "platform" ? 1 : t == "raw" ? 2 : 3;
      // Strictly lower, so among equals the first by name stays; a firmware device (0) displaces a
      // raw one (2).
      if (rank < best) {
        best = rank;
        device_ = dir;
      }
    }
  }
  if (device_.isEmpty()) return std::nullopt;
  auto now = number(device_ + QStringLiteral("/actual_brightness"));
  if (!now) now = number(device_ + QStringLiteral("/brightness"));
  const auto max = number(device_ + QStringLiteral("/max_brightness"));
  if (!now || !max || *max <= 0 || *now < 0) return std::nullopt;
  // A level of 300 with a maximum of 1200 gives 0.25.
  return std::min(1.0, double(*now) / double(*max));
}
