#include "app/Autostart.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"

#include <QDir>
#include <QFileInfo>

namespace Autostart {

std::optional<QString> installedPrefix(const QString& exePath, const QString& home) {
  const QString path = QDir::cleanPath(exePath);
  if (!QDir::isAbsolutePath(path) || !path.endsWith(QLatin1String("/bin/quillmaren"))) return std::nullopt;
  const QString prefix = path.chopped(int(qstrlen("/bin/quillmaren")));
  if (prefix == QLatin1String("/usr") || prefix == QLatin1String("/usr/local")) return prefix;
  auto under = [&](const QString& root) {
    return prefix.startsWith(root + QLatin1Char('/')) && prefix.size() > root.size() + 1;
  };
  if (prefix == QLatin1String("/opt") || under(QStringLiteral("/opt"))) return prefix;
  if (!home.isEmpty() && under(QDir::cleanPath(home) + QStringLiteral("/.local/opt"))) return prefix;
  return std::nullopt;
}

QString entryPath() {
  return Paths::configHome() + QStringLiteral("/autostart/quillmaren.desktop");
}

QByteArray entry(const QString& exePath) {
  QByteArray out = "[Desktop Entry]\nType=Application\nName=Quillmaren\n";
  out += "Exec=\"" + exePath.toUtf8() + "\"\n";
  out += "Icon=quillmaren\nTerminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
  return out;
}

std::optional<QString> registerOnce(const QString& exePath, const QString& home) {
  if (!installedPrefix(exePath, home)) return std::nullopt;
  Prefs& prefs = Prefs::standard();
  if (prefs.boolean(QString::fromLatin1(kFlag)).value_or(false)) return std::nullopt;
  const QString path = entryPath();
  if (!QDir().mkpath(QFileInfo(path).path()) || !writeFileAtomic(path, entry(exePath)))
    return QStringLiteral("cannot write %1").arg(path);
  prefs.set(QString::fromLatin1(kFlag), true);
  return std::nullopt;
}

}  // namespace Autostart
