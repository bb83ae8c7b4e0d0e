#include "app/LinuxPermissions.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"
#include "platform/linux/LocalCalendarFiles.h"
#include "platform/linux/mpris/MprisSessions.h"
#include "support/DBusMock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

namespace {
const QString kMprisPath = "/org/mpris/MediaPlayer2";
const QString kMprisRoot = "org.mpris.MediaPlayer2";

// Waits for one answer of an asynchronous call.
template <typename T>
struct Answer {
  std::optional<T> value;
  bool wait() {
    return waitFor([this] { return value.has_value(); }, 15);
  }
};
}  // namespace

// The calendar module's places: Evolution's folder, the vdir roots and the configured entries.
TEST(LinuxPermissionSystem, CalendarFromTheModulesFolders) {
  TempHome home;
  LinuxPermissions system("/usr/bin/quillmaren");
  EXPECT_EQ(system.calendar().state, PermState::notAsked);

  // A configured entry that cannot be read (even by root): a link to nothing.
  const QString gone = home.path() + "/Sync";
  ASSERT_TRUE(QFile::link(home.path() + "/nowhere", gone));
  Prefs::standard().set(LocalCalendarFiles::kFoldersKey, QStringList{"~/Sync"});
  CalendarAccess access = system.calendar();
  EXPECT_EQ(access.state, PermState::denied);
  EXPECT_EQ(access.folder, gone);

  QDir().mkpath(home.path() + "/.calendars");
  access = system.calendar();
  EXPECT_EQ(access.state, PermState::granted);
  EXPECT_EQ(access.folder, home.path() + "/.calendars");
  EXPECT_EQ(access.readable, 1);

  // A single calendar file counts as well.
  const QString single = home.write("single.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
  EXPECT_EQ(LinuxPermissions::calendarIn({single}).state, PermState::granted);
  Prefs::standard().set(LocalCalendarFiles::kFoldersKey, QStringList{});
}

// The desktop-wide accessibility switch belongs to the screen reader and the desktop: the catalogue
// lists no accessibility row, and nothing it does reads or turns the switch.
TEST(LinuxPermissionSystem, TheDesktopsAccessibilitySwitchIsLeftAlone) {
  TempHome home;
  DBusMock bus;
  ASSERT_TRUE(bus.start(fixturePath("dbusmock/a11y_bus.py"), "org.a11y.Bus", R"({"IsEnabled": true})"))
      << bus.why().toStdString();
  LinuxPermissions system("/usr/bin/quillmaren", bus.bus());
  Permissions permissions(system);
  permissions.refresh();
  ASSERT_TRUE(waitFor([&] { return permissions.item("notifications")->state != PermState::notAsked; }));
  EXPECT_EQ(permissions.item("accessibility"), std::nullopt);
  permissions.request("accessibility");
  permissions.revoke("accessibility");
  // Sent on the same connection, a write would reach the switch before this read.
  const QDBusMessage on =
      bus.call("/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get", {"org.a11y.Status", "IsEnabled"});
  ASSERT_EQ(on.type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(on.arguments().value(0).value<QDBusVariant>().variant().toBool());
}

namespace {
// A media player of the test on the mock's bus: a bare object with the MPRIS root properties.
qint64 addPlayer(DBusMock& bus, const QString& name, const QString& desktopEntry) {
  const qint64 pid = bus.addObject(name, kMprisPath, kMprisRoot);
  if (!pid) return 0;
  auto add = [&](const QString& interface, const QVariantMap& properties) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(name, kMprisPath, "org.freedesktop.DBus.Mock", "AddProperties");
    m << interface << properties;
    return bus.bus().call(m, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
  };
  const bool ok = add(kMprisRoot, {{"DesktopEntry", desktopEntry}, {"Identity", desktopEntry}}) &&
                  add("org.mpris.MediaPlayer2.Player", {{"PlaybackStatus", "Paused"}});
  return ok ? pid : 0;
}

class BusPlayers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* id : {"spotify", "google-chrome", "brave-browser"})
      home.write(
          QStringLiteral(".local/share/applications/%1.desktop").arg(id),
          QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/bin/true\n").arg(id).toUtf8());
    ASSERT_TRUE(bus.start(fixturePath("dbusmock/a11y_bus.py"), "org.a11y.Bus")) << bus.why().toStdString();
    spotify = addPlayer(bus, "org.mpris.MediaPlayer2.spotify", "spotify");
    ASSERT_NE(spotify, 0) << bus.why().toStdString();
    // Chromium's builds share one player name; the desktop entry tells them apart.
    ASSERT_NE(addPlayer(bus, "org.mpris.MediaPlayer2.chromium.instance77", "google-chrome"), 0);
    desktop = std::make_unique<LinuxPermissions>("/usr/bin/quillmaren", bus.bus());
  }
  void TearDown() override {
    if (spotify) ::kill(pid_t(spotify), SIGCONT);
  }
  PermState check(const QString& target) {
    Answer<PermState> a;
    desktop->automation(target, &context, [&](PermState s) { a.value = s; });
    EXPECT_TRUE(a.wait()) << target.toStdString();
    return a.value.value_or(PermState::checking);
  }

  TempHome home;
  DBusMock bus;
  qint64 spotify = 0;
  QObject context;
  std::unique_ptr<LinuxPermissions> desktop;
};
}  // namespace

