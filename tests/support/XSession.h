#pragma once
#include <gtest/gtest.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

// Child programs of the tests that run a real desktop session: a virtual X server and a bus, each
// started on a free display or address that the program reports itself.
namespace XSession {
// How long a test waits for the application's first window: a sanitizer build starting its QML on a
// machine busy with the rest of the suite has taken over 20 s.
inline constexpr int kStartMs = 60000;

// Starts a program that prints one line (a display number, a bus address) and keeps running.
inline QByteArray startAndReadLine(QProcess& p, const QString& program, const QStringList& args) {
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForStarted(5000)) return {};
  QByteArray out;
  QDeadlineTimer deadline(10000);
  while (!out.contains('\n') && !deadline.hasExpired() && p.state() == QProcess::Running) {
    p.waitForReadyRead(200);
    out += p.readAllStandardOutput();
  }
  return out.trimmed();
}

inline void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(2000);
  }
}

// One xdotool command; true when it ran and succeeded.
inline bool xdotool(const QStringList& args) {
  QProcess x;
  x.start("xdotool", args);
  return x.waitForFinished(10000) && x.exitCode() == 0;
}

// Lets the event loop run for that long.
inline void pause(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits until the window manager `wm` has named itself on the root window (its check window
// exists, so the name is not one a window manager that just quit left behind); false when it
// exited or did not come up within 30 s. Windows shown before then race its start.
inline bool waitForWindowManager(QProcess& wm, const QProcessEnvironment& env) {
  auto run = [&env](const QStringList& args) {
    QProcess xprop;
    xprop.setProcessEnvironment(env);
    xprop.start("xprop", args);
    return xprop.waitForFinished(10000) && xprop.exitCode() == 0 ? xprop.readAllStandardOutput()
                                                                 : QByteArray();
  };
  for (QDeadlineTimer up(30000); !up.hasExpired() && wm.state() == QProcess::Running; QThread::msleep(100)) {
    const QByteArray check = run({"-root", "_NET_SUPPORTING_WM_CHECK"});
    const qsizetype at = check.indexOf("window id # ");
    if (at < 0) continue;
    const QString id = QString::fromLatin1(check.mid(at + 12).trimmed());
    if (run({"-id", id, "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) return true;
  }
  return false;
}

// The whole screen as it shows now.
inline QImage grab() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// What the virtual desktop of a child run holds besides the X server and the bus: its screen's size,
// a window manager (openbox), a top panel (tint2, whose strut the window manager takes off the work
// area), and variables for the child ("NAME=value").
struct Desk {
  QSize screen{1280, 800};
  bool windowManager = false;
  bool topPanel = false;
  QStringList env;
};

// This test program run again on a virtual X server and a private bus of its own, with only the
// tests `filter` selects; `skipped` names what is missing instead.
struct ChildRun {
  QString skipped;
  QString failure;  // the server, the bus or the child did not come up or end
  QByteArray output;
  int exitCode = -1;
};
inline ChildRun runOnX(const QString& filter, const Desk& desk = {}) {
  ChildRun run;
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
  if (xvfb.isEmpty() || daemon.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty()) {
    run.skipped = QStringLiteral("Xvfb, dbus-daemon or xdotool is not installed");
    return run;
  }
  const QString openbox = QStandardPaths::findExecutable("openbox");
  const QString tint2 = QStandardPaths::findExecutable("tint2");
  if ((desk.windowManager || desk.topPanel) && openbox.isEmpty()) {
    run.skipped = QStringLiteral("openbox is not installed");
    return run;
  }
  if (desk.topPanel && tint2.isEmpty()) {
    run.skipped = QStringLiteral("tint2 is not installed");
    return run;
  }
  QProcess server, bus, wm, bar, child;
  const QString size = QStringLiteral("%1x%2x24").arg(desk.screen.width()).arg(desk.screen.height());
  const QByteArray display =
      startAndReadLine(server, xvfb, {"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"});
  const QByteArray address =
      display.isEmpty() ? QByteArray()
                        : startAndReadLine(bus, daemon, {"--session", "--nofork", "--print-address=1"});
  QTemporaryDir config;
  if (display.isEmpty() || address.isEmpty()) {
    run.failure = display.isEmpty() ? QStringLiteral("Xvfb did not report its display")
                                    : QStringLiteral("dbus-daemon did not report its address");
  } else {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + QString::fromLatin1(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
    env.remove("WAYLAND_DISPLAY");
    env.remove("QUILLMAREN_DEMO");
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    if (desk.windowManager || desk.topPanel) {
      wm.setProcessEnvironment(env);
      wm.start(openbox, {"--sm-disable"});
      waitForWindowManager(wm, env);
    }
    if (desk.topPanel) {
      QFile rc(config.filePath("tint2rc"));
      if (rc.open(QIODevice::WriteOnly))
        rc.write(
            "panel_items = C\npanel_position = top center horizontal\npanel_size = 100% 32\n"
            "strut_policy = follow_size\npanel_layer = top\nbackground_color = #303030 100\n"
            "time1_format = %H:%M\n");
      rc.close();
      bar.setProcessEnvironment(env);
      bar.start(tint2, {"-c", rc.fileName()});
    }
    for (const QString& pair : desk.env) env.insert(pair.section('=', 0, 0), pair.section('=', 1, -1));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter, "--gtest_color=no"});
    if (!child.waitForFinished(480000)) {
      run.failure = QStringLiteral("the child did not finish");
      stop(child);
    }
    run.output = child.readAll();
    run.exitCode = child.exitCode();
  }
  stop(bar);
  stop(wm);
  stop(bus);
  stop(server);
  return run;
}
}  // namespace XSession

// Runs the tests matching `filter` on their own X server and session bus (on the desktop `desk`
// describes) and reports the child's result as this test's (skipped without Xvfb or xdotool, or
// without the window manager or panel asked for).
#define QM_EXPECT_CHILD_ON_DESK(filter, desk)                                           \
  do {                                                                                  \
    const XSession::ChildRun run = XSession::runOnX(filter, desk);                      \
    if (!run.skipped.isEmpty()) {                                                       \
      std::printf("SKIPPED: %s\n", qPrintable(run.skipped));                            \
      GTEST_SKIP() << run.skipped.toStdString();                                        \
    }                                                                                   \
    std::printf("%s\n", run.output.constData());                                        \
    ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();                    \
    EXPECT_EQ(run.exitCode, 0);                                                         \
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << "the child ran no test"; \
  } while (0)
#define QM_EXPECT_CHILD_ON_X(filter) QM_EXPECT_CHILD_ON_DESK(filter, XSession::Desk{})
