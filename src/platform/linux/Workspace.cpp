#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

bool Workspace::isWebLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
         !url.host().isEmpty();
}

namespace {
class DesktopWorkspace final : public Workspace {
 public:
  bool openLink(const QUrl& url) override {
    if (!isWebLink(url)) return false;
    return QDesktopServices::openUrl(url);
  }

  bool reveal(const QUrl& file) override {
    if (!file.isLocalFile()) return false;
    const QString folder = QFileInfo(file.toLocalFile()).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    // Asynchronous with a time-out: a file manager that does not answer opens the folder instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
      if (watcher->isError()) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
      watcher->deleteLater();
    });
    return true;
  }

  bool openCalendar(const QUrl& url) override {
    if (url.scheme() != QLatin1String("calendar")) return false;
    return QDesktopServices::openUrl(url);
  }
};
}  // namespace

Workspace& Workspace::system() {
  static DesktopWorkspace w;
  return w;
}
