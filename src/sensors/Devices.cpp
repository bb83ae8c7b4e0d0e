/*
 * Turns Bluetooth and USB records into one list of Device values for display. scan() gets both
 * sources, converts each with its own function and appends USB after Bluetooth; if either read
 * fails there is no list at all. Bluetooth records pass through typeOfIcon() and symbol() to get
 * their picture, while USB records are judged by product name alone. The "bt:" and "usb:" prefixes
 * keep ids from the two sources apart.
 */
#include "sensors/Devices.h"

#include <QSet>

namespace Devices {
QString symbol(const QString& name, const std::optional<QString>& type) {
  const QString n = name.toLower();
  const QString t = type.value_or(QString()).toLower();
  // Specific names go first, because "airpods pro" also contains "airpod". They also come before
  // the kind, so "My AirPods Pro" reported as a headset still gives "airpodspro".
  if (n.contains(QStringLiteral("airpods max"))) return QStringLiteral("airpodsmax");
  if (n.contains(QStringLiteral("airpods pro"))) return QStringLiteral("airpodspro");
  if (n.contains(QStringLiteral("airpod"))) return QStringLiteral("airpods");
  if (t == QStringLiteral("headphones") || t == QStringLiteral("headset"))
    return QStringLiteral("headphones");
  if (t == QStringLiteral("keyboard")) return QStringLiteral("keyboard");
  if (t == QStringLiteral("mouse")) return QStringLiteral("computermouse");
  if (t == QStringLiteral("trackpad")) return QStringLiteral("rectangle.and.hand.point.up.left");
  if (t == QStringLiteral("speaker") || t == QStringLiteral("loudspeaker"))
    return QStringLiteral("hifispeaker");
  if (t == QStringLiteral("gamepad") || t == QStringLiteral("joystick"))
    return QStringLiteral("gamecontroller");
  if (t == QStringLiteral("phone") || t == QStringLiteral("smartphone")) return QStringLiteral("iphone");
  // Tested after the kinds, so a keyboard with "watch" in its name stays a keyboard.
  if (n.contains(QStringLiteral("watch"))) return QStringLiteral("applewatch");
  return QStringLiteral("dot.radiowaves.left.and.right");
}

std::optional<QString> typeOfIcon(const QString& icon) {
  static const QList<QPair<QString, QString>> table = {
      {QStringLiteral("audio-headphones"), QStringLiteral("headphones")},
      {QStringLiteral("audio-headset"), QStringLiteral("headset")},
      {QStringLiteral("input-keyboard"), QStringLiteral("keyboard")},
      {QStringLiteral("input-mouse"), QStringLiteral("mouse")},
      {QStringLiteral("input-tablet"), QStringLiteral("trackpad")},
      {QStringLiteral("audio-card"), QStringLiteral("speaker")},
      {QStringLiteral("audio-speakers"), QStringLiteral("speaker")},
      {QStringLiteral("input-gaming"), QStringLiteral("gamepad")},
      {QStringLiteral("phone"), QStringLiteral("phone")},
  };
  // The match is exact and case-sensitive. An unknown icon gives no kind, and symbol() then has
  // only the name to go by.
  for (const auto& [key, type] : table)
    if (icon == key) return type;
  return std::nullopt;
}

std::optional<QString> batteryText(std::optional<int> percent) {
  // Unknown and empty are different: no reading gives no text, while a reading of 0 gives "0%".
  if (!percent) return std::nullopt;
  return QString::number(*percent) + QLatin1Char('%');
}

QList<Device> fromBluetooth(const QList<BluetoothDevice>& devices) {
  QList<Device> out;
  QSet<QString> seen;
  for (const BluetoothDevice& b : devices) {
    Device d;
    // Without an address the name has to identify the device, so two such records with the same
    // name count as one.
    d.id = QStringLiteral("bt:") + (b.address.isEmpty() ? b.name : b.address);
    if (seen.contains(d.id)) continue;
    seen.insert(d.id);
    d.name = b.name;
    d.symbol = symbol(b.name, typeOfIcon(b.icon));
    d.battery = batteryText(b.battery);
    d.lowest = b.battery;
    // Set even for an icon that typeOfIcon() does not know; only a record without an icon goes
    // without art.
    if (!b.icon.isEmpty()) d.art = QStringLiteral("icon:") + b.icon;
    out << d;
  }
  return out;
}

QList<Device> fromUsb(const QList<UsbDevice>& devices) {
  constexpr int kHubClass = 9;
  QList<Device> out;
  for (const UsbDevice& u : devices) {
    const QString lower = u.product.toLower();
    // Either sign is enough: a hub with an unremarkable name is caught by its class, and one
    // reporting another class by its name.
    if (u.product.isEmpty() || lower.contains(QStringLiteral("hub")) || u.deviceClass == kHubClass) continue;
    Device d;
    // The port path keeps two identical mice apart.
    d.id = QStringLiteral("usb:") + (u.location.isEmpty() ? QStringLiteral("0") : u.location) +
           QLatin1Char(':') + u.product;
    d.name = u.product;
    // The first match wins: a product named "Keyboard Mouse Receiver" gets the mouse symbol.
    if (lower.contains(QStringLiteral("mouse")))
      d.symbol = QStringLiteral("computermouse");
    else if (lower.contains(QStringLiteral("keyboard")))
      d.symbol = QStringLiteral("keyboard");
    else if (lower.contains(QStringLiteral("audio")) || lower.contains(QStringLiteral("headset")))
      d.symbol = QStringLiteral("headphones");
    else
      d.symbol = QStringLiteral("cable.connector");
    out << d;
  }
  return out;
}

std::optional<QList<Device>> scan(BluetoothSource& bluetooth, const QString& usbRoot) {
  const auto bt = bluetooth.connected();
  // An empty list is a valid answer and goes on; only a failed read stops here, before USB is
  // read.
  if (!bt) return std::nullopt;
  return scan(*bt, usbRoot);
}

std::optional<QList<Device>> scan(const QList<BluetoothDevice>& bluetooth, const QString& usbRoot) {
  const auto usb = UsbDevices::read(usbRoot);
  // A failed USB read also discards the Bluetooth devices already at hand, so callers get both
  // sources or nothing.
  if (!usb) return std::nullopt;
  return fromBluetooth(bluetooth) + fromUsb(*usb);
}
}  // namespace Devices
