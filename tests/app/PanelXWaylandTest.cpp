// The island on a real Wayland compositor through XWayland: sway, headless, started by the test as a
// normal user (when the test runs as root, as a system user it makes for the purpose). The child,
// this same binary on sway's X display, shows the application's island over a blue desktop window;
// what the screen shows is read back from the compositor with grim. A headless sway has no pointer
// device, so the pointer is XWayland's own, moved with xdotool: the island sees it only while it is
// over one of its windows, as under every compositor. The child runs in English, then in German.
// Screenshots go to <build>/artifacts/ (the German ones named with "-de").
#include "app/AppDelegate.h"
#include "app/NotchPanel.h"
#include "l10n/L10n.h"
#include "model/Toast.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "support/BlueDesktop.h"
#include "support/PanelTesting.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

namespace {
const char* const kChildFlag = "QM_PANEL_XWAYLAND_CHILD";
const char* const kTestUser = "quillmaren-test";

using namespace panel_testing;

bool xdotool(const QStringList& args) {
  return QProcess::execute("xdotool", args) == 0;
}
bool pointerTo(QPoint p) {
  return xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
}
bool clickAt(QPoint p) {
  return pointerTo(p) && xdotool({"click", "1"});
}

// What the compositor shows, read from it (the X server's own copy of a window may differ).
QImage screen() {
  QTemporaryDir dir;
  const QString file = dir.filePath("screen.png");
  if (QProcess::execute("grim", {file}) != 0) return {};
  return QImage(file).convertToFormat(QImage::Format_RGB32);
}

bool clickReaches(BlueDesktop& desktop, QPoint p) {
  const int before = desktop.clicks;
  return clickAt(p) && waitFor([&] { return desktop.clicks > before; }, 15000);
}

// sway and the system user it runs as (empty: this user).
struct Compositor {
  QProcess process;
  QTemporaryDir runtime{QDir::tempPath() + "/qm-sway-XXXXXX"};
  QString display, wayland, ipc, skipped;

