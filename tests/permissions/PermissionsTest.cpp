#include "analytics/Track.h"
#include "app/LinuxPermissions.h"
#include "l10n/L10n.h"
#include "permissions/PermissionList.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <iterator>

namespace {
struct Events {
  Events() {
    Track::setListener([this](const QString& name, const QVariantMap& p) {
      list << name + u':' + p.value("perm").toString();
    });
  }
  ~Events() { Track::setListener({}); }
  QStringList list;
};

class Catalogue : public ::testing::Test {
 protected:
  Catalogue() { L10n::testing = true; }
  ~Catalogue() override { L10n::testing = false; }
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakePermissionSystem system;
  Permissions permissions{system};
  Events events;

  PermState state(const QString& id) const { return permissions.item(id)->state; }
  QString log() const {
    QFile f(home.path() + "/.local/state/Quillmaren/logs/permissions.log");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};

PermItem item(const QString& id, std::optional<ModuleID> module, PermState state) {
  return PermItem{id, id, {}, "s", module, state, {}};
}
}  // namespace

TEST(PermItems, UpdatingTouchesOnlyTheNamedItem) {
  const QList<PermItem> one{item("test", ModuleID::media, PermState::notAsked)};
  EXPECT_EQ(PermItem::updating(one, "test", PermState::granted).first().state, PermState::granted);
  EXPECT_EQ(PermItem::updating(one, "other", PermState::granted), one);
}

TEST_F(Catalogue, RefreshReadsTheDesktopAndLogsOnlyChanges) {
  system.cameraState = PermState::granted;
  system.calendarAccess = {PermState::granted, "/cal", 2};
  permissions.refresh();
  ASSERT_EQ(permissions.count(), 4);
  EXPECT_EQ(state("notifications"), PermState::granted);  // a server answers
  EXPECT_EQ(state("calendar"), PermState::granted);
  EXPECT_EQ(state("camera"), PermState::granted);
  EXPECT_EQ(state("login"), PermState::notAsked);
  EXPECT_EQ(permissions.grantedCount(), 3);
  // Written before the bus answers: those rows keep their last state, or show a check.
  EXPECT_TRUE(log().contains("notifications=notAsked calendar=granted camera=granted login=notAsked · cal=2"))
      << log().toStdString();

  int published = 0;
  QObject::connect(&permissions, &Permissions::itemsChanged, [&] { ++published; });
  const QString before = log();
  permissions.refresh();
  EXPECT_EQ(published, 0);
  EXPECT_EQ(log(), before);  // nothing changed (no automation target installed): no line
  EXPECT_TRUE(system.checks.isEmpty());
}

// Every row in display order, with its texts, symbol and module.
TEST_F(Catalogue, RowsInDisplayOrder) {
  system.installedTargets = {"com.brave.Browser", "com.spotify.client", "com.google.Chrome"};
  system.targetAnswers = {{"com.spotify.client", PermState::granted},
                          {"com.google.Chrome", PermState::needsApp},
                          {"com.brave.Browser", PermState::needsApp}};
  system.installedBrowsers = {{"google-chrome", "Chrome"}, {"firefox", "Firefox"}};
  permissions.refresh();
  struct Row {
    const char* id;
    const char* title;
    const char* detail;
    const char* symbol;
    std::optional<ModuleID> module;
  };
  const std::optional<ModuleID> media = ModuleID::media;
  const Row rows[] = {
      {"notifications", "Thông báo", "Báo khi tác vụ xong hoặc có lỗi.", "bell.badge.fill", std::nullopt},
      {"calendar", "Lịch", "Hiện sự kiện sắp tới.", "calendar", ModuleID::calendar},
      {"camera", "Gương camera", "Xem camera trước khi vào họp", "camera.fill", ModuleID::mirror},
      {"ae.com.spotify.client", "Điều khiển Spotify", "Đọc và điều khiển bài đang phát.", "music.note",
       media},
      {"ae.com.google.Chrome", "Điều khiển Google Chrome", "Đọc và điều khiển bài đang phát.", "music.note",
       media},
      {"ae.com.brave.Browser", "Điều khiển Brave", "Đọc và điều khiển bài đang phát.", "music.note", media},
      {"js.google-chrome", "Nhạc trong Chrome", "Dừng, phát, chuyển bài ngay trong tab.",
       "play.rectangle.fill", media},
      {"js.firefox", "Nhạc trong Firefox", "Dừng, phát, chuyển bài ngay trong tab.", "play.rectangle.fill",
       media},
      {"login", "Mở cùng hệ thống", "Tự chạy khi đăng nhập.", "power", std::nullopt},
  };
  ASSERT_EQ(permissions.count(), int(std::size(rows)));
  for (int i = 0; i < permissions.count(); ++i) {
    const PermItem& it = permissions.items().at(i);
    const Row& r = rows[i];
    EXPECT_EQ(it.id, r.id);
    EXPECT_EQ(it.title, QString::fromUtf8(r.title)) << r.id;
    EXPECT_EQ(it.detail, QString::fromUtf8(r.detail)) << r.id;
    EXPECT_EQ(it.symbol, r.symbol);
    EXPECT_EQ(it.module, r.module) << r.id;
  }
  EXPECT_TRUE(permissions.item("js.firefox")->panel.isEmpty());
  EXPECT_EQ(state("ae.com.spotify.client"), PermState::granted);
  EXPECT_EQ(state("ae.com.google.Chrome"), PermState::needsApp);
}

TEST_F(Catalogue, GrantedEventOnlyForRowsThatWereAskable) {
  system.server = false;
  system.cameraState = PermState::notAsked;
  permissions.refresh();
  EXPECT_EQ(state("notifications"), PermState::denied);
  events.list.clear();
  system.server = true;
  system.cameraState = PermState::granted;
  permissions.refresh();
  EXPECT_EQ(events.list, (QStringList{"permission_granted:camera", "permission_granted:notifications"}));
}

TEST_F(Catalogue, RequestsByState) {
  system.server = false;
  permissions.refresh();
  // A denied row opens its desktop page instead of asking.
  permissions.request("notifications");
  EXPECT_EQ(system.opened, QStringList{"notifications"});
  EXPECT_TRUE(events.list.contains("permission_request:notifications"));
  // The login item is written at once.
  permissions.request("login");
  EXPECT_TRUE(system.login);
  EXPECT_EQ(state("login"), PermState::granted);
  permissions.revoke("login");
  EXPECT_FALSE(system.login);
  EXPECT_EQ(state("login"), PermState::notAsked);
}

TEST_F(Catalogue, NoDesktopPanelLeavesAHint) {
  system.panelKnown = false;
  permissions.refresh();
  permissions.revoke("camera");
  EXPECT_FALSE(permissions.hint().isEmpty());
  system.panelKnown = true;
  permissions.openSettings("camera");
  EXPECT_TRUE(permissions.hint().isEmpty());
}

TEST_F(Catalogue, RepeatedRequestsKeepOneRecheckLoopThatEnds) {
  permissions.refresh();
  permissions.request("camera");
  permissions.request("camera");
  permissions.request("camera");
  const int reads = system.cameraReads;
  scheduler.advance(Permissions::kRecheckSeconds);
  EXPECT_EQ(system.cameraReads, reads + 1);  // one loop, not three
  system.cameraState = PermState::granted;
  scheduler.advance(Permissions::kRecheckSeconds);
  const int afterGrant = system.cameraReads;
  scheduler.advance(10 * Permissions::kRecheckSeconds);
  EXPECT_EQ(system.cameraReads, afterGrant);  // granted: the loop stopped
}

TEST_F(Catalogue, RecheckLoopGivesUpAfterItsCount) {
  permissions.refresh();
  permissions.request("camera");
  const int reads = system.cameraReads;
  scheduler.advance(100 * Permissions::kRecheckSeconds);
  EXPECT_EQ(system.cameraReads, reads + Permissions::kRechecks);
}

// Rows of the permissions pane, by state and by whether the module is on.
TEST(PermissionRows, StateDecidesBadgeColourAndButton) {
  struct Case {
    PermState state;
    const char* tint;
    const char* button;
    bool revoke;
  };
  const Case cases[] = {
      {PermState::granted, "green", "", true},
      {PermState::denied, "red", "Mở Cài đặt", false},
      {PermState::notAsked, "orange", "Cho phép", false},
      {PermState::needsApp, "grey", "Mở ứng dụng", false},
      {PermState::checking, "grey", "", false},
  };
  L10n::testing = true;
  for (const Case& c : cases) {
    const PermRow r = PermissionList::row(item("x", std::nullopt, c.state));
    EXPECT_EQ(r.tint, c.tint) << rawValue(c.state).toStdString();
    EXPECT_EQ(r.button, QString::fromUtf8(c.button)) << rawValue(c.state).toStdString();
    EXPECT_EQ(r.revoke, c.revoke);
    EXPECT_EQ(r.badge, label(c.state));
  }
  L10n::testing = false;
}

TEST(PermissionRows, SectionsFollowStateAndSwitchedOffModules) {
  const QList<PermItem> items{item("notifications", std::nullopt, PermState::granted),
                              item("camera", ModuleID::mirror, PermState::granted),
                              item("login", std::nullopt, PermState::notAsked)};
  auto ids = [](const PermSection& s) {
    QStringList out;
    for (const PermRow& r : s.rows) out << r.id;
    return out;
  };
  auto all = PermissionList::sections(items, {}, {}, false);
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[0].group, PermItem::Group::needed);
  EXPECT_EQ(ids(all[0]), QStringList{"login"});
  EXPECT_EQ(ids(all[1]), (QStringList{"notifications", "camera"}));

