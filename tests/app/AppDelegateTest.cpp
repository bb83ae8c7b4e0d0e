#include "app/AppDelegate.h"
#include "app/Autostart.h"
#include "app/DemoChannel.h"
#include "app/NotchPanel.h"
#include "app/ShellWindows.h"
#include "app/SingleInstance.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "notch/LockPanel.h"
#include "notch/NotchView.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "settings/Requirement.h"
#include "store/Model.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "ui/settings/SettingsRoot.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWindow>

// The resolved program path (/proc/self/exe) of each installed layout, against build folders and
// look-alikes.
TEST(Autostart, OnlyInstalledLayoutsCount) {
  const QString home = "/home/ana";
  const QList<QPair<QString, std::optional<QString>>> cases = {
      // make install: per user, and for the system (PREFIX=/usr, /usr/local, QM_APP_DIR=/opt/quillmaren).
      {"/home/ana/.local/opt/quillmaren/quillmaren", QString("/home/ana/.local/opt/quillmaren")},
      {"/home/ana/.local/opt/quillmaren/quillmaren-app", QString("/home/ana/.local/opt/quillmaren")},
      {"/home/ana/apps/opt/quillmaren/quillmaren", QString("/home/ana/apps/opt/quillmaren")},
      {"/usr/lib/quillmaren/quillmaren", QString("/usr/lib/quillmaren")},
      {"/usr/local/lib/quillmaren/quillmaren-app", QString("/usr/local/lib/quillmaren")},
      {"/opt/quillmaren/quillmaren", QString("/opt/quillmaren")},
      {"/opt/qm/lib/quillmaren/quillmaren", QString("/opt/qm/lib/quillmaren")},
      {"/srv/tools/qm/quillmaren", QString("/srv/tools/qm")},  // this build's own QM_APP_DIR
      // A prefix's bin/quillmaren.
      {"/usr/bin/quillmaren", QString("/usr")},
      {"/usr/local/bin/quillmaren", QString("/usr/local")},
      {"/opt/Quillmaren/bin/quillmaren", QString("/opt/Quillmaren")},
      {"/opt/bin/quillmaren", QString("/opt")},
      {"/home/ana/.local/opt/Quillmaren/bin/quillmaren", QString("/home/ana/.local/opt/Quillmaren")},
      // Not installed.
      {"/home/ana/.local/opt/bin/quillmaren", std::nullopt},
      {"/home/ana/src/quillmaren/build/release/src/quillmaren", std::nullopt},
      {"/home/ana/src/quillmaren/build/release/src/quillmaren-app", std::nullopt},
      {"/opt/src/quillmaren/build/src/quillmaren", std::nullopt},
      {"/home/ana/src/bin/quillmaren", std::nullopt},
      {"/usr/bin/quillmaren-fanhelper", std::nullopt},
      {"/usr/lib/quillmaren/quillmaren-fanhelper", std::nullopt},
      {"/usr/lib/bin/quillmaren", std::nullopt},
      {"/usr/share/quillmaren/quillmaren", std::nullopt},
      {"/optional/bin/quillmaren", std::nullopt},
      {"usr/bin/quillmaren", std::nullopt},
      {"/home/bob/.local/opt/Quillmaren/bin/quillmaren", std::nullopt},
      {"/home/bob/.local/opt/quillmaren/quillmaren", std::nullopt},
  };
  for (const auto& [exe, want] : cases)
    EXPECT_EQ(Autostart::installedPrefix(exe, home, "/srv/tools/qm"), want) << exe.toStdString();
}

// The per-user layout as `make install` lays it out: the installation folder and the command on the
// PATH linking into it. The application sees the link resolved and registers that program.
TEST(Autostart, PerUserInstallationRegistersItsCommand) {
  TempHome home;
  const QString folder = home.path() + "/.local/opt/quillmaren";
  home.write(".local/opt/quillmaren/quillmaren", "#!/bin/sh\n");
  home.write(".local/opt/quillmaren/quillmaren-app", "#!/bin/sh\n");
  QDir().mkpath(home.path() + "/.local/bin");
  ASSERT_TRUE(QFile::link("../opt/quillmaren/quillmaren", home.path() + "/.local/bin/quillmaren"));
  const QString resolved = QFileInfo(home.path() + "/.local/bin/quillmaren").canonicalFilePath();
  ASSERT_EQ(resolved, QFileInfo(folder + "/quillmaren").canonicalFilePath());

  EXPECT_EQ(Autostart::registerOnce(resolved, home.path()), std::nullopt);
  EXPECT_EQ(Prefs::standard().boolean(Autostart::kFlag), true);
  const QByteArray written = home.read(".config/autostart/quillmaren.desktop");
  EXPECT_TRUE(written.contains(QByteArray("Exec=\"" + resolved.toUtf8() + "\""))) << written.toStdString();
  EXPECT_TRUE(Autostart::registered());
}

