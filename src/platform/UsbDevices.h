#pragma once
#include <QList>
#include <QString>
#include <optional>

// The USB devices the kernel lists under /sys/bus/usb/devices (root injectable for tests).
struct UsbDevice {
  QString location;  // the kernel's port path, "1-2.3"
  QString product;   // product name, empty when the device gives none
  QString manufacturer;
  int deviceClass = 0;  // bDeviceClass; 9 is a hub
  bool operator==(const UsbDevice&) const = default;
};

namespace UsbDevices {
QString defaultRoot();
// Devices only (interfaces and root hubs' "usbN" entries skipped), in name order. Nothing when the
// folder exists but cannot be listed; an empty list when there is no USB bus at all.
std::optional<QList<UsbDevice>> read(const QString& root = defaultRoot());
}  // namespace UsbDevices
