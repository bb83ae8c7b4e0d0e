/*
 * Builds an ordered folder list, fixed folders before those of PATH, and returns the first
 * executable file of the wanted name in it.
 */
#include "platform/ToolSearch.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace ToolSearch {
QStringList folders() {
  const QString home = Paths::home();
  QStringList out{home + "/.local/bin", "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin",
                  home + "/.npm-global/bin", home + "/.opencode/bin"};
  for (const QString& dir : qEnvironmentVariable("PATH").split(':', Qt::SkipEmptyParts)) {
    if (!QDir::isAbsolutePath(dir)) continue;  // a relative PATH entry would depend on our cwd
    // Cleaning makes spellings comparable: "/usr/local/bin/" becomes "/usr/local/bin", which is
    // already listed, so it keeps its earlier place.
    const QString clean = QDir::cleanPath(dir);
    if (!out.contains(clean)) out.append(clean);
  }
  return out;
}

std::optional<QString> find(const QString& tool) {
  if (tool.isEmpty() || tool.contains('/')) return std::nullopt;
  for (const QString& folder : folders()) {
    const QString path = folder + "/" + tool;
    const QFileInfo fi(path);
    if (fi.isFile() && fi.isExecutable()) return path;
  }
  return std::nullopt;
}
}  // namespace ToolSearch
