/*
 * Answers which Bluetooth devices are connected by reading BlueZ's whole object tree in one
 * blocking call, and tells listeners when a new reading is worth making. No device state is kept
 * between calls: the bus signals pass no data onward but only lead to changed(), and connected()
 * then reads everything afresh.
 */
#include "platform/linux/BluezDevices.h"

#include "platform/linux/DBusProperties.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QRegularExpression>

namespace {
const QString kService = QStringLiteral("org.bluez");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kBattery = QStringLiteral("org.bluez.Battery1");
using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;
}  // namespace

// The macro takes a single argument, so the map types, whose template lists contain commas, go in
// through their aliases.
Q_DECLARE_METATYPE(InterfaceMap)
Q_DECLARE_METATYPE(ManagedObjects)

BluezDevices::BluezDevices(QDBusConnection bus, QObject* parent)
    : BluetoothSource(parent), bus_(std::move(bus)) {
  qDBusRegisterMetaType<InterfaceMap>();
  qDBusRegisterMetaType<ManagedObjects>();
  // Without a bus there is nothing to listen to; connected() makes the same test and then answers
  // with an empty list.
  if (!bus_.isConnected()) return;
  // Connections, battery levels and devices coming and going: each only asks for a new scan.
  bus_.connect(kService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
               QStringLiteral("PropertiesChanged"), this,
               SLOT(onProperties(QString, QVariantMap, QStringList)));
  // These two signals come from the root object, while the properties signal above is given an
  // empty path so that it matches every device's own path.
  bus_.connect(kService, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
               QStringLiteral("InterfacesAdded"), this, SLOT(onSignal()));
  bus_.connect(kService, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
               QStringLiteral("InterfacesRemoved"), this, SLOT(onSignal()));
}

void BluezDevices::onSignal() {
  Q_EMIT changed();
}

// Signal strength and other properties move several times a second while the adapter scans: only
// what the device list shows asks for a new scan.
void BluezDevices::onProperties(const QString& interface, const QVariantMap& changedValues,
                                const QStringList& invalidated) {
  static const QStringList shown = {QStringLiteral("Connected"), QStringLiteral("Alias"),
                                    QStringLiteral("Name"), QStringLiteral("Icon")};
  // A change on the battery interface counts whatever the property is. For the device interface
  // the loop must find one of the shown names, so a signal that holds only RSSI stays silent.
  bool relevant = interface == kBattery;
  // An invalidated name counts like a changed one, because the value shown for it no longer holds.
  for (const QString& name : shown)
    if (changedValues.contains(name) || invalidated.contains(name))
      relevant = relevant || interface == kDevice;
  if (relevant) Q_EMIT changed();
}

std::optional<QPair<quint16, quint16>> BluezDevices::modalias(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^[a-z]+:v([0-9A-Fa-f]{4})p([0-9A-Fa-f]{4})"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  // Each group is exactly four hex digits, so it fits 16 bits and the conversion cannot overflow.
  // "bluetooth:v004Cp200Ed0100" gives 0x004C (76) and 0x200E (8206).
  return QPair<quint16, quint16>(quint16(m.captured(1).toUInt(nullptr, 16)),
                                 quint16(m.captured(2).toUInt(nullptr, 16)));
}

// An empty list means there is nothing to show, while nullopt means the question itself failed, so
// callers must keep the two apart. The calling thread can be held for up to kTimeoutMs.
std::optional<QList<BluetoothDevice>> BluezDevices::connected() {
  if (!bus_.isConnected()) return QList<BluetoothDevice>{};
  QDBusMessage msg = QDBusMessage::createMethodCall(kService, QStringLiteral("/"),
                                                    QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                    QStringLiteral("GetManagedObjects"));
  const QDBusMessage answer = bus_.call(msg, QDBus::Block, DBusProperties::kTimeoutMs);
  if (answer.type() == QDBusMessage::ErrorMessage) {
    // No Bluetooth service on this machine: no devices, not a failure.
    const QString name = answer.errorName();
    if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
      return QList<BluetoothDevice>{};
    return std::nullopt;
  }
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return std::nullopt;
  const QVariant arg = answer.arguments().constFirst();
  // A nested map arrives still marshalled; any other type means the reply does not have the
  // expected shape.
  if (arg.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
  ManagedObjects objects;
  arg.value<QDBusArgument>() >> objects;

  QList<BluetoothDevice> out;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    const InterfaceMap& ifaces = it.value();
    // Adapters and other objects sit in the same tree and lack this interface.
    if (!ifaces.contains(kDevice)) continue;
    const QVariantMap d = ifaces.value(kDevice);
    if (!dbusValue(d.value(QStringLiteral("Connected"))).toBool()) continue;
    BluetoothDevice dev;
    dev.address = dbusValue(d.value(QStringLiteral("Address"))).toString();
    dev.name = dbusValue(d.value(QStringLiteral("Alias"))).toString();
    // The name falls back from the alias to the device's own name and then to its address.
    if (dev.name.isEmpty()) dev.name = dbusValue(d.value(QStringLiteral("Name"))).toString();
    if (dev.name.isEmpty()) dev.name = dev.address;
    dev.icon = dbusValue(d.value(QStringLiteral("Icon"))).toString();
    // A missing or unmatched text leaves both ids as they were constructed.
    if (auto ids = modalias(dbusValue(d.value(QStringLiteral("Modalias"))).toString())) {
      dev.vendor = ids->first;
      dev.product = ids->second;
    }
    // The battery is a second interface on the same object and may be absent. A percentage that is
    // no number or lies outside 0 to 100 is ignored.
    if (ifaces.contains(kBattery)) {
      bool ok = false;
      const int pct = dbusValue(ifaces.value(kBattery).value(QStringLiteral("Percentage"))).toInt(&ok);
      if (ok && pct >= 0 && pct <= 100) dev.battery = pct;
    }
    out << dev;
  }
  return out;
}
