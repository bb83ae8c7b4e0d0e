#pragma once
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

// A private bus standing in for the system bus, with a mock logind on it, for the fan helper.
class MockLogind {
 public:
  template <class F>
  static bool waitFor(F condition, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      if (condition()) return true;
      QThread::msleep(20);
    }
    return condition();
  }

  // True when the bus and logind are up.
  bool start() {
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus_.waitForReadyRead(10000)) return false;
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    logind_.setProcessEnvironment(environment());
    logind_.start("/usr/bin/python3", {"-m", "dbusmock", "--template", "logind", "--system"});
    auto conn = QDBusConnection::connectToBus(address_, connectionName());
    return waitFor([&] { return conn.interface()->isServiceRegistered("org.freedesktop.login1").value(); });
  }
  ~MockLogind() {
    QDBusConnection::disconnectFromBus(connectionName());
    for (QProcess* p : {&logind_, &bus_}) {
      p->kill();
      p->waitForFinished(5000);
    }
  }
  // The environment a helper needs to find this bus as its system bus.
  QProcessEnvironment environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
    return env;
  }
  QDBusConnection connection() const { return QDBusConnection::connectToBus(address_, connectionName()); }
  QString address() const { return address_; }

 private:
  QString connectionName() const { return "mock-logind-" + QString::number(quintptr(this)); }
  QProcess bus_;
  QProcess logind_;
  QString address_;
};
