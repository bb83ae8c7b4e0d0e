/*
 * Checks the device store and the temperature store against fake sources, and the device store
 * once more against a mocked BlueZ bus. Both stores read in the background and hand toasts to a
 * callback, so tests start a read, wait until the store is idle and then look at the recorded
 * toasts and lists. What is announced depends on the difference from the previous good reading,
 * which makes the order of readings part of each test. The first reading sets the baseline. Module
 * switches live in shared settings and are reset in the set-up code.
 */
#include "l10n/L10n.h"
#include "model/Toast.h"
#include "platform/Scheduler.h"
#include "platform/linux/BluezDevices.h"
#include "settings/AppSettings.h"
#include "store/DeviceStore.h"
#include "store/SensorStore.h"
#include "support/DBusMock.h"
#include "support/FakeClock.h"
#include "support/FakeSystemSources.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
// The address is the device's identity and can be any short text here. The last two values stay
// unset, so the battery argument is the sole charge a device has.
BluetoothDevice bt(const char* address, const char* name, std::optional<int> battery = std::nullopt,
                   const char* icon = "input-mouse") {
  return {QString::fromLatin1(address),
          QString::fromUtf8(name),
          QString::fromLatin1(icon),
          battery,
          std::nullopt,
          std::nullopt};
}

class DeviceStoreTest : public ::testing::Test {
 protected:
  // The settings are shared between tests, so switches and colours left by an earlier one are
  // cleared before the store is built.
  void SetUp() override {
    L10n::testing = true;
    AppSettings::shared().setDisabled({});
    AppSettings::shared().setModuleColors({});
    // The USB path does not exist, which keeps the machine's own devices out of the counts. The
    // flag that comes with a toast is recorded beside it.
    store = std::make_unique<DeviceStore>(
        source, "/nonexistent-usb", AppSettings::shared(),
        [this](const Toast& t, bool notify) { toasts << qMakePair(t, notify); });
  }
  // The callback writes to toasts, which is declared after the store and would be destroyed before
  // it. Dropping the store here keeps that order harmless.
  void TearDown() override { store.reset(); }

  // The service's devices change, and it says so (as BlueZ signals connections and batteries).
  void change(std::optional<QList<BluetoothDevice>> devices) {
    // The new answer must be in place before the signal, because the signal makes the store read.
    // Null means a failed read, unlike an empty list, which means no devices.
    source->set(std::move(devices));
    source->fire();
  }
  // One scan, waited for.
  void scan() {
    // The scan answers later, so results may be checked once busy() has turned false.
    store->scanDevices();
    ASSERT_TRUE(waitFor([&] { return !store->busy(); }));
  }
  QStringList titles() const {
    QStringList out;
    for (const auto& [t, n] : toasts) out << t.title;
    return out;
  }

  std::shared_ptr<FakeBluetooth> source = std::make_shared<FakeBluetooth>();
  std::unique_ptr<DeviceStore> store;
  QList<QPair<Toast, bool>> toasts;
};
}  // namespace

TEST_F(DeviceStoreTest, FirstScanSeedsThenConnectionsAndDisconnectionsAreAnnounced) {
  change(QList<BluetoothDevice>{bt("M", "Mouse"), bt("K", "Keyboard", std::nullopt, "input-keyboard")});
  scan();
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(store->count(), 2);
  EXPECT_EQ(store->deviceModel()->rowCount(), 2);

  change(QList<BluetoothDevice>{bt("K", "Keyboard", std::nullopt, "input-keyboard"),
                                bt("H", "Headset", 80, "audio-headset")});
  scan();
  // The keyboard is in both lists and stays silent. The connection is listed before the
  // disconnection, although the mouse came first in the old list.
  ASSERT_EQ(titles(), (QStringList{"Headset đã kết nối", "Mouse đã ngắt kết nối"}));
  const Toast& on = toasts[0].first;
  EXPECT_EQ(on.subtitle, "80%");
  EXPECT_EQ(on.event, SoundEvent::deviceOn);
  // The default tint, used while no colour is set for the module.
  EXPECT_EQ(on.tint, QColor(0x00, 0x7A, 0xFF));
  EXPECT_EQ(on.art, ToastArt::device(QStringLiteral("icon:audio-headset"), "headphones", true));
  // Connections ask for no notification, unlike the low battery warning further down.
  EXPECT_FALSE(toasts[0].second);
  const Toast& off = toasts[1].first;
  EXPECT_TRUE(off.subtitle.isEmpty());
  EXPECT_EQ(off.event, SoundEvent::deviceOff);
  EXPECT_EQ(off.art, ToastArt::device(QStringLiteral("icon:input-mouse"), "computermouse", false));

  // A device without battery connects: "Sẵn sàng"; the module colour tints it.
  AppSettings::shared().setModuleColors({{"devices", "#112233"}});
  toasts.clear();
  change(QList<BluetoothDevice>{bt("K", "Keyboard", std::nullopt, "input-keyboard"),
                                bt("H", "Headset", 80, "audio-headset"), bt("P", "Pen")});
  scan();
  // The keyboard and the headset are already known, so the pen alone is announced.
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0].first.subtitle, "Sẵn sàng");
  EXPECT_EQ(toasts[0].first.tint, QColor("#112233"));
}