// The permission row's state: the entry must exist and still start the program.
TEST(Autostart, AnEntryTheDesktopSwitchedOffDoesNotStart) {
  const QList<QPair<QByteArray, bool>> cases = {
      {Autostart::entry("/usr/bin/quillmaren"), true},
      {"[Desktop Entry]\nType=Application\nExec=quillmaren\n", true},
      {"[Desktop Entry]\nType=Application\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Action x]\nHidden=true\n", true},  // another group
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Autostart::starts(text), want) << text.toStdString();
}

TEST(Autostart, RegistersOnceAndOnlyWhenInstalled) {
  TempHome home;
  Prefs& prefs = Prefs::standard();
  // From a build folder the flag is never read nor written.
  EXPECT_EQ(Autostart::registerOnce(home.path() + "/build/src/quillmaren", home.path()), std::nullopt);
  EXPECT_FALSE(QFile::exists(Autostart::entryPath()));
  EXPECT_FALSE(prefs.boolean(Autostart::kFlag).has_value());

  const QString exe = home.path() + "/.local/opt/Quillmaren/bin/quillmaren";
  EXPECT_EQ(Autostart::registerOnce(exe, home.path()), std::nullopt);
  EXPECT_EQ(prefs.boolean(Autostart::kFlag), true);
  const QByteArray written = home.read(".config/autostart/quillmaren.desktop");
  EXPECT_TRUE(written.contains(QByteArray("Exec=\"" + exe.toUtf8() + "\""))) << written.toStdString();

  // Removed by the user afterwards: the flag keeps it removed.
  QFile::remove(Autostart::entryPath());
  EXPECT_EQ(Autostart::registerOnce(exe, home.path()), std::nullopt);
  EXPECT_FALSE(QFile::exists(Autostart::entryPath()));
}

TEST(Autostart, FailureLeavesTheFlagUnset) {
  TempHome home;
  home.write(".config/autostart", "a file where the folder belongs");
  const auto error = Autostart::registerOnce("/usr/bin/quillmaren", home.path());
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(Prefs::standard().boolean(Autostart::kFlag).has_value());
}

TEST(SingleInstance, HandoverDecision) {
  using D = SingleInstance::Decision;
  struct Case {
    bool bus, owned, other;
    D want;
  };
  const Case cases[] = {
      {true, true, false, D::Run},
      {true, true, true, D::Run},  // a stale lock cannot exist; the name
                                   // wins
      {true, false, true, D::HandOver},
      {true, false, false, D::HandOver},
      {false, false, false, D::Run},
      {false, false, true, D::Leave},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SingleInstance::decide(c.bus, c.owned, c.other), c.want) << c.bus << c.owned << c.other;
}

TEST(AppDelegate, OpensSoundPacksInOrderAndSkipsOtherFiles) {
  TempHome home;
  L10n::testing = true;
  AppSettings::shared().setOnboardingDone(true);
  const QJsonObject pack{{"format", "quillmaren.sounds"},
                         {"version", 1},
                         {"sounds", QJsonObject{{"taskDone", "Glass"}}},
                         {"files", QJsonObject{}}};
  const QString good = home.write("packs/Calm.NotchSounds", QJsonDocument(pack).toJson());
  const QString other = home.write("packs/notes.txt", "x");
  const QString broken = home.write("packs/Broken.notchsounds", "{");

  AppDelegate::Options options;
  options.systemServices = false;
  AppDelegate delegate(options);
  delegate.launch();
  ASSERT_NE(delegate.panel(), nullptr);
  delegate.openFiles({good, other, broken});

  QList<Toast> toasts;
  if (delegate.model().toast()) toasts << *delegate.model().toast();
  toasts << delegate.model().toastQueue();
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[0].title, "Đã dùng gói âm thanh");
  EXPECT_EQ(toasts[0].subtitle, "Calm");
  EXPECT_EQ(toasts[0].event, SoundEvent::taskDone);
  EXPECT_EQ(toasts[1].title, "Không nhập được gói âm thanh");
  EXPECT_FALSE(toasts[1].subtitle.isEmpty());
  EXPECT_FALSE(toasts[1].event.has_value());
  EXPECT_EQ(toasts[1].symbol, "speaker.slash.fill");
}

TEST(AppDelegate, DemonstrationChannelIsDeafWithoutOptIn) {
  TempHome home;
  AppSettings::shared().setOnboardingDone(true);
  AppDelegate::Options options;
  options.systemServices = false;
  AppDelegate delegate(options);
  delegate.launch();
  ASSERT_NE(delegate.demo(), nullptr);
  EXPECT_FALSE(delegate.demo()->enabled());
  delegate.demo()->deliver({QString("expand")});
  EXPECT_FALSE(delegate.model().expanded());
  // The scenario itself, reached only through an opted-in channel, opens the notch.
  delegate.runScenario(QString("anything"));
  EXPECT_TRUE(delegate.model().expanded());
  delegate.runScenario(QString("close"));
  EXPECT_FALSE(delegate.model().expanded());
}

