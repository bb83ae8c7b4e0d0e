#include "platform/Launcher.h"

#include "platform/DesktopEntries.h"
#include "platform/Files.h"
#include "platform/ToolSearch.h"

#include <QProcess>

namespace Launcher {

bool openApp(const QString& desktopId, bool useGio) {
  const std::optional<QString> path = DesktopEntries::find(desktopId);
  if (!path) return false;
  if (useGio) {
    if (const auto gio = ToolSearch::find(QStringLiteral("gio")))
      return QProcess::startDetached(*gio, {QStringLiteral("launch"), *path});
  }
  const auto bytes = readRegularFile(*path, 256 * 1024);
  if (!bytes) return false;
  bool inMain = false;
  for (const QByteArray& raw : bytes->split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(u'[')) inMain = line == u"[Desktop Entry]";
    if (!inMain || !line.startsWith(QLatin1String("Exec="))) continue;
    const auto cmd = DesktopEntries::command(line.mid(5));
    if (!cmd) return false;
    return QProcess::startDetached(cmd->first(), cmd->mid(1));
  }
  return false;
}

}  // namespace Launcher