  bool start() {
    for (const char* tool : {"sway", "swaymsg", "grim", "Xwayland", "xdotool"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        skipped = QStringLiteral("%1 is not installed").arg(tool);
        return false;
      }
    const bool root = geteuid() == 0;
    if (root && QStandardPaths::findExecutable("xhost").isEmpty()) {
      skipped = "xhost is not installed";
      return false;
    }
    // sway refuses to run as root: a system user of the test's own runs it then.
    if (root && !getpwnam(kTestUser) &&
        QProcess::execute("useradd",
                          {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kTestUser}) != 0) {
      skipped = "could not make a user to run sway as";
      return false;
    }
    const passwd* user = root ? getpwnam(kTestUser) : nullptr;
    if (root &&
        (!user || chown(QFile::encodeName(runtime.path()).constData(), user->pw_uid, user->pw_gid) != 0)) {
      skipped = "could not hand the runtime folder to the test user";
      return false;
    }
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // XWayland's sockets: a fresh container may lack the folder, which must be root's and sticky.
    if (root && !QFileInfo::exists("/tmp/.X11-unix") && mkdir("/tmp/.X11-unix", 01777) == 0)
      ::chmod("/tmp/.X11-unix", 01777);
    QFile config(runtime.filePath("config"));
    if (!config.open(QIODevice::WriteOnly)) return false;
    // XWayland admits its own user only: root, driving it from here, is let in by name.
    const QString grant = root ? "xhost +si:localuser:root >/dev/null 2>&1; " : "";
    config.write(
        QStringLiteral("output HEADLESS-1 resolution 1280x800 position 0 0\n"
                       "xwayland enable\n"
                       "exec sh -c '%1echo $DISPLAY > %2/display.tmp && mv %2/display.tmp %2/display'\n")
            .arg(grant, runtime.path())
            .toUtf8());
    config.close();
    QFile::setPermissions(config.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", runtime.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("WLR_BACKENDS", "headless");
    env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    env.insert("WLR_RENDERER", "pixman");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (root)
      process.start("runuser", {"-u", kTestUser, "--", "sway", "-c", config.fileName()});
    else
      process.start("sway", {"-c", config.fileName()});
    if (!process.waitForStarted(10000)) {
      skipped = "sway did not start";
      return false;
    }
    QFile displayFile(runtime.filePath("display"));
    const bool up =
        waitFor([&] { return displayFile.exists() || process.state() != QProcess::Running; }, 30000);
    if (!up || !displayFile.open(QIODevice::ReadOnly)) {
      skipped = "sway did not come up with XWayland: " + QString::fromLocal8Bit(process.readAll());
      return false;
    }
    display = QString::fromLatin1(displayFile.readAll().trimmed());
    const QDir dir(runtime.path());
    for (const QString& name : dir.entryList({"wayland-*"}, QDir::System))
      if (!name.endsWith(".lock")) wayland = dir.filePath(name);
    const QStringList ipcs = dir.entryList({"sway-ipc.*.sock"}, QDir::System);
    if (!ipcs.isEmpty()) ipc = dir.filePath(ipcs.first());
    return !display.isEmpty() && !wayland.isEmpty();
  }
  ~Compositor() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(2000);
  }
};
}  // namespace

TEST(PanelXWayland, IslandOnSway) {
  if (qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "running as the child";
  Compositor sway;
  if (!sway.start()) {
    const QString why = sway.skipped.isEmpty() ? QStringLiteral("sway did not start") : sway.skipped;
    std::printf("SKIPPED: %s\n", qPrintable(why));
    GTEST_SKIP() << why.toStdString();
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", sway.display);
  env.insert("WAYLAND_DISPLAY", sway.wayland);
  env.insert("XDG_SESSION_TYPE", "wayland");
  env.insert("QM_SWAY_IPC", sway.ipc);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert(kChildFlag, "1");
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    env.insert("QM_PANEL_LANGUAGE", language);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PanelXWaylandChild.*"});
    ASSERT_TRUE(child.waitForStarted(5000));
    const bool done = child.waitForFinished(240000);
    const QString out = QString::fromLocal8Bit(child.readAll());
    if (!done) child.kill();
    EXPECT_TRUE(done) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  }
}

// Closed with nothing running, open and a toast: the window no larger than what it draws, clicks
// beside it reach the window beneath, a pointer that jumps away closes the panel, and nothing of the
// open panel stays on screen after it closed.
TEST(PanelXWaylandChild, ClosedOpenAndToast) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs on the compositor's X display";
  ASSERT_TRUE(NotchPanel::underXWayland());
  TempHome home;
  AppSettings& settings = AppSettings::shared();
  settings.setOnboardingDone(true);
  // The language the parent chose; the pictures of any but English are named with its code.
  const QString language = qEnvironmentVariable("QM_PANEL_LANGUAGE", "en");
  L10n::setChoice(language);
  const QString suffix = language == "en" ? QString() : "-" + language;
  auto picture = [&](const QString& name) -> QString { return artefacts() + "/" + name + suffix + ".png"; };
  ModuleSet all;
  for (const ModuleID m : ModuleID::allCases()) all.insert(m);
  settings.setDisabled(all);  // the idle island: nothing of this machine's own shows
  BlueDesktop desktop;
  ASSERT_TRUE(pointerTo(QPoint(640, 600)));
  AppDelegate::Options options;
  options.systemServices = false;
  AppDelegate delegate(options);
  delegate.launch();
  NotchPanel* panel = delegate.panel();
  ASSERT_NE(panel, nullptr);
  auto windowIsDrawn = [&] {
    return panel->isExposed() && panel->windowArea() == panel->drawnArea() &&
           panel->geometry() == panel->drawnArea().translated(panel->panelFrame().topLeft().toPoint());
  };

  // Closed and idle: an idle island shows nothing (its surface is see-through), at the very top
  // (sway reserves nothing for X windows), in a window of the pill's size with its shadow's room.
  ASSERT_TRUE(waitFor(windowIsDrawn, 30000)) << "the island's window did not come up";
  EXPECT_EQ(panel->panelFrame().top(), 0);
  EXPECT_LE(panel->geometry().width(), 160 + 2 * 24);
  EXPECT_LE(panel->geometry().height(), 4 + 30 + 24);
  QImage closed;
  EXPECT_TRUE(waitFor([&] { return (closed = screen()).pixelColor(640, 19) == BlueDesktop::kBlue; }, 15000))
      << "the idle island is not see-through";
  closed.save(picture("xwayland-closed"));
  // Inside the old fixed frame, outside what is drawn: the desktop gets the click.
  EXPECT_TRUE(clickReaches(desktop, QPoint(640, 200)));
  EXPECT_TRUE(clickReaches(desktop, QPoint(920, 500)));

  // Open on hover, from the window's own crossing.
  ASSERT_TRUE(pointerTo(QPoint(640, 15)));
  ASSERT_TRUE(waitFor([&] { return delegate.model().expanded(); }, 15000)) << "did not open on hover";
  EXPECT_TRUE(waitFor(windowIsDrawn, 15000));
  EXPECT_TRUE(waitFor([&] { return screen().pixelColor(640, 60) == QColor(Qt::black); }, 15000))
      << "the open panel is not on screen";
  pause(1000);  // the spring settles
  screen().save(picture("xwayland-open"));
  const QRect drawnOpen = panel->geometry();
  EXPECT_GT(drawnOpen.height(), 60);
  EXPECT_TRUE(clickReaches(desktop, QPoint(drawnOpen.right() + 40, 40)));
  ASSERT_TRUE(pointerTo(QPoint(640, 15)));

  // Open, clicked on and hovered, it took no keyboard focus and sits in no task list.
  ASSERT_TRUE(clickAt(QPoint(640, 60)));
  pause(500);
  ASSERT_TRUE(delegate.model().expanded());
  const quint64 id = panel->winId();
  EXPECT_NE(focusedWindow(), id) << "the island took the keyboard focus";
  // sway lists its windows in its own tree (its X window manager lists every X window to X clients).
  const QByteArray tree =
      xTool("swaymsg", {"-s", qEnvironmentVariable("QM_SWAY_IPC"), "-t", "get_tree", "-r"});
  EXPECT_FALSE(tree.isEmpty()) << "no answer from sway";
  EXPECT_FALSE(tree.contains("\"Quillmaren\"")) << "sway manages the island as a window of its own";

  // A jump away (no motion in between): closed after the collapse delay, the window back to the
  // pill, and the screen around it as it was before opening.
  ASSERT_TRUE(pointerTo(QPoint(640, 600)));
  ASSERT_TRUE(waitFor([&] { return !delegate.model().expanded(); }, 15000))
      << "the jump away did not close it";
  EXPECT_TRUE(waitFor([&] { return windowIsDrawn() && panel->geometry().height() < 100; }, 15000));
  QImage again;
  const QRect around(280, 0, 720, 500);
  EXPECT_TRUE(waitFor([&] { return (again = screen()).copy(around) == closed.copy(around); }, 15000))
      << "the open panel left an image on screen";
  again.save(picture("xwayland-closed-again"));

  // A toast: drawn, the window its size, clicks beside it pass.
  Toast t;
  t.symbol = "checkmark.seal.fill";
  t.tint = QColor(48, 209, 88);
  t.title = "Build done";
  t.subtitle = "shop · 2 min";
  t.sticky = true;
  delegate.model().announce(t, false);
  ASSERT_TRUE(waitFor([&] { return delegate.model().notchState()->toastShowing(); }, 15000));
  EXPECT_TRUE(waitFor([&] { return windowIsDrawn() && panel->geometry().width() > 200; }, 15000))
      << "the window did not take the toast's size";
  QImage toast;
  EXPECT_TRUE(waitFor(
      [&] { return (toast = screen()).pixelColor(panel->geometry().center()) != BlueDesktop::kBlue; }, 15000))
      << "the toast is not on screen";
  pause(1000);
  screen().save(picture("xwayland-toast"));
  EXPECT_TRUE(clickReaches(desktop, QPoint(panel->geometry().right() + 40, 20)));
  EXPECT_TRUE(clickReaches(desktop, QPoint(640, panel->geometry().bottom() + 60)));
}