TEST_F(DeviceStoreTest, FailedScanChangesNothingAndAnnouncesNothing) {
  change(QList<BluetoothDevice>{bt("M", "Mouse"), bt("K", "Keyboard")});
  scan();
  change(std::nullopt);  // time-out or error answer
  scan();
  EXPECT_TRUE(toasts.isEmpty()) << "a failed read is no disconnection";
  EXPECT_EQ(store->count(), 2);
  EXPECT_TRUE(store->scanned());

  // The failed read left the list of two in place, so the missing keyboard is noticed against that
  // list.
  change(QList<BluetoothDevice>{bt("M", "Mouse")});
  scan();
  EXPECT_EQ(titles(), QStringList{"Keyboard đã ngắt kết nối"});
}

TEST_F(DeviceStoreTest, ModuleOffEmptiesAndDropsAScanInFlight) {
  change(QList<BluetoothDevice>{bt("M", "Mouse")});
  scan();
  ASSERT_EQ(store->count(), 1);

  // Switched off while a scan runs: its result is not applied.
  change(QList<BluetoothDevice>{bt("M", "Mouse"), bt("N", "New")});
  store->scanDevices();
  // Nothing lets the scan's answer in between these two calls, so it arrives with the module
  // already off. "New" is neither announced nor added, and the old list stays until the next scan
  // call.
  AppSettings::shared().set(ModuleID::devices, false);
  ASSERT_TRUE(waitFor([&] { return !store->busy(); }));
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(store->count(), 1);

  store->scanDevices();  // the tick's scan with the module off
  // Emptying needs no wait, as nothing is read with the module off. Clearing scanned() is what
  // makes the next scan a baseline again; otherwise both devices would be announced as connected.
  EXPECT_EQ(store->count(), 0);
  EXPECT_FALSE(store->scanned());

  AppSettings::shared().set(ModuleID::devices, true);
  scan();
  EXPECT_TRUE(toasts.isEmpty()) << "the first scan after switching on seeds again";
  EXPECT_EQ(store->count(), 2);
}

// The store remembers that it has warned about a device and forgets this once the charge has risen
// far enough.
TEST_F(DeviceStoreTest, LowBatteryWarnsOncePerDischarge) {
  struct Step {
    int percent;
    bool warns;
  };
  // The warning at 12 comes even from the first scan. Charges of 20 and 30 do not re-arm it, 31
  // does, so 15 warns again and 16 belongs to the same discharge.
  const Step steps[] = {{12, true},  {12, false}, {20, false}, {30, false},
                        {31, false}, {15, true},  {16, false}};
  for (const Step& s : steps) {
    toasts.clear();
    change(QList<BluetoothDevice>{bt("H", "Headset", s.percent, "audio-headset")});
    scan();
    ASSERT_EQ(toasts.size(), s.warns ? 1 : 0) << s.percent;
    if (s.warns) {
      EXPECT_EQ(toasts[0].first.title, "Pin Headset yếu");
      EXPECT_EQ(toasts[0].first.subtitle, QString::number(s.percent) + "%");
      EXPECT_EQ(toasts[0].first.symbol, "battery.25percent");
      EXPECT_TRUE(toasts[0].second);
    }
  }
}

// Devices are matched by address. Matching by name would announce a disconnection and a connection
// here.
TEST_F(DeviceStoreTest, SameIdNewNameUpdatesWithoutToast) {
  change(QList<BluetoothDevice>{bt("M", "Mouse")});
  scan();
  change(QList<BluetoothDevice>{bt("M", "Renamed")});
  scan();
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(store->devices().first().name, "Renamed");
}

TEST_F(DeviceStoreTest, AChangeScansAtOnceAndAgainTwoSecondsLater) {
  FakeClock clock;
  // Put in place before the signal, so that the delayed second scan waits for advance() and not
  // for real time.
  FakeScheduler scheduler(&clock);
  scan();
  // Counted relative to this point, because the scan above has already read the source.
  const int before = source->reads;
  source->fire();
  ASSERT_TRUE(waitFor([&] { return !store->busy(); }));
  EXPECT_EQ(source->reads, before + 1);
  scheduler.advance(2.0);
  ASSERT_TRUE(waitFor([&] { return !store->busy(); }));
  EXPECT_EQ(source->reads, before + 2);
}

