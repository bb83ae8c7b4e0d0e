/*
 * Reads the USB devices that the kernel lists in sysfs, one directory entry at a time, taking a
 * few small text attributes from each. A root that does not exist gives an empty list, while one
 * that is not a directory or cannot be read gives nullopt, so a caller can tell no devices from no
 * answer.
 */
#include "platform/Files.h"
#include "platform/UsbDevices.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace UsbDevices {
namespace {
QString attribute(const QString& dir, const char* name) {
  auto bytes = readRegularFile(dir + QLatin1Char('/') + QLatin1String(name), 4096);
  return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
}
}  // namespace

QString defaultRoot() {
  return QStringLiteral("/sys/bus/usb/devices");
}

std::optional<QList<UsbDevice>> read(const QString& root) {
  const QFileInfo info(root);
  if (!info.exists()) return QList<UsbDevice>{};
  if (!info.isDir()) return std::nullopt;
  QDir dir(root);
  if (!dir.isReadable()) return std::nullopt;
  // A device is "B-P[.P…]"; interfaces carry ":C.I", root hubs are "usbN".
  static const QRegularExpression device(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
  QList<UsbDevice> out;
  const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  for (const QString& name : names) {
    if (!device.match(name).hasMatch()) continue;
    const QString path = root + QLatin1Char('/') + name;
    UsbDevice d;
    d.location = name;
    d.product = attribute(path, "product");
    d.manufacturer = attribute(path, "manufacturer");
    bool ok = false;
    // The text is parsed as hexadecimal, so "ef" becomes 239; a missing attribute fails to parse
    // and ends up as 0.
    d.deviceClass = attribute(path, "bDeviceClass").toInt(&ok, 16);
    if (!ok) d.deviceClass = 0;
    out << d;
  }
  return out;
}
}  // namespace UsbDevices