TEST_F(BusPlayers, AutomationTargetsAnswerOverTheBus) {
  struct Case {
    const char* target;
    bool installed;
    PermState state;
  };
  const Case cases[] = {
      {"com.spotify.client", true, PermState::granted},
      {"com.google.Chrome", true, PermState::granted},
      {"com.brave.Browser", true, PermState::needsApp},  // the running Chromium session is Chrome's
      {"com.apple.Music", false, PermState::needsApp},   // no build for this system
      {"com.apple.Safari", false, PermState::needsApp},
      {"company.thebrowser.Browser", false, PermState::needsApp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop->targetInstalled(c.target), c.installed) << c.target;
    EXPECT_EQ(check(c.target), c.state) << c.target;
  }
}

TEST(LinuxPermissionSystem, PlayerNamesAndDesktopEntries) {
  const auto& targets = LinuxPermissions::targets();
  ASSERT_EQ(targets.size(), Permissions::automationTargets().size());
  for (qsizetype i = 0; i < targets.size(); ++i)
    EXPECT_EQ(targets[i].id, Permissions::automationTargets()[i].id);
  const auto& spotify = targets[0];
  const auto& chrome = targets[2];
  struct Case {
    const LinuxPermissions::Target& target;
    const char* service;
    const char* entry;
    bool matches;
  };
  const Case cases[] = {
      {spotify, "org.mpris.MediaPlayer2.spotify", "", true},
      {spotify, "org.mpris.MediaPlayer2.spotify", "com.spotify.Client.desktop", true},
      {spotify, "org.mpris.MediaPlayer2.spotifyd", "", false},
      {spotify, "org.mpris.MediaPlayer2.vlc", "spotify", false},
      {chrome, "org.mpris.MediaPlayer2.chromium.instance9", "google-chrome", true},
      {chrome, "org.mpris.MediaPlayer2.chromium.instance9", "", false},  // could be any Chromium build
      {chrome, "org.mpris.MediaPlayer2.chromium.instance9", "brave-browser", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinuxPermissions::isTargets(c.target, c.service, c.entry), c.matches)
        << c.service << " " << c.entry;
}

// A player that takes the name and then stops answering: the row says the application must run
// after 3 s, its check is not started twice meanwhile, and the bus call's own time-out ends it.
TEST_F(BusPlayers, SilentPlayerTimesOut) {
  const QString id = "ae.com.spotify.client";
  ASSERT_EQ(::kill(pid_t(spotify), SIGSTOP), 0);
  Permissions permissions(*desktop);
  permissions.refresh();
  EXPECT_EQ(permissions.item(id)->state, PermState::checking);
  EXPECT_TRUE(permissions.automationInFlight().contains("com.spotify.client"));
  permissions.refresh();  // while it runs: the same check, the row unchanged
  EXPECT_EQ(permissions.item(id)->state, PermState::checking);
  ASSERT_TRUE(waitFor([&] { return permissions.item(id)->state == PermState::needsApp; }, 15));
  ASSERT_TRUE(waitFor([&] { return !permissions.automationInFlight().contains("com.spotify.client"); }, 15));
  EXPECT_EQ(permissions.item(id)->state, PermState::needsApp);

  ASSERT_EQ(::kill(pid_t(spotify), SIGCONT), 0);
  permissions.refresh();
  EXPECT_TRUE(waitFor([&] { return permissions.item(id)->state == PermState::granted; }, 15));
}

// The browsers' rows read the media sessions the application follows.
TEST_F(BusPlayers, BrowserRowsFromTheMediaSessions) {
  MprisSessions sessions(bus.bus(), 1500);
  desktop->setSessions(&sessions);
  Permissions permissions(*desktop);
  permissions.refresh();
  ASSERT_TRUE(permissions.item("js.google-chrome"));
  ASSERT_TRUE(permissions.item("js.brave-browser"));
  EXPECT_TRUE(waitFor([&] { return permissions.item("js.google-chrome")->state == PermState::granted; }));
  EXPECT_TRUE(waitFor([&] { return permissions.item("js.brave-browser")->state == PermState::notAsked; }));
}
