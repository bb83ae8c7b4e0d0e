#include "platform/Launcher.h"

#include "platform/DesktopEntries.h"
#include "platform/Files.h"
#include "platform/ToolSearch.h"

#include <QProcess>

namespace Launcher {

std::optional<QStringList> command(const QString& exec) {
  QStringList out;
  QString cur;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == u'\\' && i + 1 < exec.size()) {
        cur += exec.at(++i);
      } else if (c == u'"') {
        quoted = false;
      } else {
        cur += c;
      }
      continue;
    }
    if (c == u'"') {
      quoted = any = true;
    } else if (c.isSpace()) {
      if (any || !cur.isEmpty()) out << cur;
      cur.clear();
      any = false;
    } else if (c == u'%' && i + 1 < exec.size()) {
      // Field codes stand for files and URLs handed over; none are.
      const QChar code = exec.at(++i);
      if (code == u'%') cur += u'%';
    } else {
      cur += c;
    }
  }
  if (quoted) return std::nullopt;
  if (any || !cur.isEmpty()) out << cur;
  if (out.isEmpty()) return std::nullopt;
  return out;
}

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
    const auto cmd = command(line.mid(5));
    if (!cmd) return false;
    return QProcess::startDetached(cmd->first(), cmd->mid(1));
  }
  return false;
}

}  // namespace Launcher
