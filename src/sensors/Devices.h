#pragma once
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

#include "platform/Bluetooth.h"
#include "platform/UsbDevices.h"

// One connected device as the notch shows it.
struct Device {
  QString id;  // "bt:" + address (or name), "usb:" + port path + ":" + product name
  QString name;
  QString symbol;                  // symbol shown without artwork
  std::optional<QString> battery;  // "45%"
  std::optional<int> lowest;       // lowest battery percent, charging case left out
  std::optional<QString> art;      // "icon:" + the Bluetooth service's icon name for the device kind
  bool operator==(const Device&) const = default;
};
Q_DECLARE_METATYPE(Device)

namespace Devices {
// Symbol for a device name and its kind ("headphones", "keyboard", "mouse", …), first rule wins.
QString symbol(const QString& name, const std::optional<QString>& type);
// The kind a Bluetooth service icon name stands for ("input-mouse" → "mouse"); nothing when unknown.
std::optional<QString> typeOfIcon(const QString& icon);
// Connected Bluetooth devices in the reader's order, the first of a repeated id kept.
QList<Device> fromBluetooth(const QList<BluetoothDevice>& devices);
// USB devices, hubs (by class or by name) and nameless devices left out.
QList<Device> fromUsb(const QList<UsbDevice>& devices);
// "pct%" parts joined with " · "; lowest over every part but the case. From Bluetooth, one main part.
std::optional<QString> batteryText(std::optional<int> percent);

// One scan: Bluetooth first, then USB. Nothing when either reader failed, so a failed read never
// looks like every device gone. Blocking.
std::optional<QList<Device>> scan(BluetoothSource& bluetooth, const QString& usbRoot);
// The same with the Bluetooth devices already known.
std::optional<QList<Device>> scan(const QList<BluetoothDevice>& bluetooth, const QString& usbRoot);
}  // namespace Devices