// Scans without a signal read the USB devices but ask the Bluetooth service only once a minute
// (every twelfth scan); a signal, or a failed answer, has the next scan ask.
TEST_F(DeviceStoreTest, TheBluetoothServiceIsAskedAfterItSignalsOrOnceAMinute) {
  source->set(QList<BluetoothDevice>{bt("M", "Mouse")});
  scan();
  const int asked = source->reads;
  // Set without a signal, so the store cannot know about the keyboard yet.
  source->set(QList<BluetoothDevice>{bt("M", "Mouse"), bt("K", "Keyboard")});
  // Eleven scans pass without asking and the list keeps one device. The twelfth, after the loop,
  // asks and finds the second.
  for (int i = 0; i < 11; ++i) scan();
  EXPECT_EQ(source->reads, asked);
  EXPECT_EQ(store->count(), 1);
  scan();
  EXPECT_EQ(source->reads, asked + 1);
  EXPECT_EQ(store->count(), 2);

  change(std::nullopt);
  scan();
  const int failed = source->reads;
  // Again no signal: the failed answer alone makes the next scan ask, without waiting for the
  // twelfth.
  source->set(QList<BluetoothDevice>{bt("M", "Mouse")});
  scan();
  EXPECT_EQ(source->reads, failed + 1) << "a failed answer is asked again at the next scan";
  EXPECT_EQ(store->count(), 1);
}

// The whole road on a bus: BlueZ (dbusmock) connects and disconnects a device.
TEST(DeviceStoreBluez, PlugAndUnplugGiveToastsWithBattery) {
  DBusMock mock;
  if (!mock.start("bluez5", "org.bluez")) {
    std::printf("SKIPPED: %s\n", qPrintable(mock.why()));
    GTEST_SKIP() << mock.why().toStdString();
  }
  L10n::testing = true;
  AppSettings::shared().setDisabled({});
  const QString mockIface = "org.bluez.Mock";
  mock.call("/", mockIface, "AddAdapter", {"hci0", "my-computer"});
  mock.call("/", mockIface, "AddDevice", {"hci0", "AA:BB:CC:DD:EE:FF", "Buds"});
  QList<Toast> toasts;
  DeviceStore store(std::make_shared<BluezDevices>(mock.bus()), "/nonexistent-usb", AppSettings::shared(),
                    [&](const Toast& t, bool) { toasts << t; });
  store.scanDevices();
  // The baseline must be complete before the device connects. Were it connected during the first
  // scan, it would be part of the baseline and give no toast.
  ASSERT_TRUE(waitFor([&] { return store.scanned(); }));

  const QString path = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF";
  // Added before the connection, so that the first toast can already show the charge. The cast to
  // uchar matters because the percentage travels as a D-Bus byte.
  mock.call(path, "org.freedesktop.DBus.Mock", "AddProperties",
            {"org.bluez.Battery1",
             QVariant::fromValue(QVariantMap{{"Percentage", QVariant::fromValue(uchar(64))}})});
  mock.call("/", mockIface, "ConnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  // Both conditions are waited for, since the list and the toast follow from signals at a time the
  // test does not control.
  ASSERT_TRUE(waitFor([&] { return store.count() == 1 && !toasts.isEmpty(); }));
  EXPECT_EQ(toasts.first().title, "Buds đã kết nối");
  EXPECT_EQ(toasts.first().subtitle, "64%");
  EXPECT_EQ(store.devices().first().lowest, 64);

  mock.call("/", mockIface, "DisconnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  ASSERT_TRUE(waitFor([&] { return store.count() == 0 && toasts.size() == 2; }));
  EXPECT_EQ(toasts.last().title, "Buds đã ngắt kết nối");
}

// ---- Temperatures ---------------------------------------------------------------------------------

namespace {
class SensorStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::testing = true;
    AppSettings::shared().setDisabled({});
    store = std::make_unique<SensorStore>(
        source, AppSettings::shared(),
        [this](const Toast& t, bool notify) { toasts << qMakePair(t, notify); }, [this] { return busiest; });
  }
  // The time is passed in, so a test sets the cadence without a clock. A call that is not yet due
  // starts no read and the wait ends at once.
  void read(const QDateTime& at, bool expanded = false, bool fan = false) {
    store->updateThermals(at, expanded, fan);
    ASSERT_TRUE(waitFor([&] { return !store->reading(); }));
  }
  // With the limits 80 and 100, the tests below get serious at 85 and 99, critical at 100 and no
  // warning at 60.
  static TemperatureSensor sensor(double c) { return {"cpu", c, 80.0, 100.0}; }

  QDateTime t0 = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
  std::shared_ptr<FakeTemperatures> source = std::make_shared<FakeTemperatures>();
  std::unique_ptr<SensorStore> store;
  QList<QPair<Toast, bool>> toasts;
  std::optional<QString> busiest;
};
}  // namespace

