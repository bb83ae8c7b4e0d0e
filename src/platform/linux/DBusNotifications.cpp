#include "platform/linux/DBusNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace {
Notifications*& installed() {
  static Notifications* backend = nullptr;
  return backend;
}
}  // namespace

Notifications& Notifications::system() {
  static DBusNotifications dbus;
  Notifications* b = installed();
  return b ? *b : dbus;
}

void Notifications::setSystem(Notifications* backend) {
  installed() = backend;
}

bool DBusNotifications::available() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* iface = bus.interface();
  if (!iface) return false;
  if (iface->isServiceRegistered(kService).value()) return true;
  // Many notification daemons are started by the bus on the first call.
  return iface->activatableServiceNames().value().contains(kService);
}

void DBusNotifications::post(const QString& id, const QString& title, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
  const QVariantMap hints{{"suppress-sound", true}, {kIdHint, id}};
  call << QString("Quillmaren") << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
  // The reply (the server's own id) is not needed; nothing waits for it.
  (void)bus.asyncCall(call);
}
