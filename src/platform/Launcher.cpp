/*
 * Finds installed desktop entries and starts them. systemMonitor() and installedEntryId() give
 * back ids that DesktopEntries::find() resolves, the form openApp() takes. openApp() looks the id
 * up again and passes the file to gio or runs its Exec command.
 */
#include "platform/Launcher.h"

#include "platform/DesktopEntries.h"
#include "platform/Files.h"
#include "platform/ToolSearch.h"

#include <QFileInfo>
#include <QProcess>

namespace Launcher {

std::optional<QString> systemMonitor() {
  static const char* const ids[] = {"org.gnome.SystemMonitor",
                                    "gnome-system-monitor",
                                    "org.kde.plasma-systemmonitor",
                                    "mate-system-monitor",
                                    "xfce4-taskmanager",
                                    "org.xfce.taskmanager",
                                    "lxtask"};
  for (const char* id : ids)
    if (DesktopEntries::find(QString::fromLatin1(id))) return QString::fromLatin1(id);
  return std::nullopt;
}

std::optional<QString> installedEntryId(const QString& path) {
  const QFileInfo file(path);
  if (file.suffix() != QLatin1String("desktop")) return std::nullopt;
  const QString canonical = file.canonicalFilePath();
  if (canonical.isEmpty()) return std::nullopt;
  for (const QString& folder : DesktopEntries::applicationFolders()) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps a sibling such as /usr/share/applications-old from matching
    // /usr/share/applications; a folder that does not exist has an empty root.
    if (root.isEmpty() || !canonical.startsWith(root + u'/')) continue;
    QString id = canonical.mid(root.size() + 1);
    // Drops the 8 characters of ".desktop"; subfolders then become dashes, so kde/foo.desktop
    // gives kde-foo.
    id.chop(8);
    id.replace(u'/', u'-');
    const auto found = DesktopEntries::find(id);
    // Another folder's entry may win the same id, and starting by id would run that one instead.
    if (found && QFileInfo(*found).canonicalFilePath() == canonical) return id;
    return std::nullopt;
  }
  return std::nullopt;
}

bool openApp(const QString& desktopId, bool useGio) {
  const std::optional<QString> path = DesktopEntries::find(desktopId);
  if (!path) return false;
  if (useGio) {
    // Once gio is found its result is final; Exec is tried only without it.
    if (const auto gio = ToolSearch::find(QStringLiteral("gio")))
      return QProcess::startDetached(*gio, {QStringLiteral("launch"), *path});
  }
  const auto bytes = readRegularFile(*path, 256 * 1024);
  if (!bytes) return false;
  bool inMain = false;
  for (const QByteArray& raw : bytes->split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    // Each group header sets this anew, so Exec lines of other groups are skipped.
    if (line.startsWith(u'[')) inMain = line == u"[Desktop Entry]";
    if (!inMain || !line.startsWith(QLatin1String("Exec="))) continue;
    const auto cmd = DesktopEntries::command(line.mid(5));
    if (!cmd) return false;
    return QProcess::startDetached(cmd->first(), cmd->mid(1));
  }
  return false;
}

}  // namespace Launcher