// Intervals count from the last real read. After the one at 31 s, 35 s is too early and 36 s is
// due. At 42 s the view is closed, but a controlled fan keeps the five-second pace, so six seconds
// are enough.
TEST_F(SensorStoreTest, CadenceThirtySecondsFiveWhenOpenAndAtOnceOnOpening) {
  source->set({sensor(50)});
  read(t0);
  EXPECT_EQ(source->reads, 1);
  read(t0.addSecs(29));
  EXPECT_EQ(source->reads, 1);
  read(t0.addSecs(30));
  EXPECT_EQ(source->reads, 2);
  read(t0.addSecs(31), true);  // just opened
  EXPECT_EQ(source->reads, 3);
  read(t0.addSecs(35), true);
  EXPECT_EQ(source->reads, 3);
  read(t0.addSecs(36), true);
  EXPECT_EQ(source->reads, 4);
  read(t0.addSecs(42), false, true);  // a fan under control
  EXPECT_EQ(source->reads, 5);
  ASSERT_EQ(store->thermals().size(), 1);
  EXPECT_EQ(store->hottestValue().toDouble(), 50.0);
}

// Neither elapsed time nor opening the view leads to a read when the source reports no inputs.
TEST_F(SensorStoreTest, AMachineWithoutTemperatureInputsIsNeverRead) {
  source->hasInputs = false;
  read(t0);
  read(t0.addSecs(31), true);
  read(t0.addSecs(60));
  EXPECT_EQ(source->reads, 0);
  EXPECT_TRUE(store->thermals().isEmpty());
}

// A warning needs a change of state, so each step sets a temperature that moves the state. The
// overheat value sent with each reading is judged separately from the toasts.
TEST_F(SensorStoreTest, StateChangesIntoSeriousOrCriticalWarn) {
  QList<Thermals::Overheat> overheat;
  QObject::connect(store.get(), &SensorStore::thermalsRead,
                   [&](const QList<ThermalReading>&, Thermals::Overheat o) { overheat << o; });
  source->set({sensor(99)});  // serious already at the first reading: it only seeds
  read(t0);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(store->thermalStateName(), "serious");

  source->set({sensor(100)});
  // The callback is asked when the warning is made, so the name must be set before the read.
  busiest = QStringLiteral("GitLab");
  read(t0.addSecs(30));
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0].first.title, "Máy đang rất nóng");
  EXPECT_EQ(toasts[0].first.tint, QColor(0xFF, 0x3B, 0x30));
  EXPECT_EQ(toasts[0].first.subtitle, "GitLab đang chạy nặng");
  EXPECT_TRUE(toasts[0].first.toPhone);
  EXPECT_TRUE(toasts[0].second);

  // Cooling down gives no toast but is needed in between: it makes the later 85 a fresh step into
  // serious.
  source->set({sensor(60)});
  read(t0.addSecs(60));
  source->set({sensor(85)});
  busiest.reset();
  read(t0.addSecs(90));
  // At 85 the state warns, while the overheat value stays unchanged after "cool". The two do not
  // share one limit.
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[1].first.title, "Máy đang nóng");
  EXPECT_EQ(toasts[1].first.tint, QColor(0xFF, 0x95, 0x00));
  EXPECT_EQ(toasts[1].first.subtitle, "Nên đóng bớt ứng dụng nặng");
  EXPECT_EQ(overheat, (QList<Thermals::Overheat>{Thermals::Overheat::hot, Thermals::Overheat::hot,
                                                 Thermals::Overheat::cool, Thermals::Overheat::unchanged}));

  AppSettings::shared().set(ModuleID::health, false);
  // Called directly, so the module switch is tested without a reading. Fair, sent once the module
  // is on again, is below the warning states and stays silent too.
  store->thermalChanged(ThermalState::critical);
  EXPECT_EQ(toasts.size(), 2) << "no heat warning with the health module off";
  AppSettings::shared().set(ModuleID::health, true);
  store->thermalChanged(ThermalState::fair);
  EXPECT_EQ(toasts.size(), 2);
}

TEST(SensorStoreStatic, BusiestJobIsTheFirstWorkingJobsName) {
  ItemState idle{WatchItem{}, {Job{"1", "Idle", "", false}}};
  ItemState busy{WatchItem{}, {Job{"2", "GitLab · build", "", true}, Job{"3", "Other", "", true}}};
  // The idle item is passed over, the first working job wins over the second, and its title
  // "GitLab · build" is cut at the separator. Without a working job there is no name at all.
  EXPECT_EQ(SensorStore::busiestJobName({idle, busy}), QStringLiteral("GitLab"));
  EXPECT_FALSE(SensorStore::busiestJobName({idle}));
}
