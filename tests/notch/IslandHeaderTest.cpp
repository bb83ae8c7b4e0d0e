// The open island's header right of the camera, the fan panel under it and the devices card:
// rules in tables, then the view-model and the store feed end to end.
#include "IslandFixture.h"
#include "analytics/Track.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "notch/IslandHeader.h"
#include "notch/NotchView.h"
#include "notch/StoreFeed.h"
#include "notch/cards/DeviceChips.h"
#include "platform/linux/BluezDevices.h"
#include "settings/AppSettings.h"
#include "store/DeviceStore.h"
#include "store/Model.h"
#include "store/SensorStore.h"
#include "support/DBusMock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QLocale>

namespace {
// These match the colours the temperature cases expect, and the feed test compares against kRed
// again, so both tests hold to the same red.
const QColor kRed(255, 69, 58), kOrange(255, 159, 10), kGreen(48, 209, 88);

// Handles waiting events in slices of up to 20 ms until the condition holds or the time runs out.
// It reports the outcome instead of asserting, so callers wrap it in ASSERT_TRUE or use its value.
bool spin(const std::function<bool()>& done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asks once more rather than returning whether time ran out, so a condition met during the last
  // slice still counts.
  return done();
}
}  // namespace

// The colour comes from the unrounded reading and the text from the rounded one, so the two can
// seem to disagree near a limit: 84.5 shows "85°" but stays orange, and 59.6 shows "60°" but stays
// green. Both limits are inclusive, with exactly 60 orange and exactly 85 red.
TEST(IslandHeader, TemperatureIndicator) {
  // The expected words and tooltips are the Vietnamese strings, so this is set before any text is
  // built.
  L10n::testing = true;
  struct Case {
    const char* name;
    QList<ThermalReading> thermals;
    // Decides the text and colour when the list gives no usable reading. With one it has no say:
    // 59.6 under the fair state is still green, while fair without a reading is orange.
    ThermalState state;
    // False when the list is empty or holds just an out-of-range value such as 130. The text is
    // then a word for the state and the tooltip is empty.
    bool reading;
    QString text;
    QColor color;
    QString tooltip;
  } cases[] = {
      {"hottest wins, halves round up",
       {{"GPU", 41}, {"CPU", 84.5}},
       ThermalState::nominal,
       true,
       "85°",
       kOrange,
       "Nhiệt độ: CPU 84.5°C"},
      {"85 is red", {{"CPU", 85}}, ThermalState::nominal, true, "85°", kRed, "Nhiệt độ: CPU 85.0°C"},
      {"60 is orange", {{"CPU", 60}}, ThermalState::nominal, true, "60°", kOrange, "Nhiệt độ: CPU 60.0°C"},
      {"below 60 green, text rounded",
       {{"CPU", 59.6}},
       ThermalState::fair,
       true,
       "60°",
       kGreen,
       "Nhiệt độ: CPU 59.6°C"},
      {"first on a tie",
       {{"A", 50}, {"B", 50}},
       ThermalState::nominal,
       true,
       "50°",
       kGreen,
       "Nhiệt độ: A 50.0°C"},
      {"nothing in range: the state word", {{"bogus", 130}}, ThermalState::nominal, false, "Mát", kGreen, ""},
      {"no reading, fair", {}, ThermalState::fair, false, "Ấm", kOrange, ""},
      {"no reading, serious", {}, ThermalState::serious, false, "Nóng", kRed, ""},
      {"no reading, critical", {}, ThermalState::critical, false, "Nóng", kRed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IslandHeader::Temperature t = IslandHeader::temperature(c.thermals, c.state);
    EXPECT_EQ(t.symbol, "thermometer.medium");
    EXPECT_EQ(t.reading, c.reading);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.color, c.color);
    EXPECT_EQ(t.tooltip, c.tooltip);
  }
  // The tooltip's degrees follow the user's locale.
  const QLocale before;
  // The default locale belongs to the whole process, so it is saved first and put back after the
  // check. The check is an EXPECT, which lets the restoring line run even when the comparison
  // fails.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // One decimal is kept, so 72.25 becomes 72,3 with the German comma.
  EXPECT_EQ(IslandHeader::temperature({{"CPU", 72.25}}, ThermalState::nominal).tooltip,
            "Nhiệt độ: CPU 72,3°C");
  QLocale::setDefault(before);
}

