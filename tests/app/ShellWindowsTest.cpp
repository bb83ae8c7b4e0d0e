#include "app/ShellWindows.h"
#include "l10n/L10n.h"
#include "store/NotchState.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>

namespace {
class Windows : public ::testing::Test {
 protected:
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  QQmlEngine engine;
  NotchState state;
  ShellWindows windows{engine, state};
};
}  // namespace

TEST_F(Windows, SettingsWindowIsMadeOnceAndComesBackAfterClosing) {
  int checks = 0;
  windows.beforeSettings = [&] { ++checks; };
  windows.showSettings();
  QWindow* first = windows.settingsWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->title(), L("Bảng điều khiển") + " – Quillmaren");
  EXPECT_EQ(first->size(), QSize(860, 620));
  first->close();
  EXPECT_FALSE(first->isVisible());
  windows.showSettings();
  EXPECT_EQ(windows.settingsWindow(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(checks, 2);
}

TEST_F(Windows, ClosingOnboardingHidesTheSameWizard) {
  windows.showOnboarding();
  QWindow* wizard = windows.onboardingWindow();
  ASSERT_NE(wizard, nullptr);
  // Its own title, apart from the settings window's.
  EXPECT_EQ(wizard->title(), L("Hướng dẫn") + " – Quillmaren");
  wizard->close();
  windows.showOnboarding();
  EXPECT_EQ(windows.onboardingWindow(), wizard);
  EXPECT_TRUE(wizard->isVisible());
}

// A new window of ours carries the application's picture and, whether or not a window manager
// places it, opens in the middle of the island's screen.
TEST_F(Windows, NewWindowsOpenInTheMiddleOfTheIslandsScreenWithTheirIcon) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  windows.islandScreen = [screen] { return screen; };
  windows.showSettings();
  QWindow* w = windows.settingsWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->icon().pixmap(32).isNull());
  const QRect area = screen->availableGeometry();
  // Centred, give or take the few pixels of frame the platform puts around it.
  EXPECT_NEAR(w->geometry().center().x(), area.center().x(), 4);
  EXPECT_NEAR(w->geometry().center().y(), area.center().y(), 4);
}

TEST_F(Windows, LeavingOnboardingByEachExit) {
  windows.showOnboarding();
  QPointer<QWindow> wizard = windows.onboardingWindow();
  QStringList panes;
  QObject::connect(&windows, &ShellWindows::openPane, [&](const QString& p) { panes << p; });
  // The wizard's own signal reports the exit.
  QMetaObject::invokeMethod(wizard, "finished", Q_ARG(QString, "phone"));
  EXPECT_EQ(windows.onboardingWindow(), nullptr);
  ASSERT_NE(windows.settingsWindow(), nullptr);
  EXPECT_TRUE(windows.settingsWindow()->isVisible());
  EXPECT_EQ(panes.count(), 0);  // one turn later, once the settings view exists
  scheduler.advance(0);
  ASSERT_EQ(panes.count(), 1);
  EXPECT_EQ(panes[0], "phone");

  windows.showOnboarding();
  EXPECT_NE(windows.onboardingWindow(), nullptr);
  windows.finishOnboarding("notch");
  EXPECT_TRUE(state.expanded());
  EXPECT_EQ(windows.onboardingWindow(), nullptr);

  windows.showOnboarding();
  windows.finishOnboarding("close");
  EXPECT_EQ(windows.onboardingWindow(), nullptr);
  EXPECT_EQ(panes.count(), 1);
}

TEST_F(Windows, AWindowLeftClosedIsReleasedAndMadeAgainWhenAskedFor) {
  windows.showSettings();
  QPointer<QWindow> settings = windows.settingsWindow();
  windows.showOnboarding();
  QPointer<QWindow> wizard = windows.onboardingWindow();
  ASSERT_TRUE(settings && wizard);
  settings->close();
  scheduler.advance(ShellWindows::kReleaseAfter / 2);
  windows.showSettings();  // back in time: the same window, and its release is called off
  scheduler.advance(ShellWindows::kReleaseAfter);
  EXPECT_EQ(windows.settingsWindow(), settings.data());
  EXPECT_NE(windows.onboardingWindow(), nullptr);  // still open

  settings->close();
  wizard->close();
  scheduler.advance(ShellWindows::kReleaseAfter + 1);
  EXPECT_EQ(windows.settingsWindow(), nullptr);
  EXPECT_EQ(windows.onboardingWindow(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(settings.isNull());
  EXPECT_TRUE(wizard.isNull());

  windows.showSettings();
  ASSERT_NE(windows.settingsWindow(), nullptr);
  EXPECT_TRUE(windows.settingsWindow()->isVisible());
  windows.showOnboarding();
  ASSERT_NE(windows.onboardingWindow(), nullptr);
  EXPECT_TRUE(windows.onboardingWindow()->isVisible());
}

// Nothing sets the controls' style at start: the first window with controls loads it, and it is
// the Fusion style the views' palette is made for.
TEST_F(Windows, TheFirstWindowWithControlsDrawsInTheFusionStyle) {
  windows.showSettings();
  ASSERT_NE(windows.settingsWindow(), nullptr);
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_TRUE(maps.readAll().contains("fusionstyleplugin"));
}