  // A switched-off module's row is unused even when granted; with activeOnly it is gone.
  all = PermissionList::sections(items, {ModuleID::mirror}, {}, false);
  ASSERT_EQ(all.size(), 3);
  EXPECT_EQ(all[2].group, PermItem::Group::unused);
  EXPECT_EQ(ids(all[2]), QStringList{"camera"});
  all = PermissionList::sections(items, {ModuleID::mirror}, {}, true);
  ASSERT_EQ(all.size(), 2);
  EXPECT_FALSE(ids(all[1]).contains("camera"));

  // The fan helper's row: needed until its helper is available, never without fan control.
  FanHelperState fan{true, true, false, true};
  all = PermissionList::sections({}, {}, fan, false);
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].group, PermItem::Group::needed);
  EXPECT_TRUE(all[0].rows[0].fan);
  fan.available = true;
  EXPECT_EQ(PermissionList::sections({}, {}, fan, false)[0].group, PermItem::Group::granted);
  fan.enabled = false;
  EXPECT_TRUE(PermissionList::sections({}, {}, fan, false).isEmpty());
  EXPECT_TRUE(PermissionList::sections({}, {}, {true, true, true, false}, true).isEmpty());
}

// The desktop side: video devices, the autostart entry and the settings programs.
TEST(LinuxPermissionSystem, CameraFromVideoDevices) {
  TempHome home;
  const QString dev = home.path() + "/dev";
  QDir().mkpath(dev);
  EXPECT_EQ(LinuxPermissions::cameraIn(dev), PermState::notAsked);
  // A device entry that cannot be opened (even by root): a link to nothing.
  ASSERT_TRUE(QFile::link(dev + "/gone", dev + "/video0"));
  EXPECT_EQ(LinuxPermissions::cameraIn(dev), PermState::denied);
  QFile f(dev + "/video1");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(LinuxPermissions::cameraIn(dev), PermState::granted);
}

