#include "app/MediaWiring.h"
#include "app/QmlModule.h"
#include "store/AudioStore.h"
#include "store/MediaStore.h"
#include "store/Model.h"
#include "support/FakeMedia.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QWindow>

namespace {
QWindow* guideWindow() {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->objectName() == QStringLiteral("browserGuideWindow") && w->isVisible()) return w;
  return nullptr;
}
}  // namespace

// The demonstration scenarios of the media half drive the sensor sample and the guide; the level
// sample reads the display's brightness.
TEST(MediaWiring, ScenariosAndTickReachTheStores) {
  TempHome home;
  Model model;
  QQmlEngine engine;
  QmlModule::prepare(engine);
  int brightnessReads = 0;
  int scans = 0;
  MediaWiring wiring(
      model, engine,
      [&]() -> std::optional<double> {
        ++brightnessReads;
        return 0.5;
      },
      [&] { ++scans; });
  // The level sample asks for the display's brightness about seven times a second.
  ASSERT_TRUE(spinUntil([&] { return brightnessReads >= 2; }, 5000));

  EXPECT_TRUE(wiring.demo(Scenario::Call));
  wiring.audio().sampleSensors();
  ASSERT_TRUE(spinUntil([&] { return wiring.audio().hasCall(); }));
  EXPECT_EQ(wiring.audio().callApp(), QStringLiteral("Zoom"));
  EXPECT_TRUE(wiring.audio().callVideo());
  EXPECT_TRUE(model.hasToast());  // the call-start toast went through the central store

  EXPECT_TRUE(wiring.demo(Scenario::Guide));
  ASSERT_TRUE(spinUntil([] { return guideWindow() != nullptr; }, 5000));
  EXPECT_TRUE(wiring.demo(Scenario::Guide));  // a second request replaces the first
  spinUntil([] { return false; }, 50);
  int windows = 0;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->objectName() == QStringLiteral("browserGuideWindow")) ++windows;
  EXPECT_EQ(windows, 1);
  // Closed, the guide's window is not kept.
  QPointer<QWindow> shown = guideWindow();
  ASSERT_NE(shown, nullptr);
  shown->close();
  EXPECT_TRUE(spinUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown.isNull();
  }));
  EXPECT_FALSE(wiring.demo(Scenario::Plug));
}
