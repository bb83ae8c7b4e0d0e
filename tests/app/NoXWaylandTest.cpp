// The application in a Wayland session it cannot serve: it says why and does not start.
#include "support/FakeNotificationServer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

// Starts the built application once per case as a child process, while this process plays the
// notification service. Both starts share one temporary home, so notifications and log lines add
// up over the cases.
TEST(NoXWayland, SaysItNeedsXWaylandOnceAndExitsWithOne) {
  TempHome home;
  FakeNotificationServer notices;
  if (!notices.start()) GTEST_SKIP() << "no session bus";
  const QString app = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  const struct {
    const char* what;
    // An empty value means the variable stays unset, as DISPLAY does in the first case.
    QList<std::pair<QString, QString>> set;
  } cases[] = {
      {"a Wayland session without an X display",
       {{"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ""}}},
      {"the Wayland platform forced", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":97"}}},
  };
  int expected = 0;
  for (const auto& c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Clears what the surrounding session set, which would otherwise decide the outcome in place
    // of the case.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
      env.remove(name);
    for (const auto& [name, value] : c.set)
      if (!value.isEmpty()) env.insert(name, value);
    // The messages compared below are in English.
    env.insert("LANGUAGE", "en");
    env.insert("LC_ALL", "C.UTF-8");
    // Appended, so options already set are kept; a leak report could otherwise replace the exit
    // code expected below.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(app, {});
    ASSERT_TRUE(p.waitForStarted(10000)) << c.what;
    // The notification service lives in this process: the loop runs while the child talks to it.
    QDeadlineTimer deadline(60000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      // Also paces the loop: it waits up to 50 ms for the child when no events are pending.
      p.waitForFinished(50);
    }
    // Must hold before the exit status and code are read, as they mean nothing for a running
    // process.
    ASSERT_EQ(p.state(), QProcess::NotRunning) << c.what << ": it started anyway";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.what;
    EXPECT_EQ(p.exitCode(), 1) << c.what;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains("needs XWayland")) << c.what << ": " << err.toStdString();
    ++expected;
    ASSERT_TRUE(notices.waitForCalls(expected)) << c.what;
    // The list is not emptied between cases, so it must hold 1 call after the first start and 2
    // after the second.
    EXPECT_EQ(notices.calls.size(), expected) << c.what << ": one notification per start";
    EXPECT_EQ(notices.calls.last().summary, "Quillmaren needs XWayland") << c.what;
    EXPECT_TRUE(notices.calls.last().body.contains("XWayland")) << c.what;
  }
  QFile log(qEnvironmentVariable("XDG_STATE_HOME") + "/Quillmaren/logs/app.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
  EXPECT_EQ(QString::fromUtf8(log.readAll()).count("needs XWayland"), 2);
}
