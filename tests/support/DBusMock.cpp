/*
 * Runs a private dbus-daemon with python-dbusmock processes on it and gives the test its own
 * connection to that bus. start() has to come first: it reads the address the daemon prints and
 * stores the address, connection name and service name that the other methods use. A mock counts
 * as ready once its bus name is registered, which waitFor() polls for. When start() or addObject()
 * fails, the reason is left in why_, and processes kept as members run on until the destructor.
 */
#include "support/DBusMock.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

// The predicate is tested before the first wait and once more after the deadline, so a condition
// met during the last pass still counts. It may run many times, so its side effects repeat.
bool waitFor(const std::function<bool()>& pred, double seconds) {
  QDeadlineTimer deadline(qint64(seconds * 1000));
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents() returns at once when nothing is pending; the sleep keeps the loop from
    // spinning.
    QThread::msleep(10);
  }
  return true;
}

DBusMock::~DBusMock() {
  // The name is empty when start() failed before it reached the connection.
  if (!connection_.isEmpty()) QDBusConnection::disconnectFromBus(connection_);
  std::vector<QProcess*> all;
  for (auto& p : more_) all.push_back(p.get());
  all.push_back(&mock_);
  // The daemon goes last, so the mocks are stopped while their bus still exists.
  all.push_back(&daemon_);
  for (QProcess* p : all) {
    if (p->state() == QProcess::NotRunning) continue;
    p->terminate();
    // A process that ignores the polite request for 3 seconds is killed, and the second wait
    // collects it.
    if (!p->waitForFinished(3000)) {
      p->kill();
      p->waitForFinished(3000);
    }
  }
}

bool DBusMock::start(const QString& templateName, const QString& busName, const QString& parametersJson) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty() || !QFile::exists(QStringLiteral("/usr/bin/python3"))) {
    why_ = QStringLiteral("dbus-daemon or /usr/bin/python3 is missing");
    return false;
  }
  // --nofork keeps the daemon a direct child that the destructor can stop. The address goes to
  // descriptor 1, standard output, where readLine() finds it.
  daemon_.start(
      daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  if (!daemon_.waitForStarted(5000)) {
    why_ = QStringLiteral("dbus-daemon did not start");
    return false;
  }
  QDeadlineTimer deadline(10000);
  while (!daemon_.canReadLine() && !deadline.hasExpired()) daemon_.waitForReadyRead(200);
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) {
    why_ = QStringLiteral("dbus-daemon gave no address");
    return false;
  }
  // Qt looks connections up by name across the process, so each mock needs a unique one.
  connection_ = QStringLiteral("mock-") + QUuid::createUuid().toString(QUuid::Id128);
  QDBusConnection c = QDBusConnection::connectToBus(address_, connection_);
  if (!c.isConnected()) {
    why_ = QStringLiteral("cannot connect to the private bus");
    return false;
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Both variables point at the private bus, so the template lands there whether it asks for the
  // system or the session bus.
  env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
  mock_.setProcessEnvironment(env);
  mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList args = {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      templateName};
  if (!parametersJson.isEmpty()) args << QStringLiteral("--parameters") << parametersJson;
  mock_.start(QStringLiteral("/usr/bin/python3"), args);
  if (!mock_.waitForStarted(5000)) {
    why_ = QStringLiteral("python3 -m dbusmock did not start");
    return false;
  }
  service_ = busName;
  // A started process is not yet a ready mock: Python still has to load the template and claim the
  // name.
  const bool up = waitFor([&] { return c.interface()->isServiceRegistered(busName).value(); }, 20);
  if (!up) why_ = QStringLiteral("the dbusmock template did not appear on the bus");
  return up;
}

qint64 DBusMock::addObject(const QString& busName, const QString& path, const QString& interface) {
  if (address_.isEmpty()) {
    why_ = QStringLiteral("the bus is not started");
    return 0;
  }
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                                QStringLiteral("--session"), busName, path, interface});
  if (!p->waitForStarted(5000)) {
    why_ = QStringLiteral("python3 -m dbusmock did not start");
    return 0;
  }
  const qint64 pid = p->processId();
  // Stored before the wait, so the destructor stops the process even if its name never appears.
  // The id is read first because p is null after the move.
  more_.push_back(std::move(p));
  QDBusConnection c = bus();
  if (!waitFor([&] { return c.interface()->isServiceRegistered(busName).value(); }, 20)) {
    why_ = busName + QStringLiteral(" did not appear on the bus");
    return 0;
  }
  return pid;
}

QDBusConnection DBusMock::bus() const {
  return QDBusConnection(connection_);
}

QDBusMessage DBusMock::call(const QString& path, const QString& interface, const QString& method,
                            const QVariantList& args) const {
  // Calls go to the service named in start(); objects from addObject() under other names are
  // reached through bus().
  QDBusMessage m = QDBusMessage::createMethodCall(service_, path, interface, method);
  m.setArguments(args);
  return bus().call(m, QDBus::Block, 10000);
}
