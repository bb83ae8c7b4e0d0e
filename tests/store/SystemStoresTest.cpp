// The stores plugged into the central store's tick: what a user of the application sees.
#include "ModelTestSupport.h"
#include "l10n/L10n.h"
#include "platform/linux/BluezDevices.h"
#include "settings/AppSettings.h"
#include "store/SystemStores.h"
#include "support/DBusMock.h"
#include "support/FakeSystemSources.h"

namespace {
class SystemStoresTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    L10n::testing = true;
    AppSettings::shared().setDisabled({});
  }
  void TearDown() override {
    stores.reset();
    StoreTest::TearDown();
  }
  void plug(std::shared_ptr<BluetoothSource> bluetooth = std::make_shared<FakeBluetooth>()) {
    StoreSources sources = recording();
    sources.sync = sync;
    make(std::move(sources));
    SystemStores::Sources s;
    s.bluetooth = std::move(bluetooth);
    s.usbRoot = "/nonexistent-usb";
    s.temperatures = std::make_shared<FakeTemperatures>();
    stores = std::make_unique<SystemStores>(*model, std::move(s));
    stores->plug();
    model->setModuleSteps(std::make_shared<SystemSteps>(stores.get()));
  }
  QStringList queued() const {
    QStringList out;
    if (model->toast()) out << model->toast()->title;
    for (const Toast& t : model->toastQueue()) out << t.title;
    return out;
  }
  std::unique_ptr<SystemStores> stores;
  QStringList announced;  // every toast handed to the announcement, in order
  std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>(&announced, QString());
};
}  // namespace

TEST_F(SystemStoresTest, ACountdownStartedEndsWithItsToastThroughTheTick) {
  plug();
  model->startTimer(1);
  scheduler.advance(59);
  EXPECT_FALSE(queued().contains("Hết giờ"));
  scheduler.advance(2);
  EXPECT_EQ(queued().count("Hết giờ"), 1);
  EXPECT_FALSE(model->timerEnd());
  scheduler.advance(10);
  EXPECT_EQ(announced.count("Hết giờ"), 1) << "the countdown ends once";
}

// Every fifth tick scans; the Bluetooth service, which signals its changes, is asked by every
// twelfth scan even when it said nothing.
TEST_F(SystemStoresTest, DevicesAreScannedEveryFifthTick) {
  auto bt = std::make_shared<FakeBluetooth>();
  plug(bt);
  ASSERT_TRUE(waitFor([&] { return stores->devices().scanned(); }));
  bt->set(QList<BluetoothDevice>{{"AA", "Mouse", "input-mouse", std::nullopt, std::nullopt, std::nullopt}});
  const int asked = bt->reads;
  for (int scans = 1; scans <= 12; ++scans) {
    for (int i = 0; i < 5; ++i) scheduler.advance(1);
    ASSERT_TRUE(waitFor([&] { return !stores->devices().busy(); }));
    EXPECT_EQ(bt->reads, asked + (scans == 12 ? 1 : 0)) << scans;
  }
  ASSERT_TRUE(waitFor([&] { return stores->devices().count() == 1; }));
  EXPECT_EQ(announced, QStringList{"Mouse đã kết nối"});
}

TEST_F(SystemStoresTest, ABluetoothDevicePluggedAndUnpluggedOnTheBus) {
  DBusMock mock;
  if (!mock.start("bluez5", "org.bluez")) {
    std::printf("SKIPPED: %s\n", qPrintable(mock.why()));
    GTEST_SKIP() << mock.why().toStdString();
  }
  mock.call("/", "org.bluez.Mock", "AddAdapter", {"hci0", "my-computer"});
  mock.call("/", "org.bluez.Mock", "AddDevice", {"hci0", "11:22:33:44:55:66", "Speaker"});
  plug(std::make_shared<BluezDevices>(mock.bus()));
  ASSERT_TRUE(waitFor([&] { return stores->devices().scanned(); }));
  mock.call("/", "org.bluez.Mock", "ConnectDevice", {"hci0", "11:22:33:44:55:66"});
  ASSERT_TRUE(waitFor([&] { return announced.contains("Speaker đã kết nối"); }));
  scheduler.advance(2.5);  // the second scan after the change finds nothing new
  mock.call("/", "org.bluez.Mock", "DisconnectDevice", {"hci0", "11:22:33:44:55:66"});
  // A scan already in flight may have read the device still connected; the follow-up scan two
  // seconds after the change sees it gone.
  ASSERT_TRUE(waitFor([&] {
    scheduler.advance(0.25);
    return announced.contains("Speaker đã ngắt kết nối");
  }));
  EXPECT_EQ(announced.count("Speaker đã kết nối"), 1);
}

// Every second runs the store's tick, then the microphone and camera sample, then the system
// checks: the sample sees this second's tick and the checks see this second's sample.
TEST_F(SystemStoresTest, EachSecondRunsTickThenSensorSampleThenSystemChecks) {
  plug();
  QList<std::pair<int, int>> seen;  // ticks and system checks done when the sample runs
  stores->setSensorSample([&] { seen.append({model->ticks(), stores->system().systemTicks()}); });
  const int ticks = model->ticks();
  const int checks = stores->system().systemTicks();
  for (int i = 0; i < 3; ++i) scheduler.advance(1);
  ASSERT_EQ(seen.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[i], std::make_pair(ticks + i + 1, checks + i)) << "second " << i;
  EXPECT_EQ(stores->system().systemTicks(), checks + 3);
}
