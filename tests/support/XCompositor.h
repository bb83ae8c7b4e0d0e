#pragma once
// Desktops a test starts for the island: a virtual X server with openbox and, where asked, a tint2
// panel reserving the top edge; or a headless Wayland compositor (weston) with XWayland, which runs
// as root and as a normal user alike.
#include "support/XSession.h"

#include <sys/stat.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace XCompositor {

// A running desktop: the processes that make it and the environment its clients need.
struct Desktop {
  QString skipped;  // what is missing on this machine
  QString failure;  // something that is installed did not come up
  QProcessEnvironment env;
  std::unique_ptr<QTemporaryDir> dir;
  std::vector<std::unique_ptr<QProcess>> processes;  // stopped in reverse order

  ~Desktop() {
    for (auto it = processes.rbegin(); it != processes.rend(); ++it) XSession::stop(**it);
  }
  QProcess& spawn(const QString& program, const QStringList& args) {
    processes.push_back(std::make_unique<QProcess>());
    QProcess& p = *processes.back();
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p;
  }
};

inline QProcessEnvironment clientEnv() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QUILLMAREN_DEMO"}) env.remove(name);
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  return env;
}

// A tint2 panel 30 px high across the top, reserving its strut.
inline QString topPanelConfig(const QString& dir) {
  const QString path = dir + "/tint2rc";
  QFile f(path);
  if (f.open(QIODevice::WriteOnly))
    f.write(
        "rounded = 0\nborder_width = 0\nbackground_color = #303030 100\nborder_color = #000000 0\n"
        "panel_items = C\npanel_size = 100% 30\npanel_margin = 0 0\npanel_padding = 4 0 4\n"
        "panel_background_id = 1\npanel_position = top center horizontal\npanel_layer = top\n"
        "panel_monitor = all\nstrut_policy = follow_size\npanel_dock = 0\nwm_menu = 0\nautohide = 0\n"
        "time1_format = %H:%M\nclock_font_color = #ffffff 100\nclock_background_id = 0\n");
  return path;
}

// Xvfb (1280 x 800) with a session bus and openbox; with `topPanel` a tint2 panel at the top.
inline std::unique_ptr<Desktop> openbox(bool topPanel) {
  auto d = std::make_unique<Desktop>();
  for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool", "openbox"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) d->skipped = QString("%1 is not installed").arg(tool);
  }
  if (topPanel && QStandardPaths::findExecutable("tint2").isEmpty()) d->skipped = "tint2 is not installed";
  if (!d->skipped.isEmpty()) return d;
  d->dir = std::make_unique<QTemporaryDir>();
  d->env = clientEnv();
  d->processes.push_back(std::make_unique<QProcess>());
  const QByteArray display =
      XSession::startAndReadLine(*d->processes.back(), QStandardPaths::findExecutable("Xvfb"),
                                 {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  if (display.isEmpty()) {
    d->failure = "Xvfb did not report its display";
    return d;
  }
  d->env.insert("DISPLAY", ":" + QString::fromLatin1(display));
  d->processes.push_back(std::make_unique<QProcess>());
  const QByteArray bus =
      XSession::startAndReadLine(*d->processes.back(), QStandardPaths::findExecutable("dbus-daemon"),
                                 {"--session", "--nofork", "--print-address=1"});
  if (bus.isEmpty()) {
    d->failure = "dbus-daemon did not report its address";
    return d;
  }
  d->env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(bus));
  d->env.insert("HOME", d->dir->path());  // openbox and tint2 keep their own files there
  d->spawn("openbox", {"--sm-disable"});
  if (topPanel) d->spawn("tint2", {"-c", topPanelConfig(d->dir->path())});
  return d;
}

// weston's headless backend with XWayland. The X server starts with the first X client.
inline std::unique_ptr<Desktop> weston() {
  auto d = std::make_unique<Desktop>();
  for (const char* tool : {"weston", "Xwayland", "dbus-daemon", "xdotool"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) d->skipped = QString("%1 is not installed").arg(tool);
  }
  if (!d->skipped.isEmpty()) return d;
  // XWayland binds its socket there; a machine that never ran an X server has no such folder.
  if (!QDir("/tmp/.X11-unix").exists() &&
      (!QDir().mkpath("/tmp/.X11-unix") || ::chmod("/tmp/.X11-unix", 01777) != 0)) {
    d->skipped = "/tmp/.X11-unix is missing and cannot be made";
    return d;
  }
  d->dir = std::make_unique<QTemporaryDir>();
  const QString runtime = d->dir->path() + "/run";
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile ini(d->dir->path() + "/weston.ini");
  if (ini.open(QIODevice::WriteOnly))
    ini.write(
        "[core]\nxwayland=true\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n"
        "[output]\nname=headless\nmode=1280x800\n");
  ini.close();
  d->env = clientEnv();
  d->env.insert("XDG_RUNTIME_DIR", runtime);
  d->env.insert("HOME", d->dir->path());
  d->env.remove("DISPLAY");
  d->processes.push_back(std::make_unique<QProcess>());
  const QByteArray bus =
      XSession::startAndReadLine(*d->processes.back(), QStandardPaths::findExecutable("dbus-daemon"),
                                 {"--session", "--nofork", "--print-address=1"});
  if (bus.isEmpty()) {
    d->failure = "dbus-daemon did not report its address";
    return d;
  }
  d->env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(bus));
  QProcess& w =
      d->spawn("weston", {"--config=" + ini.fileName(), "--backend=headless-backend.so", "--xwayland",
                          "--socket=quillmaren-test", "--width=1280", "--height=800"});
  QByteArray log;
  const QRegularExpression listening("xserver listening on display (:[0-9]+)");
  QDeadlineTimer deadline(20000);
  QRegularExpressionMatch m;
  while (!deadline.hasExpired() && w.state() != QProcess::NotRunning) {
    w.waitForReadyRead(200);
    log += w.readAll();
    m = listening.match(QString::fromUtf8(log));
    if (m.hasMatch()) break;
  }
  if (!m.hasMatch()) {
    d->failure = "weston did not start XWayland: " + QString::fromUtf8(log.right(1500));
    return d;
  }
  d->env.insert("DISPLAY", m.captured(1));
  d->env.insert("WAYLAND_DISPLAY", "quillmaren-test");
  d->env.insert("XDG_SESSION_TYPE", "wayland");
  return d;
}

// Runs this test program again inside `desktop` with only `filter`, and reports its output.
inline XSession::ChildRun runIn(const Desktop& desktop, const QString& filter,
                                const QProcessEnvironment& extra) {
  XSession::ChildRun run;
  QProcess child;
  QProcessEnvironment env = desktop.env;
  for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
  // The child keeps the caller's home for its own temporary one; only the desktop's programs use
  // the desktop's.
  env.insert("HOME", QProcessEnvironment::systemEnvironment().value("HOME"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter, "--gtest_color=no"});
  if (!child.waitForFinished(480000)) {
    run.failure = "the child did not finish";
    XSession::stop(child);
  }
  run.output = child.readAll();
  run.exitCode = child.exitCode();
  return run;
}
}  // namespace XCompositor