// The demonstration runs a simulated machine: it counts as the fan backend everywhere, its fans
// read, and the island's header gets the fans button.
TEST(AppDelegate, DemonstrationFansAreTheFanBackend) {
  TempHome home;
  AppSettings::shared().setOnboardingDone(true);
  AppSettings::shared().setSystemLoad(true);
  AppDelegate::Options options;
  options.systemServices = false;
  options.demo = true;
  {
    AppDelegate delegate(options);
    delegate.launch();
    ASSERT_NE(delegate.fans(), nullptr);
    EXPECT_TRUE(delegate.fans()->backendPresent());
    EXPECT_TRUE(Requirement::current().appleSilicon) << "the settings' fan page and the wizard see fans";
    delegate.fans()->updateFans(QDateTime::currentDateTimeUtc(), true);
    QDeadlineTimer deadline(20000);
    while (delegate.fans()->fans().size() != 2 && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(delegate.fans()->fans().size(), 2);
  }
}

namespace {
// Runs the event loop until `done` or 20 s; deferred deletions included.
bool settle(const std::function<bool()>& done) {
  QDeadlineTimer deadline(20000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}
}  // namespace

// Nothing of the settings window is made at start. Asked for, the window comes with its view-models
// (the badge pane's two island previews among them); left closed until it is released, they go
// with it, and the window made again opens on the pane it was left on.
TEST(AppDelegate, SettingsViewModelsLiveOnlyWithTheirWindow) {
  TempHome home;
  L10n::testing = true;
  AppSettings::shared().setOnboardingDone(true);
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  AppDelegate::Options options;
  options.systemServices = false;
  AppDelegate delegate(options);
  delegate.launch();
  EXPECT_EQ(delegate.permissions, nullptr) << "the settings' services were made at start";
  EXPECT_EQ(delegate.windows()->settingsWindow(), nullptr);

  delegate.showSettings();
  QPointer<QWindow> window = delegate.windows()->settingsWindow();
  ASSERT_NE(window, nullptr);
  QPointer<SettingsViews> views = qobject_cast<SettingsViews*>(window->property("views").value<QObject*>());
  ASSERT_NE(views, nullptr);
  QPointer<NotchView> preview = views->badges()->lockIsland();
  ASSERT_NE(preview, nullptr);
  QPointer<QObject> permissions = delegate.permissions;
  ASSERT_NE(permissions, nullptr);
  views->root()->setPane("sounds");

  window->close();
  scheduler.advance(ShellWindows::kReleaseAfter + 1);
  EXPECT_TRUE(settle([&] { return !window && !views && !preview && !permissions; }))
      << "window " << !window << ", views " << !views << ", preview " << !preview << ", services "
      << !permissions;

  delegate.showSettings();
  ASSERT_NE(delegate.windows()->settingsWindow(), nullptr);
  auto* again =
      qobject_cast<SettingsViews*>(delegate.windows()->settingsWindow()->property("views").value<QObject*>());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->root()->pane(), "sounds");
  L10n::testing = false;
}

// The lock-screen copy of the island exists only while the lock screen shows it: the unlock
// releases its window, view-model and feed, and the next lock makes them again.
TEST(AppDelegate, TheLockCopyLivesOnlyWhileTheLockScreenShowsIt) {
  TempHome home;
  AppSettings::shared().setOnboardingDone(true);
  AppSettings::shared().setLockScreen(true);
  AppDelegate::Options options;
  options.systemServices = false;
  AppDelegate delegate(options);
  delegate.launch();
  EXPECT_EQ(delegate.lockWindow(), nullptr);
  for (int round = 0; round < 2; ++round) {
    delegate.lock().screenLocked(true);
    QPointer<QWindow> window = delegate.lockWindow();
    QPointer<NotchView> view = delegate.lockIsland();
    ASSERT_NE(window, nullptr) << round;
    ASSERT_NE(view, nullptr) << round;
    EXPECT_TRUE(window->isVisible()) << round;
    delegate.lock().screenLocked(false);
    EXPECT_EQ(delegate.lockWindow(), nullptr) << round;
    EXPECT_EQ(delegate.lockIsland(), nullptr) << round;
    EXPECT_TRUE(settle([&] { return !window && !view; })) << round;
  }
}

// The composed application draws the island before the store's first tick: the store is made
// without ticking, and its first tick (with the installed agents' look-up and the process scan)
// runs once the panel reports its first frame; no timer fires here.
TEST(AppDelegate, TheStoreTicksFirstOnceTheIslandIsDrawn) {
  TempHome home;
  AppSettings::shared().setOnboardingDone(true);
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  AppDelegate::Options options;
  options.systemServices = false;
  AppDelegate delegate(options);
  EXPECT_EQ(delegate.model().ticks(), 0);
  EXPECT_TRUE(delegate.model().startPending());
  delegate.launch();
  EXPECT_EQ(delegate.model().ticks(), 0) << "ticked before the first frame";
  EXPECT_TRUE(settle([&] { return delegate.model().ticks() > 0; }));
  EXPECT_FALSE(delegate.model().startPending());
}
