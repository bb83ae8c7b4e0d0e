/*
 * Owns the notification service name on a private bus connection and appends incoming calls to a
 * list that tests inspect. Call start() first, then trigger the code under test, then
 * waitForCalls(), which spins the event loop so that the calls can be delivered.
 */
#include "support/FakeNotificationServer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

namespace {
const char* const kName = "org.freedesktop.Notifications";
const char* const kConnection = "fake-notification-server";
}  // namespace

FakeNotificationServer::FakeNotificationServer()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection)) {}

FakeNotificationServer::~FakeNotificationServer() {
  if (registered_) {
    bus_.unregisterObject("/org/freedesktop/Notifications");
    bus_.unregisterService(kName);
  }
  QDBusConnection::disconnectFromBus(kConnection);
}

bool FakeNotificationServer::start() {
  if (!bus_.isConnected()) return false;
  // The object goes up before the name, so a client that sees the name appear already finds
  // something to call.
  if (!bus_.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots))
    return false;
  registered_ = bus_.registerService(kName);
  return registered_;
}

bool FakeNotificationServer::waitForCalls(int count) {
  // A deadline against a hang, not a timing check.
  QDeadlineTimer deadline(10000);
  // Counts all calls since construction, not just new ones: after two earlier calls, waiting for
  // one more means passing 3.
  while (calls.size() < count && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  return calls.size() >= count;
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& icon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int timeout) {
  calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
  // Every call gets a fresh id, even one that names a notification to replace.
  return next_++;
}

QStringList FakeNotificationServer::GetCapabilities() {
  return capabilities;
}
