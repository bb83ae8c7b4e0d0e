// Loads every fan view offscreen over a simulated machine and fails on any QML warning.
#include "FakeHelper.h"
#include "app/QmlModule.h"
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "smc/SimulatedSmc.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// Each view file is its own test with a fresh engine. The engine belongs to the fixture, so it
// outlives the views, the store and the controller, which are locals of the test body.
class FanViews : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Started before the engine is prepared, so warnings from that step count too.
    QmlWarnings::start();
    QmlModule::prepare(engine);
  }
  void TearDown() override { QmlWarnings::stop(); }
  TempHome home;
  QQmlEngine engine;
};
}  // namespace

TEST_P(FanViews, LoadsWithoutWarnings) {
  FakeService service;
  FanControl control(&service, true);
  FanStore store(&control,
                 FanStore::transportReader(std::shared_ptr<SmcTransport>(SimulatedSmc::demo(false))), true);
  // Starts a read whose result arrives through the event loop, hence the wait below.
  store.tick(QDateTime::currentDateTimeUtc());
  QDeadlineTimer deadline(20000);
  while (store.reading() && !deadline.hasExpired()) QCoreApplication::processEvents();
  store.thermalsRead({{"CPU die", 52}, {"GPU", 47}});
  // Without fans the views could load with nothing to show, and the test would prove little.
  ASSERT_EQ(store.fans().size(), 2);

  QQmlComponent component(&engine, QmlModule::url(GetParam()));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  const QString file = GetParam();
  // Passed as initial properties, so they are in place before the view's bindings are first
  // evaluated; setting them later could raise warnings about null objects.
  QVariantMap props;
  if (file == "NotchFanPanel.qml" || file == "FanPane.qml")
    props.insert("store", QVariant::fromValue(&store));
  if (file == "FanEnableControl.qml") props.insert("control", QVariant::fromValue(&control));
  // These two views take plain numbers instead of an object, and they name the speed differently:
  // rpm for the rotor, value for the slider.
  if (file == "FanSpeedSlider.qml" || file == "FanRotor.qml")
    props = {{"minimum", 1200}, {"maximum", 6000}, {file == "FanRotor.qml" ? "rpm" : "value", 4000}};
  // The window outlives the view that is shown in it.
  QQuickWindow window;
  std::unique_ptr<QObject> view(component.createWithInitialProperties(props));
  ASSERT_NE(view, nullptr) << component.errorString().toStdString();
  auto* item = qobject_cast<QQuickItem*>(view.get());
  ASSERT_NE(item, nullptr);
  // Sets only the visual parent; the view is still owned by the unique_ptr.
  item->setParentItem(window.contentItem());
  item->setWidth(420);
  window.resize(440, 600);
  window.show();
  QCoreApplication::processEvents();
  // Changes the controller while the view is live, so bindings that warn only on an update are
  // caught as well. "CPU die" matches a sensor fed to the store above.
  control.enable();
  control.setChoice(0, FanChoice::sensor("CPU die", 55, 85));
  control.setHot(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fans, FanViews,
                         ::testing::Values("NotchFanPanel.qml", "FanPane.qml", "FanEnableControl.qml",
                                           "FanSpeedSlider.qml", "FanRotor.qml"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the part from the dot on is dropped.
                           return QString(info.param).section('.', 0, 0).toStdString();
                         });
