// Two starts of the real application on a private session bus and a virtual X server: the second
// hands over to the first and leaves with status 0. Skipped, with the reason printed, when Xvfb or
// dbus-daemon is missing.
#include "app/SingleInstance.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "support/FakeHttpServer.h"
#include "support/TempHome.h"
#include "support/XSession.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

using XSession::startAndReadLine;
using XSession::stop;

namespace {
// A throw-away home, a virtual X server and a private session bus, and the environment the
// application's children start with.
class Handover : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (xvfb.isEmpty() || daemon.isEmpty()) {
      std::printf("SKIPPED: %s is not installed\n", xvfb.isEmpty() ? "Xvfb" : "dbus-daemon");
      GTEST_SKIP() << "Xvfb or dbus-daemon is not installed";
    }
    AppSettings::shared().setOnboardingDone(true);  // the children read it: no wizard window
    const QByteArray display = startAndReadLine(
        server, xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not report its display";
    address = startAndReadLine(bus, daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not report its address";
    env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + QString::fromLatin1(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));
    env.remove("WAYLAND_DISPLAY");
    env.remove("QUILLMAREN_DEMO");
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  }
  void TearDown() override {
    stop(bus);
    stop(server);
  }

  TempHome home;
  const QString app = qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
  QProcess server, bus;
  QByteArray address;
  QProcessEnvironment env;
};
}  // namespace

TEST_F(Handover, SecondStartHandsOverToTheFirst) {
  ASSERT_TRUE(QFile::exists(app)) << app.toStdString();

  QDBusConnection probe = QDBusConnection::connectToBus(QString::fromLatin1(address), "handover-probe");
  ASSERT_TRUE(probe.isConnected());
  auto owned = [&] { return probe.interface()->isServiceRegistered(SingleInstance::kService).value(); };

  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(app, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  QDeadlineTimer deadline(30000);
  while (!owned() && !deadline.hasExpired() && first.state() == QProcess::Running) QThread::msleep(50);
  ASSERT_TRUE(owned()) << first.readAll().toStdString();
  const QString owner = probe.interface()->serviceOwner(SingleInstance::kService).value();
  // Visible windows of ours (titles ending in "Quillmaren"): the panel only, until the settings
  // window comes.
  const bool haveXdotool = !QStandardPaths::findExecutable("xdotool").isEmpty();
  auto windows = [&] {
    QProcess x;
    x.setProcessEnvironment(env);
    x.start("xdotool", {"search", "--onlyvisible", "--name", "Quillmaren$"});
    x.waitForFinished(5000);
    return int(QString::fromUtf8(x.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size());
  };
  // The panel is shown some time after the name is taken: count from there.
  int before = 0;
  if (haveXdotool) {
    QDeadlineTimer panel(30000);
    while ((before = windows()) < 1 && !panel.hasExpired()) QThread::msleep(100);
    ASSERT_GE(before, 1) << "the first instance did not show its panel";
  }

  QProcess second;
  second.setProcessEnvironment(env);
  second.setProcessChannelMode(QProcess::MergedChannels);
  second.start(app, {});
  ASSERT_TRUE(second.waitForFinished(30000)) << "the second start did not leave";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

  if (haveXdotool) {
    // Counted once per look: a window being mapped can be missing from one look to the next.
    QDeadlineTimer shown(30000);
    int after = 0;
    while ((after = windows()) <= before && !shown.hasExpired()) QThread::msleep(100);
    EXPECT_GT(after, before) << "the first instance did not show its settings window";
  }

  // The first still runs and still owns the name.
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(probe.interface()->serviceOwner(SingleInstance::kService).value(), owner);

  stop(first);
  QDBusConnection::disconnectFromBus("handover-probe");
}

// `--update-install` while the application runs: the running one checks and installs, and the
// command waits for what it made of it. Here the running copy is the build tree, not an
// installation: it refuses, and the command says why and ends with status 1 (it used to say
// "handed over" and end with 0 whatever happened).
TEST_F(Handover, UpdateInstallWaitsForTheRunningApplicationsAnswer) {
  FakeHttpServer feed;
  feed.answer(
      "version.json",
      QStringLiteral(R"({"version":"9.0","build":99,"url":"%1","sha256":"%2","minOS":"1","notes":{}})")
          .arg(feed.base().toString() + "q.tar.gz", QString(64, u'0'))
          .toUtf8());
  Prefs::standard().set("updateFeed", QString(feed.base().toString() + "version.json"));
  QDBusConnection probe = QDBusConnection::connectToBus(QString::fromLatin1(address), "update-probe");
  ASSERT_TRUE(probe.isConnected());

  // The feed is served from this thread: it keeps turning while a child runs.
  auto waitFor = [](QProcess& p, int ms) {
    QDeadlineTimer deadline(ms);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      p.waitForFinished(20);
    }
    return p.state() == QProcess::NotRunning;
  };
  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::MergedChannels);
  first.start(app, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  QDeadlineTimer deadline(XSession::kStartMs);
  while (!probe.interface()->isServiceRegistered(SingleInstance::kService).value() &&
         !deadline.hasExpired() && first.state() == QProcess::Running) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(30);
  }
  ASSERT_TRUE(probe.interface()->isServiceRegistered(SingleInstance::kService).value())
      << first.readAll().toStdString();

  QProcess install;
  install.setProcessEnvironment(env);
  install.start(app, {"--update-install"});
  ASSERT_TRUE(waitFor(install, 120000)) << "the command did not end";
  const QString out = QString::fromUtf8(install.readAllStandardOutput());
  EXPECT_EQ(install.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(install.exitCode(), 1) << out.toStdString();
  EXPECT_TRUE(out.contains("offered 9.0 (99)")) << out.toStdString();
  EXPECT_TRUE(out.contains("refused by the running application: ")) << out.toStdString();
  EXPECT_TRUE(out.contains("is not an installed copy")) << out.toStdString();
  EXPECT_FALSE(out.contains("handed over")) << out.toStdString();
  // The running application asked the feed itself, and is still there.
  EXPECT_GE(feed.targets().count("version.json"), 2);
  EXPECT_EQ(first.state(), QProcess::Running);

  stop(first);
  QDBusConnection::disconnectFromBus("update-probe");
}
