// The real application on a fresh home under a virtual X server: the first-run wizard is walked to
// its end with the keyboard, Claude's answer hook is installed from it, then the settings window
// switches a module off. Every wizard page and every pane is saved as a picture under
// build/test/artifacts. Skipped, with the reason printed, when Xvfb, xdotool or import is missing.
#include "settings/Requirement.h"
#include "support/TempHome.h"
#include "support/XDesktop.h"
#include "support/XSession.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {
QJsonObject readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

// The columns the footer's main button fills with the accent colour, along the footer's middle
// line, right of the progress dots.
std::pair<int, int> accentSpan(const QImage& shot) {
  const int y = shot.height() - 32;
  int lo = -1, hi = -1;
  for (int x = shot.width() / 2; x < shot.width(); ++x) {
    const QColor c(shot.pixel(x, y));
    if (c.hsvSaturation() > 150 && c.value() > 120 && c.blue() > c.red()) {
      if (lo < 0) lo = x;
      hi = x;
    }
  }
  return {lo, hi};
}

// The leftmost column of the footer's right half, up to `end`, where anything is drawn.
int leftmostInk(const QImage& shot, int end) {
  const QColor ground(shot.pixel(shot.width() - 4, shot.height() - 32));
  for (int x = shot.width() / 2; x < end; ++x)
    for (int y = shot.height() - 48; y < shot.height() - 16; ++y) {
      const QColor c(shot.pixel(x, y));
      if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
              std::abs(c.blue() - ground.blue()) >
          60)
        return x;
    }
  return end;
}

// The desktop's colour scheme as its settings portal announces it: a python-dbusmock object on the
// session bus of `env`, answering Read("org.freedesktop.appearance", "color-scheme") with 1 (dark).
bool startDarkPortal(QProcess& mock, const QProcessEnvironment& env) {
  const QString service = "org.freedesktop.portal.Desktop", path = "/org/freedesktop/portal/desktop";
  mock.setProcessEnvironment(env);
  mock.start("/usr/bin/python3", {"-m", "dbusmock", service, path, "org.freedesktop.portal.Settings"});
  if (!mock.waitForStarted(5000)) return false;
  QDBusConnection bus = QDBusConnection::connectToBus(env.value("DBUS_SESSION_BUS_ADDRESS"), "e2e-portal");
  if (!waitFor([&] { return bus.interface()->isServiceRegistered(service).value(); })) return false;
  const QDBusMessage reply =
      bus.call(QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Mock", "AddMethod")
               << "org.freedesktop.portal.Settings"
               << "Read"
               << "ss"
               << "v"
               << "ret = dbus.UInt32(1)");
  QDBusConnection::disconnectFromBus("e2e-portal");
  return reply.type() == QDBusMessage::ReplyMessage;
}

// One walk of the wizard and the settings window, in a language and colour scheme: the first
// case (English, light) runs without a window manager, where the windows' places are the
// application's own; the others under openbox. Pictures are named <what><suffix>.png.
struct Walk {
  QString language;
  bool dark;
  QString suffix() const {
    return language == "en" && !dark ? QString() : "-" + language + (dark ? "-dark" : "");
  }
  bool first() const { return suffix().isEmpty(); }
};

