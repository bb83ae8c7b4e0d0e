// Readers of system services against python-dbusmock templates on a private bus.
#include "platform/linux/BluezDevices.h"
#include "platform/linux/NetworkMonitors.h"
#include "platform/linux/UPowerSource.h"
#include "support/DBusMock.h"

#include <gtest/gtest.h>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSignalSpy>

// A macro, not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would end only the helper, and the test would run on without its mock. The ## drops
// the comma before it when no parameters are given.
#define START_MOCK(mock, tmpl, name, ...)                   \
  if (!(mock).start(tmpl, name, ##__VA_ARGS__)) {           \
    std::printf("SKIPPED: %s\n", qPrintable((mock).why())); \
    GTEST_SKIP() << (mock).why().toStdString();             \
  }

namespace {
// The template's own calls, made on the root object "/"; kMockIface is python-dbusmock's general
// interface, which takes properties and state for the object it is called on.
const QString kBluezMock = QStringLiteral("org.bluez.Mock");
const QString kMockIface = QStringLiteral("org.freedesktop.DBus.Mock");

// The adapter has to exist first, as both devices are added under it by name. Neither is connected
// yet, so a reader that lists whatever BlueZ knows would show two devices here.
void addBluetooth(DBusMock& mock) {
  mock.call("/", kBluezMock, "AddAdapter", {"hci0", "my-computer"});
  mock.call("/", kBluezMock, "AddDevice", {"hci0", "11:22:33:44:55:66", "Keys"});
  mock.call("/", kBluezMock, "AddDevice", {"hci0", "AA:BB:CC:DD:EE:FF", "Pods"});
}
}  // namespace

TEST(Bluez, ConnectedDevicesWithBatteryAndChangeSignals) {
  DBusMock mock;
  START_MOCK(mock, "bluez5", "org.bluez");
  addBluetooth(mock);
  BluezDevices source(mock.bus());
  auto list = source.connected();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isEmpty()) << "devices that are only known are not connected";

  // Made before the call, so that a signal sent right away is still counted.
  QSignalSpy changed(&source, &BluetoothSource::changed);
  mock.call("/", kBluezMock, "ConnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  EXPECT_TRUE(waitFor([&] { return changed.count() > 0; }));
  // BlueZ names the object after the address, with each colon turned into an underscore, under its
  // adapter's path.
  const QString pods = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF";
  // Percentage is a byte on D-Bus, hence uchar: a plain int would travel as a 32-bit integer, a
  // different type from the one BlueZ sends.
  mock.call(pods, kMockIface, "AddProperties",
            {"org.bluez.Battery1",
             QVariant::fromValue(QVariantMap{{"Percentage", QVariant::fromValue(uchar(12))}})});
  // Set takes its value as a variant, hence the QDBusVariant wrapping. The digits after v and p
  // are hexadecimal: v004C becomes vendor 0x004C and p200E product 0x200E below.
  mock.call(pods, "org.freedesktop.DBus.Properties", "Set",
            {"org.bluez.Device1", "Modalias",
             QVariant::fromValue(QDBusVariant(QStringLiteral("bluetooth:v004Cp200Ed0100")))});
  mock.call(
      pods, "org.freedesktop.DBus.Properties", "Set",
      {"org.bluez.Device1", "Icon", QVariant::fromValue(QDBusVariant(QStringLiteral("audio-headset")))});

  list = source.connected();
  ASSERT_TRUE(list);
  // Must hold before first() is used, which is undefined on an empty list. Only Pods is listed;
  // Keys is still just known.
  ASSERT_EQ(list->size(), 1);
  EXPECT_EQ(list->first().address, "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(list->first().name, "Pods");
  EXPECT_EQ(list->first().battery, 12);
  EXPECT_EQ(list->first().icon, "audio-headset");
  EXPECT_EQ(list->first().vendor, 0x004C);
  EXPECT_EQ(list->first().product, 0x200E);

  // Forgets the signals of the connection and its properties, or the next wait would be over
  // before the device disconnects.
  changed.clear();
  mock.call("/", kBluezMock, "DisconnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  EXPECT_TRUE(waitFor([&] { return changed.count() > 0; }));
  EXPECT_TRUE(source.connected()->isEmpty());
}

// The result is an optional: comparing it with an empty list passes only when there is a value and
// it holds no devices, so an empty optional fails here.
TEST(Bluez, NoServiceIsNoDevicesAndAnErrorIsAFailure) {
  DBusMock mock;
  START_MOCK(mock, "upower", "org.freedesktop.UPower");  // a bus without BlueZ
  BluezDevices source(mock.bus());
  EXPECT_EQ(source.connected(), QList<BluetoothDevice>{});
  // No connection was ever made under this name, so the object stands for a bus that is not
  // connected.
  EXPECT_EQ(BluezDevices(QDBusConnection(QStringLiteral("nobody"))).connected(), QList<BluetoothDevice>{});
}

// The prefix may be usb as well as bluetooth: v046D and pC52B give the pair. Text without ids
// gives an empty optional, not a pair of zeros.
TEST(Bluez, ModaliasIds) {
  EXPECT_EQ(BluezDevices::modalias("usb:v046DpC52Bd1200"), (QPair<quint16, quint16>(0x046D, 0xC52B)));
  EXPECT_FALSE(BluezDevices::modalias("garbage"));
}

TEST(UPower, DisplayDeviceAndOnBatteryWithChanges) {
  DBusMock mock;
  START_MOCK(mock, "upower", "org.freedesktop.UPower", R"({"OnBattery": true})");
  // Type battery (2), discharging (2), 47.6 %, present.
  mock.call(
      "/org/freedesktop/UPower", kMockIface, "SetupDisplayDevice",
      {uint(2), uint(2), 47.6, 40.0, 80.0, 10.0, qint64(3600), qint64(0), true, "battery-good", uint(1)});
  // The second argument is a path that does not exist, so the values read below can come only from
  // the mocked bus.
  UPowerSource source(mock.bus(), "/nonexistent");
  ASSERT_TRUE(source.usingUPower());
  auto r = source.read();
  ASSERT_TRUE(r);
  // The fraction is cut off, not rounded: 47.6 reads as 47, where rounding would give 48.
  EXPECT_EQ(r->current, 47);
  EXPECT_FALSE(r->onAdapter);
  EXPECT_FALSE(r->charging);

  QSignalSpy changed(&source, &PowerSource::changed);
  mock.call("/org/freedesktop/UPower", "org.freedesktop.DBus.Properties", "Set",
            {"org.freedesktop.UPower", "OnBattery", QVariant::fromValue(QDBusVariant(false))});
  // State 1 is charging, where the setup had 2. It lives on the display device, while OnBattery
  // belongs to the service's main object, so two objects change one after the other.
  mock.call("/org/freedesktop/UPower", kMockIface, "SetDeviceProperties",
            {QVariant::fromValue(QDBusObjectPath("/org/freedesktop/UPower/devices/DisplayDevice")),
             QVariant::fromValue(QVariantMap{{"State", QVariant::fromValue(uint(1))}})});
  // Reads afresh until both changes show, since a read between them may see the adapter but no
  // charging yet.
  EXPECT_TRUE(waitFor([&] {
    auto now = source.read();
    return now && now->onAdapter && now->charging;
  }));
  EXPECT_GE(changed.count(), 2);
}

// UPower being there and a battery being there are separate answers: the source stays in use while
// its reading is empty.
TEST(UPower, NoBatteryOnADesktop) {
  DBusMock mock;
  START_MOCK(mock, "upower", "org.freedesktop.UPower");
  UPowerSource source(mock.bus(), "/nonexistent");
  EXPECT_TRUE(source.usingUPower());
  EXPECT_FALSE(source.read()) << "the display device is not present";
}

TEST(NetworkManager, PathFollowsStateAndVpnConnections) {
  DBusMock mock;
  START_MOCK(mock, "networkmanager", "org.freedesktop.NetworkManager");
  // Added before the monitor is built, so that its first look already finds a wired connection
  // type.
  mock.call("/org/freedesktop/NetworkManager", "org.freedesktop.DBus.Mock", "AddProperty",
            {"org.freedesktop.NetworkManager", "PrimaryConnectionType",
             QVariant::fromValue(QDBusVariant(QStringLiteral("802-3-ethernet")))});
  NMNetworkMonitor nm(mock.bus());
  ASSERT_TRUE(nm.present());
  ASSERT_TRUE(nm.current());
  EXPECT_TRUE(nm.current()->online);  // the template starts connected
  EXPECT_FALSE(nm.current()->wifi);
  EXPECT_FALSE(nm.vpnActive());

  QList<NetPath> paths;
  // Keeps every path reported; the waits below look at the last one, as steps in between may be
  // reported too.
  QObject::connect(&nm, &NetworkMonitor::pathChanged, [&](const NetPath& p) { paths << p; });
  mock.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "SetGlobalConnectionState", {uint(20)});
  ASSERT_TRUE(waitFor([&] { return !paths.isEmpty() && !paths.last().online; }));

  // The type changes while still offline, so the return to state 70 must bring a path that is both
  // online and Wi-Fi.
  mock.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "SetProperty",
            {"/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager", "PrimaryConnectionType",
             QVariant::fromValue(QDBusVariant(QStringLiteral("802-11-wireless")))});
  mock.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "SetGlobalConnectionState", {uint(70)});
  ASSERT_TRUE(waitFor([&] { return !paths.isEmpty() && paths.last().online && paths.last().wifi; }));

  // A VPN connection made active.
  const QString dev = mock.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "AddEthernetDevice",
                                {"mock_Ethernet1", "eth0", int(100)})
                          .arguments()
                          .value(0)
                          .toString();
  // A failed call leaves no first argument, which value(0) turns into an empty string.
  ASSERT_FALSE(dev.isEmpty());
  // Without this registration QtDBus cannot marshal the nested map of settings that AddConnection
  // takes.
  qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
  QDBusMessage added = mock.call(
      "/org/freedesktop/NetworkManager/Settings", "org.freedesktop.NetworkManager.Settings", "AddConnection",
      {QVariant::fromValue(QMap<QString, QVariantMap>{
          {"connection",
           {{"id", "corp"}, {"type", "vpn"}, {"uuid", "0a1b2c3d-0000-4000-8000-000000000001"}}}})});
  const QString conn = added.arguments().value(0).value<QDBusObjectPath>().path();
  ASSERT_FALSE(conn.isEmpty()) << added.errorMessage().toStdString();
  // The same monitor must notice the VPN by itself; it is not built again after the connection
  // appears.
  mock.call("/org/freedesktop", "org.freedesktop.DBus.Mock", "AddActiveConnection",
            {QStringList{dev}, conn, "/", "corpvpn", uint(2)});
  EXPECT_TRUE(waitFor([&] { return nm.vpnActive(); }));
}
