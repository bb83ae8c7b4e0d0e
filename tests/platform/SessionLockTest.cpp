// The session's lock state against a real logind stand-in (python3-dbusmock's logind template) on a
// private bus. Skipped, with the reason printed, when dbus-daemon or python3-dbusmock is missing.
#include "platform/linux/SessionLock.h"
#include "support/FakeProcFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {
// Runs the event loop until `done` or the deadline: a guard against a hang, not a timing check.
template <typename F>
bool waitFor(F done, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return done();
}

class LogindMock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
        QProcess::execute("/usr/bin/python3", {"-c", "import dbusmock"}) != 0) {
      std::printf("SKIPPED: dbus-daemon or python3-dbusmock is not installed\n");
      GTEST_SKIP();
    }
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus_.waitForStarted(5000));
    ASSERT_TRUE(
        waitFor([&] { return bus_.canReadLine() || (bus_.waitForReadyRead(100) && bus_.canReadLine()); }));
    address_ = QString::fromUtf8(bus_.readLine().trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
    mock_.setProcessEnvironment(env);
    mock_.start("/usr/bin/python3", {"-m", "dbusmock", "--system", "--template", "logind"});
    ASSERT_TRUE(mock_.waitForStarted(5000));
    system_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "logind-test"));
    ASSERT_TRUE(system_->isConnected());
    ASSERT_TRUE(waitFor([&] {
      return system_->interface()->isServiceRegistered("org.freedesktop.login1").value();
    })) << mock_.readAllStandardError().toStdString();
  }

  void TearDown() override {
    system_.reset();
    QDBusConnection::disconnectFromBus("logind-test");
    for (QProcess* p : {&mock_, &bus_}) {
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(2000);
    }
    qunsetenv("XDG_SESSION_ID");
  }

  QString addSession(const QString& id) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.DBus.Mock", "AddSession");
    call << id << QString("seat0") << quint32(::getuid()) << QString("dev") << true;
    const QDBusMessage reply = system_->call(call, QDBus::Block, 5000);
    return reply.arguments().value(0).toString();
  }

  void callSession(const QString& path, const QString& method, const QVariantList& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", path,
                                                       "org.freedesktop.login1.Session", method);
    call.setArguments(args);
    system_->call(call, QDBus::Block, 5000);
  }

  QProcess bus_, mock_;
  QString address_;
  std::unique_ptr<QDBusConnection> system_;
};
}  // namespace

TEST_F(LogindMock, LockedHintOfTheSessionNamedByTheEnvironment) {
  addSession("c1");
  const QString path = addSession("c2");
  qputenv("XDG_SESSION_ID", "c2");
  SessionLock lock;
  QList<bool> changes;
  QObject::connect(&lock, &SessionLock::lockChanged, [&](bool v) { changes << v; });
  ASSERT_TRUE(lock.start(*system_, QDBusConnection(QString())));
  ASSERT_TRUE(waitFor([&] { return lock.sessionPath() == path; })) << lock.sessionPath().toStdString();

  callSession(path, "SetLockedHint", {true});
  ASSERT_TRUE(waitFor([&] { return lock.locked(); }));
  callSession(path, "SetLockedHint", {false});
  ASSERT_TRUE(waitFor([&] { return !lock.locked(); }));
  // Lock and Unlock signals too; each change reported once.
  callSession(path, "Lock");
  ASSERT_TRUE(waitFor([&] { return lock.locked(); }));
  callSession(path, "SetLockedHint", {true});
  callSession(path, "SetLockedHint", {false});
  ASSERT_TRUE(waitFor([&] { return !lock.locked(); }));
  EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
}

TEST_F(LogindMock, WithoutTheHintALockLastsWhileALockerRuns) {
  // No session id in the environment, and no session for our process: the user's session is found
  // in the list.
  const QString path = addSession("c3");
  FakeProcFolder proc;
  proc.start(1000);
  proc.add(4242, 1, "i3lock", {"i3lock", "-n"});
  SessionLock lock;
  lock.setProcRoot(proc.path());
  ASSERT_TRUE(lock.start(*system_, QDBusConnection(QString())));
  ASSERT_TRUE(waitFor([&] { return lock.sessionPath() == path; })) << lock.sessionPath().toStdString();

  callSession(path, "Lock");  // xss-lock starts i3lock; no Unlock will come
  ASSERT_TRUE(waitFor([&] { return lock.locked(); }));
  // Still locked after a re-read while the locker runs; unlocked once it is gone.
  QDeadlineTimer reread(SessionLock::kRecheckMs + 1000);
  waitFor([&] { return reread.hasExpired(); }, SessionLock::kRecheckMs + 2000);
  EXPECT_TRUE(lock.locked());
  proc.remove(4242);
  EXPECT_TRUE(waitFor([&] { return !lock.locked(); }));
}
