/*
 * Runs the system scenarios against a real Model and SystemStores built without live sources, then
 * checks the toasts, the sample calendar and the text lines that describe events and devices.
 * Scenarios act on the stores, whose warnings travel through the model to the syncRecord callback,
 * where the fixture gathers the titles. The stores refer to the model, so they are made after it
 * and released before it. The time is passed in from a fake clock, which lets event starts be
 * compared exactly.
 */
#include "app/SystemScenarios.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/SystemStores.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
class SystemScenariosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L10n::testing = true;
    Prefs::standard().set(QStringLiteral("addedAgents"), true);
    Prefs::standard().set(QStringLiteral("addedLocalModels"), true);
    // The settings object is shared and outlives a single test, so the disabled set is emptied
    // before each one.
    AppSettings::shared().setDisabled({});
    StoreServices services;
    services.playSound = [](SoundEvent) {};
    services.postNotification = [](const Toast&) {};
    services.syncRecord = [this](const Toast& t) { announced << t.title; };
    model = std::make_unique<Model>(std::move(services));
    stores = std::make_unique<SystemStores>(*model, SystemStores::Sources{});
  }
  // Members are destroyed in reverse order of declaration, so announced would go before the model
  // whose callback appends to it. Releasing both objects here, stores first, keeps everything they
  // use alive until they are gone.
  void TearDown() override {
    stores.reset();
    model.reset();
  }
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  std::unique_ptr<Model> model;
  std::unique_ptr<SystemStores> stores;
  QStringList announced;
};
}  // namespace

TEST_F(SystemScenariosTest, HeatAndDiskScenariosWarnThroughTheStores) {
  const QDateTime now = clock.now();
  EXPECT_TRUE(SystemScenarios::run(Scenario::Hot, *model, *stores, now));
  EXPECT_TRUE(SystemScenarios::run(Scenario::HotCritical, *model, *stores, now));
  EXPECT_TRUE(SystemScenarios::run(Scenario::Disk, *model, *stores, now));
  EXPECT_EQ(announced, (QStringList{"Máy đang nóng", "Máy đang rất nóng", "Ổ đĩa sắp đầy"}));
  EXPECT_FALSE(stores->system().diskWarned()) << "the second figure re-arms";
  // The result tells whether the scenario was handled here: Close is not, while the three above
  // are.
  EXPECT_FALSE(SystemScenarios::run(Scenario::Close, *model, *stores, now));
}

TEST_F(SystemScenariosTest, SampleEventsStandInForTheCalendar) {
  const QDateTime now = clock.now();
  SystemScenarios::run(Scenario::Event, *model, *stores, now);
  const QList<CalEvent> events = stores->calendar().events();
  ASSERT_EQ(events.size(), 6);
  EXPECT_EQ(events[3].id, "d2true");
  // 245 seconds is four minutes and five seconds ahead.
  EXPECT_EQ(events[3].start, now.addSecs(245));
  EXPECT_TRUE(stores->calendar().debugEvents());
  stores->calendar().refreshEvents();  // suspended while samples show
  EXPECT_EQ(stores->calendar().events().size(), 6);

  // The meeting in four minutes is reminded by the tick.
  stores->plug();
  model->tick();
  EXPECT_TRUE(announced.contains("Họp sprint"));

  // Dismissing the first event marks it hidden in the line below; the check joins the flag to the
  // start of the second event, so it can only belong to the first.
  model->dismiss(events[0].id);
  const QString line =
      SystemScenarios::eventLine(stores->calendar().events(), model->dismissedEvents(), true, false);
  EXPECT_TRUE(line.startsWith("ALLDAY Sinh nhật mẹ "));
  EXPECT_TRUE(line.contains(" hidden=true | ALLDAY Nghỉ phép"));
  EXPECT_TRUE(line.endsWith(" · modules on=true auth=false"));

  // Clears the dismissals along with the samples.
  SystemScenarios::run(Scenario::NoEvent, *model, *stores, now);
  EXPECT_FALSE(stores->calendar().debugEvents());
  EXPECT_TRUE(model->dismissedEvents().isEmpty());
}

TEST(SystemScenarioLines, DeviceLine) {
  Device a{"bt:AA",      "Mouse",      "computermouse",
           std::nullopt, std::nullopt, QStringLiteral("icon:no-such-icon-here")};
  Device b{"usb:1-1:Receiver", "Receiver", "cable.connector", std::nullopt, std::nullopt, std::nullopt};
  // A device without art prints "nil", while one whose icon has no picture keeps its art key; both
  // report img=false.
  EXPECT_EQ(SystemScenarios::deviceLine({a, b}),
            "bt:AA art=icon:no-such-icon-here img=false | usb:1-1:Receiver art=nil img=false");
}