void walkWizardAndSettings(const Walk& c) {
  const QString app = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  ASSERT_TRUE(QFile::exists(app)) << app.toStdString();
  const QString artifacts = qEnvironmentVariable("QM_BINARY_DIR") + "/artifacts";
  QDir().mkpath(artifacts);
  auto png = [&](const QString& name) -> QString { return artifacts + "/" + name + c.suffix() + ".png"; };

  TempHome home;
  QProcess server, bus, portal, wm, first;
  // Whatever happens, the children end with the test.
  struct Stop {
    QList<QProcess*> list;
    ~Stop() {
      for (QProcess* p : list) XSession::stop(*p);
    }
  } stopAll{{&first, &wm, &portal, &bus, &server}};
  const QByteArray display =
      XSession::startAndReadLine(server, QStandardPaths::findExecutable("Xvfb"),
                                 {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not report its display";
  const QByteArray address = XSession::startAndReadLine(bus, QStandardPaths::findExecutable("dbus-daemon"),
                                                        {"--session", "--nofork", "--print-address=1"});
  ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not report its address";

  Desktop desk;
  desk.env = QProcessEnvironment::systemEnvironment();
  desk.env.insert("DISPLAY", ":" + QString::fromLatin1(display));
  desk.env.insert("QT_QPA_PLATFORM", "xcb");
  desk.env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
  desk.env.insert("LANGUAGE", c.language);
  if (c.dark) {
    ASSERT_TRUE(startDarkPortal(portal, desk.env));
  }
  if (!c.first()) {
    wm.setProcessEnvironment(desk.env);
    wm.start("openbox", {"--sm-disable"});
    ASSERT_TRUE(wm.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] {
      return desk.run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    })) << "openbox did not come up";
  }
  // The renderer of machines without a GPU: every control must draw under it.
  desk.env.insert("QUILLMAREN_RENDERER", "software");
  desk.env.remove("WAYLAND_DISPLAY");
  desk.env.remove("QUILLMAREN_DEMO");
  desk.env.remove("TERMINAL");
  desk.env.insert("ASAN_OPTIONS", desk.env.value("ASAN_OPTIONS") + ":detect_leaks=0");

  first.setProcessEnvironment(desk.env);
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(app, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  auto output = [&] { return first.readAll().toStdString(); };

  // The wizard opens by itself on a fresh home.
  qulonglong wizard = 0;
  ASSERT_TRUE(waitFor([&] { return (wizard = desk.window(740, 640)) != 0; }, XSession::kStartMs))
      << output() << desk.stateOf(first.processId()).toStdString();
  // Its own title and picture, and, with no window manager to place it, the middle of the screen.
  if (c.first()) {
    EXPECT_EQ(desk.title(wizard), "Guide – Quillmaren");
    EXPECT_TRUE(desk.hasIcon(wizard));
    EXPECT_EQ(desk.position(wizard), QPoint((1280 - 740) / 2, (800 - 640) / 2));
  }
  const QStringList pages{"welcome", "modules", "agents", "permissions", "phone", "ready"};
  QByteArray last;
  ASSERT_TRUE(desk.painted(wizard, png("onboarding-1-welcome")));
  last = desk.settled(wizard, png("onboarding-1-welcome"));
  // The footer's buttons hold their places on every page (the main button's fill is where it was
  // on the first), and Skip, left of Back, is not offered on the last: there the footer's right
  // half starts further right.
  const std::pair<int, int> mainButton = accentSpan(QImage(png("onboarding-1-welcome")));
  ASSERT_GT(mainButton.first, 0) << "no main button in the footer";
  int inkBeforeLast = -1;
  const QString claudeSettings = home.path() + "/.claude/settings.json";
  for (int page = 1; page < pages.size(); ++page) {
    desk.key(wizard, "Return");
    const QString file = png(QString("onboarding-%1-%2").arg(page + 1).arg(pages[page]));
    ASSERT_TRUE(desk.shotChanged(wizard, file, last)) << "page " << page << " did not come";
    last = desk.settled(wizard, file);
    if (page == 2) {
      // The first agent's switch has the keyboard: Space installs Claude's hook.
      desk.key(wizard, "space");
      ASSERT_TRUE(waitFor([&] { return QFile::exists(claudeSettings); })) << output();
      ASSERT_TRUE(desk.shotChanged(wizard, file, last));
      last = desk.settled(wizard, file);
    }
    const QImage shot(file);
    EXPECT_EQ(accentSpan(shot), mainButton) << "the main button moved on page " << page + 1;
    if (page == pages.size() - 2) inkBeforeLast = leftmostInk(shot, mainButton.first);
    if (page == pages.size() - 1) {
      EXPECT_GT(leftmostInk(shot, mainButton.first), inkBeforeLast + 20) << "Skip shows on the last page";
    }
  }
  const QJsonObject claude = readJson(claudeSettings);
  const QJsonArray entries = claude["hooks"].toObject()["PermissionRequest"].toArray();
  ASSERT_EQ(entries.size(), 1) << QJsonDocument(claude).toJson().toStdString();
  const QString command = entries[0].toObject()["hooks"].toArray()[0].toObject()["command"].toString();
  EXPECT_EQ(command, "'" + app + "' --hook claude");

  // "Show me" ends the wizard: it is recorded as done and its window goes.
  desk.key(wizard, "Return");
  const QString prefs = home.path() + "/.config/quillmaren/com.quillmaren.mac.json";
  EXPECT_TRUE(waitFor([&] { return readJson(prefs)["onboardingDone"].toBool(); })) << output();
  EXPECT_TRUE(waitFor([&] { return desk.window(740, 640) == 0; }));

  // A second start hands over to the first, which shows its settings window.
  QProcess second;
  second.setProcessEnvironment(desk.env);
  second.start(app, {});
  ASSERT_TRUE(second.waitForFinished(XSession::kStartMs));
  qulonglong settings = 0;
  ASSERT_TRUE(waitFor([&] { return (settings = desk.window(860, 620)) != 0; }, XSession::kStartMs))
      << output();
  if (c.first()) {
    EXPECT_EQ(desk.title(settings), "Settings – Quillmaren");
    EXPECT_TRUE(desk.hasIcon(settings));
    EXPECT_EQ(desk.position(settings), QPoint((1280 - 860) / 2, (800 - 620) / 2));
  }

  // Every pane by its sidebar row (30 points each, 8 from the top).
  QStringList panes{"overview",   "modules", "permissions", "agents", "phone",   "fans",
                    "appearance", "badges",  "store",       "sounds", "behavior"};
  if (!Requirement::current().appleSilicon) panes.removeAll("fans");
  ASSERT_TRUE(desk.painted(settings, png("settings-overview")));
  last = desk.settled(settings, png("settings-overview"));
  ASSERT_FALSE(last.isEmpty());
  for (int i = panes.size() - 1; i >= 1; --i) {
    desk.click(settings, 90, 8 + 30 * i + 15);
    const QString file = png("settings-" + panes[i]);
    ASSERT_TRUE(desk.shotChanged(settings, file, last)) << panes[i].toStdString();
    last = desk.settled(settings, file);
  }
  // The clicks below aim at English places: once is enough.
  if (!c.first()) return;

  // The modules pane is shown last: its first row's switch turns the agents module off. The row
  // sits below the pane's title and the column headings.
  const int firstRow = 133;
  desk.click(settings, 800, firstRow);
  EXPECT_TRUE(waitFor([&] { return readJson(prefs)["disabledModules"].toArray().contains("agents"); }))
      << QJsonDocument(readJson(prefs)).toJson().toStdString();
  EXPECT_TRUE(desk.shotChanged(settings, artifacts + "/settings-modules-agents-off.png", last));
  last = desk.settled(settings, artifacts + "/settings-modules-agents-off.png");

  // The first row's grip, dragged down past three rows, moves that module to the fourth place.
  const QJsonArray before = readJson(prefs)["modules"].toArray();
  desk.drag(settings, {222, firstRow}, {222, firstRow + 3 * 52 + 10});
  EXPECT_TRUE(waitFor([&] {
    const QJsonArray now = readJson(prefs)["modules"].toArray();
    return now.size() > 3 && now[3].toString() == "agents";
  })) << QJsonDocument(readJson(prefs)).toJson().toStdString()
      << " before " << QJsonDocument(before).toJson().toStdString();
  EXPECT_TRUE(desk.shotChanged(settings, artifacts + "/settings-modules-dragged.png", last));
  last = desk.settled(settings, artifacts + "/settings-modules-dragged.png");

  // A module's colour well opens the colour picker, whose saturation and brightness square is drawn
  // by the software renderer as well: it holds both a vivid and a near-black colour.
  desk.click(settings, 736, firstRow);
  const QString picker = artifacts + "/settings-colour-picker.png";
  ASSERT_TRUE(desk.shotChanged(settings, picker, last));
  last = desk.settled(settings, picker);
  {
    const QImage shot(picker);
    const QRect square((860 - 260) / 2 + 14, 192, 232, 140);  // inside the square, above the hue strip
    bool vivid = false, dark = false;
    for (int y = square.top(); y < square.bottom(); y += 2)
      for (int x = square.left(); x < square.right(); x += 2) {
        const QColor c(shot.pixel(x, y));
        vivid = vivid || (c.hsvSaturation() > 200 && c.value() > 200);
        dark = dark || c.value() < 30;
      }
    EXPECT_TRUE(vivid && dark) << "the colour square looks blank";
  }
  desk.key(settings, "Escape");
  ASSERT_TRUE(desk.shotChanged(settings, artifacts + "/settings-modules-after-picker.png", last));
  last = desk.settled(settings, artifacts + "/settings-modules-after-picker.png");

  // The watch list's first entry in its editor.
  desk.click(settings, 90, 8 + 30 * 3 + 15);
  ASSERT_TRUE(desk.shotChanged(settings, artifacts + "/settings-agents.png", last));
  last = desk.settled(settings, artifacts + "/settings-agents.png");
  desk.click(settings, 725, firstRow - 7);  // the first entry's Edit button, below the pane's title
  ASSERT_TRUE(desk.shotChanged(settings, artifacts + "/settings-item-editor.png", last)) << output();
  last = desk.settled(settings, artifacts + "/settings-item-editor.png");
  // The island is still up.
  EXPECT_NE(desk.island(), 0u);
}
}  // namespace

