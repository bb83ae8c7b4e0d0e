#include "platform/linux/DBusNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

QString DBusNotifications::bodyText(const QString& body, bool markup) {
  // A server that reads markup would turn agent commands, file names and job names holding "<" or
  // "&" into tags or links.
  return markup ? body.toHtmlEscaped() : body;
}

bool DBusNotifications::postNow(const QString& title, const QString& body, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
  call << QString("Quillmaren") << uint(0) << QString() << title << bodyText(body, true) << QStringList()
       << QVariantMap{} << int(-1);
  return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

void DBusNotifications::post(const QString& id, const QString& title, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto send = [bus, id, title, body](bool markup) mutable {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    const QVariantMap hints{{"suppress-sound", true}, {kIdHint, id}};
    call << QString("Quillmaren") << uint(0) << QString() << title << bodyText(body, markup) << QStringList()
         << hints << int(-1);
    // The reply (the server's own id) is not needed; nothing waits for it.
    (void)bus.asyncCall(call);
  };
  if (*markup_) {
    send(**markup_);
    return;
  }
  // Asked once, without blocking: the first notification goes out when the server has answered.
  QDBusMessage caps = QDBusMessage::createMethodCall(kService, kPath, kService, "GetCapabilities");
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(caps, 2000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [known = markup_, watcher, send](QDBusPendingCallWatcher*) mutable {
                     QDBusPendingReply<QStringList> reply = *watcher;
                     // No answer: assume markup, since escaped text is still readable there.
                     const bool markup =
                         reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
                     if (!reply.isError()) *known = markup;
                     send(markup);
                     watcher->deleteLater();
                   });
}
