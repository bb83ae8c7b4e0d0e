#include "platform/DesktopEntries.h"

#include "platform/Paths.h"

#include <QFileInfo>

namespace DesktopEntries {

QStringList applicationFolders() {
  QStringList out;
  auto add = [&out](const QString& dir) {
    if (!dir.isEmpty() && !out.contains(dir)) out.append(dir);
  };
  add(Paths::dataHome() + "/applications");
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
  for (const QString& d : dirs.split(':', Qt::SkipEmptyParts)) add(d + "/applications");
  add(Paths::dataHome() + "/flatpak/exports/share/applications");
  add("/var/lib/flatpak/exports/share/applications");
  add("/var/lib/snapd/desktop/applications");
  return out;
}

std::optional<QString> find(const QString& desktopId) {
  QString id = desktopId.trimmed();
  if (id.endsWith(".desktop")) id.chop(8);
  if (id.isEmpty() || id.contains('/') || id.startsWith('.')) return std::nullopt;
  // An entry in a sub-folder has the folder name and "-" in front of its file name.
  QStringList candidates{id};
  for (qsizetype i = id.indexOf('-'); i > 0; i = id.indexOf('-', i + 1)) {
    QString c = id;
    c[i] = '/';
    candidates.append(c);
  }
  for (const QString& folder : applicationFolders()) {
    for (const QString& c : candidates) {
      const QFileInfo info(folder + '/' + c + ".desktop");
      if (info.isFile()) return info.absoluteFilePath();
    }
  }
  return std::nullopt;
}

}  // namespace DesktopEntries