TEST(LinuxPermissionSystem, LoginItemIsTheAutostartEntry) {
  TempHome home;
  LinuxPermissions system("/usr/bin/quillmaren");
  EXPECT_FALSE(system.loginItem());
  system.setLoginItem(true);
  EXPECT_TRUE(system.loginItem());
  EXPECT_TRUE(QFile::exists(home.path() + "/.config/autostart/quillmaren.desktop"));
  system.setLoginItem(false);
  EXPECT_FALSE(system.loginItem());
  // Switched off in the desktop's own settings: the entry stays but is not granted; turning the row
  // on writes a working entry again.
  for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    home.write(".config/autostart/quillmaren.desktop",
               QByteArray("[Desktop Entry]\nType=Application\nExec=/usr/bin/quillmaren\n") + off + "\n");
    EXPECT_FALSE(system.loginItem()) << off;
    system.setLoginItem(true);
    EXPECT_TRUE(system.loginItem()) << off;
  }
}

TEST(LinuxPermissionSystem, PanelProgramsByDesktop) {
  auto all = [](const QString&) { return true; };
  auto none = [](const QString&) { return false; };
  EXPECT_EQ(LinuxPermissions::panelCommand("ubuntu:GNOME", "camera", all),
            (QStringList{"gnome-control-center", "camera"}));
  EXPECT_EQ(LinuxPermissions::panelCommand("KDE", "notifications", all),
            (QStringList{"systemsettings", "kcm_notifications"}));
  EXPECT_EQ(LinuxPermissions::panelCommand("KDE", "camera", all), std::nullopt);
  EXPECT_EQ(LinuxPermissions::panelCommand("GNOME", "camera", none), std::nullopt);
  EXPECT_EQ(LinuxPermissions::panelCommand("XFCE", "notifications", all), std::nullopt);
  EXPECT_EQ(LinuxPermissions::panelCommand("GNOME", "", all), std::nullopt);
}

