// The open island with the machine's side drawn offscreen: the header's temperature and fans
// button, the fan panel opened from it over the simulated fans, and the devices card. Screenshots
// under <build>/artifacts/island-*.png.
#include "IslandFixture.h"
#include "app/QmlModule.h"
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "notch/NotchView.h"
#include "settings/AppSettings.h"
#include "store/NotchState.h"
#include "support/FramePanel.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace {
void runFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QQuickItem* named(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = named(child, name)) return hit;
  return nullptr;
}

bool visibleOnScreen(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() == 0) return false;
  return item && item->width() > 0 && item->height() > 0;
}
}  // namespace

TEST(IslandMachineScreens, HeaderFansPanelAndDevices) {
  QmlWarnings::start();
  TempHome home;
  AppSettings::shared().setDisabled({});
  AppSettings::shared().setModules(ModuleID::allCases());
  AppSettings::shared().setSystemLoad(true);
  island::RecordingActions actions;
  QQmlEngine engine;
  QmlModule::prepare(engine);
  NotchState shell;
  shell.setIsland(true);
  shell.setNotch(QSizeF(185, 32));
  NotchView view(AppSettings::shared(), actions);
  // The simulated machine of the demonstration: two fans that answer reads off the main thread.
  FanStore* fans = FanStore::makeDefault(true, &view);
  fans->updateFans(QDateTime::currentDateTimeUtc(), true);
  QDeadlineTimer read(20000);
  while (fans->fans().isEmpty() && !read.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_EQ(fans->fans().size(), 2);
  view.system()->setFanStore(fans);

  QQmlComponent component(&engine, QmlModule::url("NotchPlaceholder.qml"));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  std::unique_ptr<QObject> root(component.createWithInitialProperties(
      {{"state", QVariant::fromValue(&shell)}, {"view", QVariant::fromValue(&view)}}));
  ASSERT_NE(root, nullptr);
  auto* top = qobject_cast<QQuickItem*>(root.get());
  FramePanel panel;
  panel.setColor(QColor("#2050A0"));
  panel.setContent(top);
  panel.placePanel(QRectF(0, 0, 720, 700), QSizeF(185, 32), 4);
  panel.show();

  IslandInputs& in = view.edit();
  in.machine.fanBackend = true;
  in.machine.fans = fans->fans();
  in.machine.thermals = {{"Package id 0", 71.6}, {"nvme Composite", 44}};
  in.deviceList = {
      {"bt:AA", "AirPods Pro", "airpodspro", "L 100% · R 12% · Hộp 5%", 12, std::nullopt},
      {"bt:BB", "MX Master 3S", "computermouse", "64%", 64, std::nullopt},
      {"usb:1-2:USB Keyboard", "USB Keyboard", "keyboard", std::nullopt, std::nullopt, std::nullopt}};
  shell.setExpanded(true);
  auto shot = [&](const QString& name) {
    view.refresh();
    runFor(700);
    const QImage image = panel.grabWindow();
    const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
    QDir().mkpath(dir);
    image.save(dir + "/island-" + name + ".png");
    return image;
  };

  shot("header-fans");
  QQuickItem* button = named(top, "fansButton");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(visibleOnScreen(button));
  EXPECT_TRUE(visibleOnScreen(named(top, "headerTemperature")));
  EXPECT_TRUE(visibleOnScreen(named(top, "deviceChip-bt:AA")));
  const double closedHeight = shell.openSize().height();

  // The button's press opens the fan panel under the header; the panel grows the island.
  QMetaObject::invokeMethod(button, "clicked");
  shot("fan-panel");
  EXPECT_TRUE(view.system()->showFans());
  EXPECT_TRUE(fans->fanPanelOpen());
  EXPECT_GT(shell.openSize().height(), closedHeight + 40) << "the fan rows take room";

  // Fan control switched on over the simulated machine's stand-in helper: the fan rows show.
  fans->control()->enable();
  QDeadlineTimer on(20000);
  while (!(fans->control()->enabled() && fans->control()->available()) && !on.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(fans->control()->available()) << fans->control()->status().toStdString();
  const double enableHeight = shell.openSize().height();
  shot("fan-panel-rows");
  EXPECT_GT(shell.openSize().height(), enableHeight) << "two fan rows with presets";

  // No fan backend: the right column is empty, the fan panel gone even though it was asked for.
  view.edit().machine.fanBackend = false;
  shot("no-fan-backend");
  EXPECT_FALSE(visibleOnScreen(named(top, "fansButton")));
  EXPECT_FALSE(view.system()->fanPanel());

  fans->control()->disable();
  root.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QmlWarnings::stop();
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}