TEST(SettingsEndToEnd, WizardInstallsTheHookAndTheSettingsWindowSwitchesAModuleOff) {
  for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "import", "xprop"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      std::printf("SKIPPED: %s is not installed\n", tool);
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  std::vector<Walk> walks{{"en", false}};
  if (QStandardPaths::findExecutable("openbox").isEmpty() || !QFile::exists("/usr/bin/python3"))
    std::printf("only English, light: openbox or python3 (python3-dbusmock) is not installed\n");
  else
    walks.insert(walks.end(), {{"en", true}, {"de", false}, {"de", true}});
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.language.toStdString() + (w.dark ? " dark" : " light"));
    walkWizardAndSettings(w);
    if (HasFatalFailure()) return;
  }
}

// With only LANG set, as a desktop session in that language sets it, and no language chosen: the
// open island and the settings window speak the desktop's language, in its script. Pictures of both
// per language are saved as lang-<code>-*.png.
TEST(SettingsEndToEnd, IslandAndSettingsFollowTheDesktopLanguage) {
  for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "import"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      std::printf("SKIPPED: %s is not installed\n", tool);
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  const QString app = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  ASSERT_TRUE(QFile::exists(app)) << app.toStdString();
  const QString artifacts = qEnvironmentVariable("QM_BINARY_DIR") + "/artifacts";
  QDir().mkpath(artifacts);

  QProcess server, bus;
  struct Stop {
    QList<QProcess*> list;
    ~Stop() {
      for (QProcess* p : list) XSession::stop(*p);
    }
  } stopAll{{&bus, &server}};
  const QByteArray display =
      XSession::startAndReadLine(server, QStandardPaths::findExecutable("Xvfb"),
                                 {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not report its display";
  const QByteArray address = XSession::startAndReadLine(bus, QStandardPaths::findExecutable("dbus-daemon"),
                                                        {"--session", "--nofork", "--print-address=1"});
  ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not report its address";

  for (const char* code : {"de_DE", "ja_JP", "hi_IN", "th_TH"}) {
    const QString tag = QString::fromLatin1(code).left(2);
    TempHome home;
    home.write(".config/quillmaren/com.quillmaren.mac.json", R"({"onboardingDone": true})");
    Desktop desk;
    desk.env = QProcessEnvironment::systemEnvironment();
    desk.env.insert("DISPLAY", ":" + QString::fromLatin1(display));
    desk.env.insert("QT_QPA_PLATFORM", "xcb");
    desk.env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
    for (const char* v :
         {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "WAYLAND_DISPLAY", "QUILLMAREN_DEMO", "TERMINAL"})
      desk.env.remove(v);
    desk.env.insert("LANG", QString::fromLatin1(code) + ".UTF-8");
    desk.env.insert("ASAN_OPTIONS", desk.env.value("ASAN_OPTIONS") + ":detect_leaks=0");

    QProcess first;
    Stop stopApp{{&first}};
    first.setProcessEnvironment(desk.env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(app, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    auto output = [&] { return first.readAll().toStdString(); };

    // The island opens on a click on its middle (the top centre of the 1280 wide screen).
    ASSERT_TRUE(waitFor([&] { return desk.island() != 0; }, XSession::kStartMs)) << code << output();
    const QString islandShot = artifacts + "/lang-" + tag + "-island.png";
    QByteArray before = desk.settled(Desktop::kScreen, islandShot);
    // Open: something drawn well below the closed island (its sections), clicked again if a busy
    // machine took the first click for the end of a hover.
    auto open = [&] {
      desk.settled(Desktop::kScreen, islandShot);
      const QImage shot(islandShot);
      for (int y = 60; y < 300; y += 4)
        for (int x = 380; x < 900; x += 4)
          if (!shot.isNull() && qGray(shot.pixel(x, y)) > 60) return true;
      return false;
    };
    desk.clickScreen(QPoint(640, 14));
    if (!waitFor(open, 8000)) desk.clickScreen(QPoint(640, 14));
    EXPECT_TRUE(waitFor(open)) << code << " the island did not open";

    // A second start hands over: the settings window, its overview and its modules pane.
    QProcess second;
    second.setProcessEnvironment(desk.env);
    second.start(app, {});
    ASSERT_TRUE(second.waitForFinished(XSession::kStartMs));
    qulonglong settings = 0;
    ASSERT_TRUE(waitFor([&] { return (settings = desk.window(860, 620)) != 0; }, XSession::kStartMs))
        << code << output();
    const QString overview = artifacts + "/lang-" + tag + "-settings.png";
    ASSERT_TRUE(desk.painted(settings, overview));
    before = desk.settled(settings, overview);
    desk.click(settings, 90, 8 + 30 + 15);
    const QString modules = artifacts + "/lang-" + tag + "-settings-modules.png";
    EXPECT_TRUE(desk.shotChanged(settings, modules, before)) << code;
    desk.settled(settings, modules);
  }
}
