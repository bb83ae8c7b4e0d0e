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
    StoreServices services = recording();
    services.syncRecord = [this](const Toast& t) { announced << t.title; };
    make(std::move(services));
    SystemStores::Sources s;
    s.bluetooth = std::move(bluetooth);
    s.usbRoot = "/nonexistent-usb";
    s.temperatures = std::make_shared<FakeTemperatures>();
    stores = std::make_unique<SystemStores>(*model, std::move(s));
    stores->plug();
  }
  QStringList queued() const {
    QStringList out;
    if (model->toast()) out << model->toast()->title;
    for (const Toast& t : model->toastQueue()) out << t.title;
    return out;
  }
  std::unique_ptr<SystemStores> stores;
  QStringList announced;  // every toast handed to the announcement, in order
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

TEST_F(SystemStoresTest, DevicesAreScannedEveryFifthTick) {
  auto bt = std::make_shared<FakeBluetooth>();
  plug(bt);
  ASSERT_TRUE(waitFor([&] { return stores->devices().scanned(); }));
  bt->set(QList<BluetoothDevice>{{"AA", "Mouse", "input-mouse", std::nullopt, std::nullopt, std::nullopt}});
  for (int i = 0; i < 5; ++i) scheduler.advance(1);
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