// The button draws on the fans in separate ways. The rotor follows the fastest fan, and stands
// still when that fan is unreadable; the visible text takes the fastest readable fan; the
// accessibility text keeps the fastest reported speed either way. With 2100 and an unreadable
// 2300, that gives rotor 0, text "2100" and "2300 rpm" for accessibility.
TEST(IslandHeader, FansButton) {
  L10n::testing = true;
  const QColor white70 = QColor::fromRgbF(1, 1, 1, 0.7);
  const QColor purple(191, 90, 242);
  struct Case {
    const char* name;
    QList<FanReading> fans;
    // Numbers of the fans that can't be read. Such a fan still has a speed in its reading, so the
    // set and not the speed tells that it must not be shown.
    QSet<int> unavailable;
    // Shows up in the tint when a fan is forced: purple when it is set, cyan when it is not. The
    // rows with no forced fan expect white at 70 %.
    std::optional<QColor> accent;
    // The maximum stays that of the fastest fan even when its rotor is held at 0: with fan 1
    // unreadable the pair is 0 and 6200. On a tie the first fan supplies it, so two standing fans
    // give 6000.
    int rotorRpm, rotorMax;
    // Standing still and being unreadable differ here: fans at 0 rpm hide the speed, while
    // unreadable fans keep it shown as a dash.
    bool speedShown;
    QString speed;
    bool secondary;
    QColor tint;
    QString accessibility;
  } cases[] = {
      {"fastest fan drives the rotor and the text",
       {{0, 2100, 1200, 6000, 2100, false}, {1, 2300, 1200, 6200, 2300, false}},
       {},
       std::nullopt,
       2300,
       6200,
       true,
       "2300",
       false,
       white70,
       "Quạt, 2300 rpm"},
      {"first on a tie",
       {{0, 2000, 1000, 5000, 0, false}, {1, 2000, 1200, 6200, 0, false}},
       {},
       std::nullopt,
       2000,
       5000,
       true,
       "2000",
       false,
       white70,
       "Quạt, 2000 rpm"},
      {"a forced fan takes the accent, cyan without one",
       {{0, 4000, 1200, 6000, 4000, true}},
       {},
       std::nullopt,
       4000,
       6000,
       true,
       "4000",
       false,
       QColor(Qt::cyan),
       "Quạt, 4000 rpm"},
      {"the user's accent",
       {{0, 4000, 1200, 6000, 4000, true}},
       {},
       purple,
       4000,
       6000,
       true,
       "4000",
       false,
       purple,
       "Quạt, 4000 rpm"},
      {"every fan unreadable: a dash in the secondary colour",
       {{0, 2100, 1200, 6000, 0, false}, {1, 2300, 1200, 6200, 0, false}},
       {0, 1},
       std::nullopt,
       0,
       6200,
       true,
       "—",
       true,
       white70,
       "Quạt, 2300 rpm"},
      {"the fastest unreadable: rotor still, the readable speed shows",
       {{0, 2100, 1200, 6000, 0, false}, {1, 2300, 1200, 6200, 0, false}},
       {1},
       std::nullopt,
       0,
       6200,
       true,
       "2100",
       false,
       white70,
       "Quạt, 2300 rpm"},
      {"standing fans: no speed text, the fan word alone",
       {{0, 0, 1200, 6000, 0, false}, {1, 0, 1200, 6200, 0, false}},
       {},
       std::nullopt,
       0,
       6000,
       false,
       "0",
       true,
       white70,
       "Quạt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = IslandHeader::fansButton(c.fans, c.unavailable, c.accent);
    // The result is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(b);
    EXPECT_EQ(b->rotorRpm, c.rotorRpm);
    EXPECT_EQ(b->rotorMaximum, c.rotorMax);
    EXPECT_EQ(b->speedShown, c.speedShown);
    // The text counts just while it is shown, so the "0" in the standing-fans row is not compared.
    if (c.speedShown) {
      EXPECT_EQ(b->speedText, c.speed);
    }
    EXPECT_EQ(b->speedSecondary, c.secondary);
    EXPECT_EQ(b->tint, c.tint);
    EXPECT_EQ(b->tooltip, "Quạt & nhiệt độ");
    EXPECT_EQ(b->accessibility, c.accessibility);
  }
  EXPECT_FALSE(IslandHeader::fansButton({}, {}, std::nullopt)) << "no fans, no button";
}

// The right column needs both a fan backend and the load setting. The fan panel needs those two
// and also the user's request and at least one fan, so it can't be open over an empty column.
TEST(IslandHeader, WhatTheRightColumnAndTheFanRowHold) {
  struct Case {
    bool backend, load, showFans, fans;
    bool right, panel;
  } cases[] = {
      {true, true, true, true, true, true},     // opened with fans
      {true, true, false, true, true, false},   // not opened
      {true, true, true, false, true, false},   // no fans read
      {false, true, true, true, false, false},  // no fan backend: an empty column, no panel
      {true, false, true, true, false, false},  // load setting off
  };
  for (const Case& c : cases) {
    // The rows have no names, so the trace prints the four inputs to identify the one that failed.
    SCOPED_TRACE(testing::Message() << c.backend << c.load << c.showFans << c.fans);
    EXPECT_EQ(IslandHeader::rightContent(c.backend, c.load), c.right);
    EXPECT_EQ(IslandHeader::fanPanel(c.backend, c.load, c.showFans, c.fans), c.panel);
  }
}

// A chip shows the battery percentage when the device has one and falls back to the device's name
// when it has none, as the keyboard does. The tooltip joins name and detail with a dot, or is the
// bare name when there is no detail.
TEST(IslandHeader, DeviceChips) {
  // The chip uses the separate number 12, not the smallest figure in the detail text, which is the
  // 5 % at its end. The "icon:" prefix is cut off, leaving "audio-headset" as the icon name.
  Device pods{"bt:AA", "AirPods Pro", "airpodspro", "L 100% · R 12% · Hộp 5%", 12, "icon:audio-headset"};
  Device mouse{"bt:BB", "MX Master 3S for Business", "computermouse", "45%", 45, std::nullopt};
  Device keyboard{"usb:1-2:USB Keyboard", "USB Keyboard", "keyboard",
                  std::nullopt,           std::nullopt,   std::nullopt};
  // This device and the next sit on either side of the low-battery limit: 21 is not low, 20 is.
  Device edge{"bt:CC", "Pen", "dot.radiowaves.left.and.right", "21%", 21, std::nullopt};
  Device twenty{"bt:DD", "Pad", "gamecontroller", "20%", 20, std::nullopt};
  const QList<DeviceChips::Chip> chips = DeviceChips::chips({pods, mouse, keyboard, edge, twenty});
  const QList<DeviceChips::Chip> expected{
      // The Bluetooth service's icon name is drawn from the icon theme in place of the symbol.
      {"bt:AA", "airpodspro", "12%", false, true, "AirPods Pro · L 100% · R 12% · Hộp 5%", "audio-headset"},
      {"bt:BB", "computermouse", "45%", false, false, "MX Master 3S for Business · 45%"},
      {"usb:1-2:USB Keyboard", "keyboard", "USB Keyboard", true, false, "USB Keyboard"},
      {"bt:CC", "dot.radiowaves.left.and.right", "21%", false, false, "Pen · 21%"},
      {"bt:DD", "gamecontroller", "20%", false, true, "Pad · 20%"},
  };
  // Comparing whole lists also pins the order and the count: one chip for each device, in the
  // order given.
  EXPECT_EQ(chips, expected);
  EXPECT_EQ(DeviceChips::tint(std::nullopt), QColor(10, 132, 255));
  EXPECT_EQ(DeviceChips::tint(QColor(Qt::green)), QColor(Qt::green));
}

// The members are built in the order they are declared: the temporary home comes first, before the
// view touches the shared settings, and the actions exist before the view that is given them.
// Destruction runs the other way, so the view goes first.
class IslandMachineView : public ::testing::Test {
 protected:
  // The settings object is shared by the whole process, so values left by an earlier test are
  // overwritten here.
  void SetUp() override {
    AppSettings::shared().setDisabled({});
    AppSettings::shared().setModules(ModuleID::allCases());
    AppSettings::shared().setSystemLoad(true);
  }
  TempHome home;
  island::RecordingActions actions;
  NotchView view{AppSettings::shared(), actions, {}};
};

TEST_F(IslandMachineView, FanPanelOpensFromTheButtonAndClosesOnEveryExpandChange) {
  // The view's own system object, so changes made through the view are seen through this reference
  // after each refresh.
  IslandSystem& s = *view.system();
  // Inputs are written through edit(), and the test calls refresh() before it looks at what they
  // produce.
  view.edit().machine.fanBackend = true;
  view.edit().machine.fans = {{0, 2100, 1200, 6000, 2100, false}};
  view.edit().machine.thermals = {{"CPU", 52}};
  view.setExpanded(true);
  view.refresh();
  ASSERT_TRUE(s.right());
  EXPECT_EQ(s.temperature().value<TemperatureView>().text, "52°");
  EXPECT_EQ(s.fansButton().value<FansButtonView>().speedText, "2100");

  // Records the request to show the fans. Whether the panel really shows is a separate question,
  // answered by fanPanel(), which also wants a store.
  s.toggleFans();
  EXPECT_TRUE(s.showFans());
  EXPECT_FALSE(s.fanPanel()) << "no fan store to draw from";
  auto* store = FanStore::makeDefault(true, &view);
  // Takes effect at once: the earlier request still stands, so the panel shows without another
  // toggle or refresh.
  s.setFanStore(store);
  EXPECT_TRUE(s.fanPanel());
  EXPECT_TRUE(store->fanPanelOpen()) << "the store reads faster while the panel is open";

  view.setExpanded(false);
  view.refresh();
  EXPECT_FALSE(s.showFans());
  EXPECT_FALSE(s.fanPanel());
  EXPECT_FALSE(store->fanPanelOpen());
  view.setExpanded(true);
  view.refresh();
  EXPECT_FALSE(s.showFans()) << "every opening starts with the panel closed";

  // Load setting off: an empty right column, and the panel stays shut even when asked.
  AppSettings::shared().setSystemLoad(false);
  // The island is open and the request was cleared by closing it, so this toggle asks for the
  // panel again. With the load setting off, fanPanel() must still be false.
  s.toggleFans();
  view.refresh();
  EXPECT_FALSE(s.right());
  // An empty column hands out an invalid value rather than a blank temperature.
  EXPECT_FALSE(s.temperature().isValid());
  EXPECT_FALSE(s.fanPanel());
  // Put back because the settings outlive this test.
  AppSettings::shared().setSystemLoad(true);
}

// The width is twice the left side, plus the notch width, plus 32, but at least 480. A left side
// of 200 with a 185 notch gives 400 + 185 + 32 = 617.
TEST_F(IslandMachineView, PanelWidthFollowsTheMeasuredLeftSide) {
  AppSettings::shared().setSize(NotchSize::compact);
  view.setIsland(false);
  view.setNotchWidth(185);
  // 2 * 100 + 185 + 32 is 417, and even with 120 a side it would be 457, so the lower limit of 480
  // applies.
  view.system()->setTopLeftWidth(100);
  EXPECT_EQ(view.panelWidth(), 480) << "never narrower than the 120 pt right column allows";
  view.system()->setTopLeftWidth(200);
  EXPECT_EQ(view.panelWidth(), 617);
  // An island keeps the gap of its notch size (12 wide on a screen without a camera housing).
  view.setIsland(true);
  // Turning the island on changes nothing by itself; the width moves once the notch width does.
  EXPECT_EQ(view.panelWidth(), 617);
  view.setNotchWidth(12);
  // 2 * 200 + 12 + 32 is 444, which falls under the limit again.
  EXPECT_EQ(view.panelWidth(), 480);
  view.system()->setTopLeftWidth(260);
  // This comes to 564, above the limit, so the measured side decides the width once more.
  EXPECT_EQ(view.panelWidth(), 2 * 260 + 12 + 32);
}

TEST_F(IslandMachineView, DevicesCardListsTheConnectedDevices) {
  view.setExpanded(true);
  view.edit().deviceList = {
      {"bt:AA", "Buds", "airpods", "64%", 64, std::nullopt},
      {"usb:1-1:Mouse", "Mouse", "computermouse", std::nullopt, std::nullopt, std::nullopt}};
  view.refresh();
  // Reads the view's cards afresh on each call, so it can be asked again after every refresh. An
  // empty result means that no devices card exists.
  auto devicesCard = [&]() -> std::optional<CardView> {
    for (const QVariant& c : view.cards())
      if (c.value<CardView>().kind == "devices") return c.value<CardView>();
    return std::nullopt;
  };
  const auto card = devicesCard();
  ASSERT_TRUE(card);
  // The rows are indexed below, so a wrong count must stop the test.
  ASSERT_EQ(card->rows.size(), 2);
  EXPECT_EQ(card->rows[0].value<DeviceChipView>().text, "64%");
  EXPECT_EQ(card->rows[1].value<DeviceChipView>().text, "Mouse");
  EXPECT_EQ(card->tint, QColor(10, 132, 255));

  // The device list is left filled, so the card can be missing just because of the setting.
  AppSettings::shared().setDisabled({ModuleID::devices});
  view.refresh();
  EXPECT_FALSE(devicesCard()) << "a disabled module has no section";
  // The module is enabled again before the list is emptied, which leaves the empty list as the one
  // reason for the missing card.
  AppSettings::shared().setDisabled({});
  view.edit().deviceList.clear();
  view.refresh();
  EXPECT_FALSE(devicesCard()) << "no devices, no card";
}

// The real stores through the feed: a device scan, a temperature reading and the simulated fans.
TEST(MachineFeed, DevicesTemperaturesAndFansReachTheIsland) {
  TempHome home;
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(ModuleID::allCases());
  AppSettings::shared().setSystemLoad(true);
  Model model;
  // No Bluetooth source and a USB folder inside the temporary home keep the devices of the machine
  // running the test out of the result. The callback drops any toast.
  DeviceStore devices(nullptr, home.path() + "/usb", AppSettings::shared(), [](const Toast&, bool) {});
  SensorStore sensors(nullptr, AppSettings::shared(), [](const Toast&, bool) {}, {});
  FanStore* fans = FanStore::makeDefault(true, &model);
  StoreFeed feed(model);
  NotchView view(AppSettings::shared(), feed, {});
  feed.attach(view);
  // Order matters for reading this test: the view is attached first, then the stores are handed to
  // the feed, and the readings below arrive afterwards through it.
  feed.setMachine(&devices, &sensors, fans);
  view.setExpanded(true);

  devices.devicesFound(QList<Device>{});  // the first scan only seeds
  devices.devicesFound(QList<Device>{{"bt:AA", "Buds", "airpods", "15%", 15, std::nullopt}});
  // 88.4 rounds down to "88°" and lies above the limit of 85, hence the red expected below.
  sensors.apply({{"Package id 0", 88.4, 90.0, 100.0}});
  // The fans are read asynchronously, so the button is waited for below instead of being checked
  // straight away.
  fans->updateFans(QDateTime::currentDateTimeUtc(), true);

  IslandSystem& s = *view.system();
  ASSERT_TRUE(spin([&] { return s.fansButton().isValid(); })) << "no fans button";
  const FansButtonView b = s.fansButton().value<FansButtonView>();
  EXPECT_EQ(b.speedText, "2300") << "the simulated machine's faster fan";
  const TemperatureView t = s.temperature().value<TemperatureView>();
  EXPECT_EQ(t.text, "88°");
  EXPECT_EQ(t.color, kRed);
  // Stays false when there is no devices card. A card without rows also leaves it false, since
  // value(0) on an empty list gives a default value instead of failing.
  bool low = false;
  for (const QVariant& c : view.cards())
    if (c.value<CardView>().kind == "devices")
      low = c.value<CardView>().rows.value(0).value<DeviceChipView>().low;
  EXPECT_TRUE(low) << "15 % shows red in the devices card";
  s.toggleFans();
  EXPECT_TRUE(s.fanPanel());
  EXPECT_EQ(s.fanStore(), fans);
}

// The island and its lock-screen copy share the fan store: only the island's fan panel sets the
// store's flag, once per change, so an open panel reads on the store's cadence and not on every
// redraw of either copy (each flip forced a read, whose result redrew both copies again).
TEST(MachineFeed, OnlyTheIslandsOwnFanPanelSetsTheStoresFlag) {
  TempHome home;
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(ModuleID::allCases());
  AppSettings::shared().setSystemLoad(true);
  Model model;
  FanStore* fans = FanStore::makeDefault(true, &model);
  // Counts the store's change signals, which stand for finished reads in this test.
  int reads = 0;
  QObject::connect(fans, &FanStore::fansChanged, [&] { ++reads; });
  // Waits until no read is under way, so that a read just set off has been counted before the
  // number is compared.
  auto settle = [&] { return spin([&] { return !fans->reading(); }); };
  // Two feeds over one model, each with its own view, while both are given the same fan store
  // below.
  StoreFeed feed(model), lockFeed(model);
  NotchView view(AppSettings::shared(), feed, {}), lock(AppSettings::shared(), lockFeed, {});
  lock.setLockScreen(true);
  feed.attach(view);
  lockFeed.attach(lock);
  feed.setMachine(nullptr, nullptr, fans);
  lockFeed.setMachine(nullptr, nullptr, fans);
  fans->updateFans(QDateTime::currentDateTimeUtc(), true);
  ASSERT_TRUE(spin([&] { return view.system()->fansButton().isValid(); }));
  view.setExpanded(true);
  view.refresh();

  // The first read and the opening of the island may already have counted, so the count starts
  // afresh just before the toggle.
  reads = 0;
  view.system()->toggleFans();
  ASSERT_TRUE(fans->fanPanelOpen());
  ASSERT_TRUE(settle());
  EXPECT_EQ(reads, 1) << "opening the panel reads once";
  // Settling after each round gives a read set off by a redraw time to finish and be counted,
  // instead of slipping past the check.
  for (int i = 0; i < 5; ++i) {
    view.refresh();
    lock.refresh();
    ASSERT_TRUE(settle());
  }
  EXPECT_TRUE(fans->fanPanelOpen());
  EXPECT_EQ(reads, 1) << "redraws of either copy read again";

  view.system()->toggleFans();
  EXPECT_FALSE(fans->fanPanelOpen());
  view.system()->toggleFans();
  // No refresh follows: closing the island has to clear the store's flag by itself.
  view.setExpanded(false);
  EXPECT_FALSE(fans->fanPanelOpen()) << "closing the island closes the panel";
}

// A Bluetooth device connecting and going away on a BlueZ bus (dbusmock) shows and leaves the
// island's devices card.
TEST(MachineFeed, BluetoothDeviceComesAndGoesInTheDevicesCard) {
  DBusMock mock;
  // Where the mock service can't be started the test is skipped with the reason, not failed.
  // GTEST_SKIP returns from the test, so nothing below runs.
  if (!mock.start("bluez5", "org.bluez")) {
    std::printf("SKIPPED: %s\n", qPrintable(mock.why()));
    GTEST_SKIP() << mock.why().toStdString();
  }
  TempHome home;
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(ModuleID::allCases());
  const QString mockIface = "org.bluez.Mock";
  mock.call("/", mockIface, "AddAdapter", {"hci0", "my-computer"});
  mock.call("/", mockIface, "AddDevice", {"hci0", "AA:BB:CC:DD:EE:FF", "Buds"});
  Model model;
  // The store listens on the mock's bus and not on the system's, so just the adapter and device
  // added above can appear.
  DeviceStore devices(std::make_shared<BluezDevices>(mock.bus()), home.path() + "/usb", AppSettings::shared(),
                      [](const Toast&, bool) {});
  StoreFeed feed(model);
  NotchView view(AppSettings::shared(), feed, {});
  feed.attach(view);
  feed.setMachine(&devices, nullptr, nullptr);
  view.setExpanded(true);
  devices.scanDevices();
  // The scan finishes later through the event loop. Waiting for it makes the empty card below a
  // result of the scan and not of checking too early.
  ASSERT_TRUE(waitFor([&] { return devices.scanned(); }));

  // Gives an empty list both when there is no devices card and when the card has no rows.
  auto chips = [&]() {
    QStringList texts;
    for (const QVariant& c : view.cards())
      if (c.value<CardView>().kind == "devices")
        for (const QVariant& r : c.value<CardView>().rows) texts << r.value<DeviceChipView>().text;
    return texts;
  };
  EXPECT_TRUE(chips().isEmpty());
  // The battery is added while the device is still disconnected, so its level is there once the
  // device connects. The percentage is sent as uchar because BlueZ declares it as a D-Bus byte; a
  // plain int would travel as another type.
  mock.call("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF", "org.freedesktop.DBus.Mock", "AddProperties",
            {"org.bluez.Battery1",
             QVariant::fromValue(QVariantMap{{"Percentage", QVariant::fromValue(uchar(18))}})});
  mock.call("/", mockIface, "ConnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  // Compares the whole list, so the wait ends when there is exactly one chip and it already shows
  // the level and not the name.
  ASSERT_TRUE(waitFor([&] { return chips() == QStringList{"18%"}; })) << chips().join(",").toStdString();
  mock.call("/", mockIface, "DisconnectDevice", {"hci0", "AA:BB:CC:DD:EE:FF"});
  ASSERT_TRUE(waitFor([&] { return chips().isEmpty(); })) << chips().join(",").toStdString();
}

// The load meters open the system monitor only where one is installed; otherwise they are no button.
TEST_F(IslandMachineView, LoadMetersOpenTheSystemMonitorWhereOneIsInstalled) {
  view.edit().load = qMakePair(0.42, 0.5);
  view.setExpanded(true);
  view.refresh();
  ASSERT_EQ(view.meters().size(), 2);
  EXPECT_FALSE(view.metersOpen());
  // The sentence about clicking must be missing from anywhere in the tooltip here, whereas further
  // down it must be the tooltip's ending. The load of 0.42 supplies the 42.
  EXPECT_FALSE(
      view.meters()[0].value<MeterView>().tooltip.contains(L("{0}% · bấm để mở Activity Monitor", 42)));
  // Calling it without a monitor must do nothing: no action is recorded, and so the island isn't
  // closed either.
  view.openSystemMonitor();
  EXPECT_TRUE(actions.calls.isEmpty());

  view.edit().systemMonitor = QStringLiteral("org.gnome.SystemMonitor");
  view.refresh();
  EXPECT_TRUE(view.metersOpen());
  EXPECT_TRUE(
      view.meters()[0].value<MeterView>().tooltip.endsWith(L("{0}% · bấm để mở Activity Monitor", 42)));
  view.openSystemMonitor();
  // The order is part of the check: the monitor is opened first, then the island closes.
  EXPECT_EQ(actions.calls, QStringList({"system monitor", "expanded 0"}));
}

// Stopping the timer from its card is recorded like stopping it from the menu.
TEST(StoreFeedActions, StoppingTheTimerFromTheCardIsRecorded) {
  TempHome home;
  Model model;
  StoreFeed feed(model);
  NotchView view(AppSettings::shared(), feed, {});
  feed.attach(view);
  QStringList events;
  // The listener is shared by the process and holds a reference to the local list, so it is
  // removed before that list goes out of scope.
  Track::setListener([&](const QString& name, const QVariantMap&) { events << name; });
  model.startTimer(5);
  // Goes from the view through the attached feed to the model, which is why the model's timer end
  // is empty afterwards.
  view.stopTimer();
  Track::setListener({});
  EXPECT_FALSE(model.timerEnd().has_value());
  // Exact equality also rules out a stop that is recorded twice.
  EXPECT_EQ(events, QStringList({"timer_start", "timer_stop"}));
}
