/*
 * Opens links, files and folders through the desktop's default applications, after deciding what
 * may be opened at all. Web links go straight to QDesktopServices, while other schemes pass
 * isHandledLink and then a search of the desktop entries on a pool thread. Files pass safeToOpen,
 * and those it turns down are shown in the file manager instead of being opened.
 */
#include "platform/Workspace.h"
#include "platform/DesktopEntries.h"
#include "platform/Launcher.h"

#include "platform/DesktopEntries.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThreadPool>

bool Workspace::isWebLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
         !url.host().isEmpty();
}

bool Workspace::isHandledLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // Local files go through openFile, which never runs them; the web needs a host.
  static const char* const never[] = {"file", "http", "https", "", "data", "javascript"};
  if (!url.isValid()) return false;
  // The web schemes are refused here too, so a web link without a host, which isWebLink turned
  // down, does not slip through as a custom scheme. The empty entry refuses URLs with no scheme.
  for (const char* n : never)
    if (scheme == QLatin1String(n)) return false;
  return true;
}

bool Workspace::safeToOpen(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return false;
  // Answered before the executable test, because the execute bit on a directory only means that it
  // can be entered.
  if (info.isDir()) return true;
  if (info.isExecutable()) return false;
  // Scripts are kinds of executables in the shared MIME database; launchers and images of
  // applications run when opened.
  static const char* const running[] = {"application/x-executable",   "application/x-sharedlib",
                                        "application/x-shellscript",  "application/x-desktop",
                                        "application/vnd.appimage",   "application/x-ms-dos-executable",
                                        "application/x-msdownload",   "application/x-msi",
                                        "application/x-java-archive", "application/vnd.flatpak.ref",
                                        "application/x-deb",          "application/x-rpm",
                                        "application/vnd.snap",       "application/x-iso9660-appimage"};
  QMimeDatabase db;
  // Both lookups must pass, since either can miss what the other sees: a shell script named
  // notes.txt is plain text by its extension but a script by its content. inherits() also catches
  // types derived from those listed.
  for (const QMimeType& type : {db.mimeTypeForFile(info, QMimeDatabase::MatchExtension),
                                db.mimeTypeForFile(info, QMimeDatabase::MatchContent)})
    for (const char* r : running)
      if (type.inherits(QLatin1String(r))) return false;
  return true;
}

namespace {
class DesktopWorkspace final : public Workspace {
 public:
  bool openLink(const QUrl& url) override {
    if (isWebLink(url)) return QDesktopServices::openUrl(url);
    if (!isHandledLink(url)) return false;
    // Whether an application takes the scheme is read from the desktop entries, off the main thread.
    const QString mime = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    // The lambda holds copies, as openLink has returned by the time it runs.
    QThreadPool::globalInstance()->start([url, mime] {
      if (!DesktopEntries::handles(mime)) return;
      QMetaObject::invokeMethod(QCoreApplication::instance(), [url] { QDesktopServices::openUrl(url); });
    });
    // Means only that the lookup was started; a scheme that no application takes is dropped
    // without a word.
    return true;
  }

  bool reveal(const QUrl& file) override { return revealAll({file}); }

  bool revealAll(const QList<QUrl>& files) override {
    QStringList uris;
    for (const QUrl& f : files)
      if (f.isLocalFile()) uris << f.toString(QUrl::FullyEncoded);
    if (uris.isEmpty()) return false;
    // The fallback opens one folder only, that of the first file, even when the files lie in
    // several.
    const QString folder = QFileInfo(QUrl(uris.first()).toLocalFile()).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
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

  bool openFile(const QUrl& file) override {
    if (!file.isLocalFile()) return false;
    // A missing file also lands here, and the result is then that of reveal.
    if (!safeToOpen(file.toLocalFile())) return reveal(file);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.toLocalFile()));
  }

  bool openCalendar(const QUrl& url) override {
    if (url.scheme() != QLatin1String("calendar")) return false;
    return QDesktopServices::openUrl(url);
  }

  bool openCalendarApp() override {
    const auto id = DesktopEntries::defaultFor(QStringLiteral("text/calendar"));
    return id && Launcher::openApp(*id);
  }
};
}  // namespace

Workspace& Workspace::system() {
  // Built on the first call and shared by all callers, who must not delete it.
  static DesktopWorkspace w;
  return w;
}
