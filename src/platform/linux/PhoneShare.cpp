#include "platform/PhoneShare.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
constexpr int kTimeoutMs = 5000;
using Managed = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// Runs `done` with the reply once the asynchronous call ends (an error reply included).
void callAsync(const QDBusMessage& call, std::function<void(const QDBusMessage&)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, done = std::move(done)] {
    watcher->deleteLater();
    done(watcher->reply());
  });
}

// KDE Connect: the reachable paired devices, then its share plugin, one file at a time (older
// daemons have no call for several).
void viaKdeConnect(const QStringList& urls, std::function<void()> otherwise) {
  const QString service = QString::fromLatin1(PhoneShare::kKdeConnect);
  QDBusMessage devices =
      QDBusMessage::createMethodCall(service, QStringLiteral("/modules/kdeconnect"),
                                     QStringLiteral("org.kde.kdeconnect.daemon"), QStringLiteral("devices"));
  devices << true << true;  // reachable, paired
  callAsync(devices, [service, urls, otherwise = std::move(otherwise)](const QDBusMessage& reply) {
    const QStringList ids = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                ? reply.arguments().first().toStringList()
                                : QStringList();
    if (ids.isEmpty()) return otherwise();
    const QString path =
        QStringLiteral("/modules/kdeconnect/devices/") + ids.first() + QStringLiteral("/share");
    for (const QString& url : urls) {
      QDBusMessage share = QDBusMessage::createMethodCall(
          service, path, QStringLiteral("org.kde.kdeconnect.device.share"), QStringLiteral("shareUrl"));
      share << url;
      callAsync(share, [](const QDBusMessage&) {});
    }
  });
}

// GSConnect: its devices through the object manager, the first connected and paired one takes
// each file through its "shareFile" action (path, open when received: no).
void viaGsConnect(const QStringList& paths, std::function<void()> unreachable) {
  qDBusRegisterMetaType<Managed>();
  const QString service = QString::fromLatin1(PhoneShare::kGsConnect);
  const QDBusMessage objects = QDBusMessage::createMethodCall(
      service, QStringLiteral("/org/gnome/Shell/Extensions/GSConnect"),
      QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
  callAsync(objects, [service, paths, unreachable = std::move(unreachable)](const QDBusMessage& reply) {
    auto none = [&unreachable] {
      if (unreachable) unreachable();
    };
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return none();
    const Managed managed = qdbus_cast<Managed>(reply.arguments().first());
    for (auto it = managed.cbegin(); it != managed.cend(); ++it) {
      const QVariantMap device = it->value(QStringLiteral("org.gnome.Shell.Extensions.GSConnect.Device"));
      if (!device.value(QStringLiteral("Connected")).toBool() ||
          !device.value(QStringLiteral("Paired")).toBool())
        continue;
      for (const QString& path : paths) {
        QDBusMessage activate = QDBusMessage::createMethodCall(
            service, it.key().path(), QStringLiteral("org.gtk.Actions"), QStringLiteral("Activate"));
        QDBusArgument parameter;
        parameter.beginStructure();
        parameter << path << false;
        parameter.endStructure();
        // Each element of "av" is one variant already: the (sb) goes in as it is, not wrapped again.
        activate << QStringLiteral("shareFile") << QVariantList{QVariant::fromValue(parameter)}
                 << QVariantMap();
        callAsync(activate, [](const QDBusMessage&) {});
      }
      return;
    }
    none();
  });
}
}  // namespace

namespace PhoneShare {
void send(const QList<QUrl>& files, std::function<void()> unreachable) {
  QStringList urls, paths;
  for (const QUrl& f : files)
    if (f.isLocalFile()) {
      urls << f.toString(QUrl::FullyEncoded);
      paths << f.toLocalFile();
    }
  if (urls.isEmpty()) return;
  if (!QDBusConnection::sessionBus().isConnected()) {
    if (unreachable) unreachable();
    return;
  }
  viaKdeConnect(urls, [paths, unreachable] { viaGsConnect(paths, unreachable); });
}
}  // namespace PhoneShare