// What cannot be had on this machine says why, instead of a refusal or a silent button.
TEST_F(Catalogue, MissingServiceAndMissingCameraSayWhy) {
  system.server = false;
  system.cameraState = PermState::notAsked;  // no video device
  permissions.refresh();
  EXPECT_EQ(PermissionList::row(*permissions.item("notifications")).badge,
            L("Không tìm thấy dịch vụ thông báo"));
  EXPECT_EQ(PermissionList::row(*permissions.item("camera")).badge, L("Không tìm thấy camera"));
  permissions.request("camera");
  EXPECT_EQ(permissions.hint(), L("Không tìm thấy camera"));
  system.server = true;
  system.cameraState = PermState::granted;
  scheduler.advance(Permissions::kRecheckSeconds);
  EXPECT_EQ(PermissionList::row(*permissions.item("notifications")).badge, label(PermState::granted));
  EXPECT_EQ(PermissionList::row(*permissions.item("camera")).badge, label(PermState::granted));
}

// The calendar row reads the calendar module's folders; there is no prompt, so a request shows the
// folder that cannot be read, or says that there is none.
TEST_F(Catalogue, CalendarFolders) {
  struct Case {
    CalendarAccess access;
    PermState state;
    const char* badge;  // empty: the state's label
    const char* shown;  // the folder a request shows; empty: none
    const char* hint;
  };
  const Case cases[] = {
      {{PermState::granted, "/home/u/.calendars", 1}, PermState::granted, "", "", ""},
      {{PermState::denied, "/home/u/Sync", 0}, PermState::denied, "", "/home/u/Sync", ""},
      {{PermState::notAsked, {}, 0},
       PermState::notAsked,
       "Không tìm thấy thư mục lịch",
       "",
       "Không tìm thấy thư mục lịch"},
  };
  for (const Case& c : cases) {
    system.calendarAccess = c.access;
    system.shownFolders.clear();
    permissions.refresh();
    EXPECT_EQ(state("calendar"), c.state) << c.shown;
    const PermRow row = PermissionList::row(*permissions.item("calendar"));
    EXPECT_EQ(row.badge, *c.badge ? QString::fromUtf8(c.badge) : label(c.state));
    permissions.request("calendar");
    EXPECT_EQ(system.shownFolders, *c.shown ? QStringList{c.shown} : QStringList{});
    EXPECT_EQ(permissions.hint(), QString::fromUtf8(c.hint));
  }
  EXPECT_TRUE(log().contains("calendar request → false"));
  // A folder that appears later is picked up by the re-checks that follow the request.
  system.calendarAccess = {PermState::granted, "/home/u/.calendars", 1};
  scheduler.advance(Permissions::kRecheckSeconds);
  EXPECT_EQ(state("calendar"), PermState::granted);
}

// Automation checks answer asynchronously; one check per target at a time, and a row still
// checking after 3 s says the application must run.
TEST_F(Catalogue, AutomationCheckInFlightAndTimeOut) {
  const QString spotify = "com.spotify.client";
  system.installedTargets = {spotify};  // no answer: the check stays open
  permissions.refresh();
  EXPECT_EQ(state("ae." + spotify), PermState::checking);
  EXPECT_TRUE(permissions.automationInFlight().contains(spotify));
  EXPECT_EQ(system.checks.value(spotify), 1);

  // While it runs, neither a refresh nor a request starts another.
  scheduler.advance(1.0);
  permissions.refresh();
  permissions.request("ae." + spotify);
  EXPECT_EQ(system.checks.value(spotify), 1);
  EXPECT_EQ(state("ae." + spotify), PermState::checking);

  scheduler.advance(Permissions::kAutomationTimeout);
  EXPECT_EQ(state("ae." + spotify), PermState::needsApp);
  permissions.refresh();  // still in flight: the row keeps its state
  EXPECT_EQ(state("ae." + spotify), PermState::needsApp);
  EXPECT_EQ(system.checks.value(spotify), 1);

  // The late answer still lands, and frees the target for the next check.
  system.answer(spotify, PermState::granted);
  EXPECT_EQ(state("ae." + spotify), PermState::granted);
  EXPECT_FALSE(permissions.automationInFlight().contains(spotify));
  EXPECT_TRUE(events.list.filter("permission_granted:ae.").isEmpty());  // from needsApp: no event

  system.targetAnswers[spotify] = PermState::granted;
  permissions.refresh();
  EXPECT_EQ(system.checks.value(spotify), 2);
  EXPECT_EQ(state("ae." + spotify), PermState::granted);
  // An answer within the time-out leaves nothing for the time-out to change.
  scheduler.advance(2 * Permissions::kAutomationTimeout);
  EXPECT_EQ(state("ae." + spotify), PermState::granted);
}

