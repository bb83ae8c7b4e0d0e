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
  permissions.refresh();
  ASSERT_EQ(permissions.count(), 3);
  EXPECT_EQ(state("notifications"), PermState::granted);  // a server answers
  EXPECT_EQ(state("camera"), PermState::granted);
  EXPECT_EQ(state("login"), PermState::notAsked);
  EXPECT_EQ(permissions.grantedCount(), 2);
  EXPECT_TRUE(log().contains("notifications=notAsked camera=granted login=notAsked")) << log().toStdString();

  int published = 0;
  QObject::connect(&permissions, &Permissions::itemsChanged, [&] { ++published; });
  const QString before = log();
  permissions.refresh();
  EXPECT_EQ(published, 0);
  EXPECT_EQ(log(), before);  // nothing changed: no line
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