TEST_F(Catalogue, AutomationRequestsByState) {
  const QString chrome = "com.google.Chrome";
  system.installedTargets = {chrome};
  system.targetAnswers[chrome] = PermState::needsApp;  // installed, not running
  permissions.refresh();
  ASSERT_EQ(state("ae." + chrome), PermState::needsApp);
  EXPECT_EQ(PermissionList::row(*permissions.item("ae." + chrome)).button, L("Mở ứng dụng"));

  // A request starts the application and looks again 2 s later.
  permissions.request("ae." + chrome);
  EXPECT_EQ(system.launched, QStringList{chrome});
  EXPECT_EQ(system.checks.value(chrome), 1);
  system.targetAnswers[chrome] = PermState::granted;
  scheduler.advance(Permissions::kRecheckSeconds);
  EXPECT_EQ(system.checks.value(chrome), 2);
  EXPECT_EQ(state("ae." + chrome), PermState::granted);

  // When it cannot be started, the request checks again instead.
  system.targetAnswers[chrome] = PermState::needsApp;
  permissions.refresh();
  system.launchWorks = false;
  permissions.request("ae." + chrome);
  EXPECT_EQ(system.checks.value(chrome), 4);
  EXPECT_EQ(system.launched.size(), 1);

  // Nothing to withdraw: the catalogue says so and opens nothing.
  permissions.revoke("ae." + chrome);
  EXPECT_FALSE(permissions.hint().isEmpty());
  EXPECT_TRUE(system.opened.isEmpty());
}

TEST_F(Catalogue, NoAutomationTargetNoRowsNoChecks) {
  permissions.refresh();
  for (const PermItem& i : permissions.items()) EXPECT_FALSE(i.id.startsWith("ae.")) << i.id.toStdString();
  EXPECT_TRUE(system.checks.isEmpty());
  EXPECT_TRUE(permissions.automationInFlight().isEmpty());
}

// A browser's row is granted while the browser publishes a media session.
TEST_F(Catalogue, BrowserRowsFollowTheirMediaSessions) {
  system.installedBrowsers = {{"google-chrome", "Chrome"}, {"firefox", "Firefox"}};
  system.sessions = QStringList{"google-chrome", "spotify"};
  permissions.refresh();
  EXPECT_EQ(state("js.google-chrome"), PermState::granted);
  EXPECT_EQ(state("js.firefox"), PermState::notAsked);
  EXPECT_TRUE(events.list.filter("permission_granted:browser").isEmpty());  // first answers are no grants

  // A request opens the browser's guide and looks again until the session appears.
  QStringList guided;
  permissions.enableBrowser = [&](const QString& bid) { guided << bid; };
  permissions.request("js.firefox");
  EXPECT_EQ(guided, QStringList{"firefox"});
  EXPECT_TRUE(events.list.contains("permission_request:browser"));
  system.sessions = QStringList{"google-chrome", "firefox"};
  scheduler.advance(Permissions::kRecheckSeconds);
  EXPECT_EQ(state("js.firefox"), PermState::granted);
  EXPECT_TRUE(events.list.contains("permission_granted:browser"));

  // Withdrawing is the browser's own setting: the steps are shown, nothing is read again.
  const int reads = system.cameraReads;
  permissions.revoke("js.firefox");
  EXPECT_TRUE(permissions.hint().startsWith(L("Tắt trong {0}", QStringLiteral("Firefox"))));
  EXPECT_TRUE(permissions.hint().contains("about:config"));
  EXPECT_EQ(system.cameraReads, reads);

  // A bus that cannot be asked shows no browser as publishing.
  system.sessions = std::nullopt;
  permissions.refresh();
  EXPECT_EQ(state("js.google-chrome"), PermState::notAsked);
}
