/*
 * Decides whether the running executable sits in a recognised installation folder and, if so,
 * writes a desktop entry that starts it at login. registerOnce drives this: it asks
 * installedPrefix about the path, checks a stored preference flag, writes the entry and then sets
 * the flag. registered reads the same file back and lets starts judge its text, so an entry that
 * is present but switched off counts as not registered.
 */
#include "app/Autostart.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"

#include <QDir>
#include <QFileInfo>

namespace Autostart {

namespace {
// The installation folder this build installs to (see src/CMakeLists.txt).
QString configuredFolder() {
#ifdef QM_APP_DIR
  return QStringLiteral(QM_APP_DIR);
#else
  return {};
#endif
}

bool under(const QString& path, const QString& root) {
  // The added slash keeps /opt2/x from counting as inside /opt, and the size test rejects the bare
  // root with a trailing slash.
  return path.startsWith(root + QLatin1Char('/')) && path.size() > root.size() + 1;
}
}  // namespace

std::optional<QString> installedPrefix(const QString& exePath, const QString& home) {
  return installedPrefix(exePath, home, configuredFolder());
}

std::optional<QString> installedPrefix(const QString& exePath, const QString& home,
                                       const QString& configured) {
  // Cleaning comes first because the tests below compare text: /opt/../tmp/quillmaren becomes
  // /tmp/quillmaren and no longer looks like a path in /opt.
  const QString path = QDir::cleanPath(exePath);
  if (!QDir::isAbsolutePath(path)) return std::nullopt;
  const QString name = QFileInfo(path).fileName();
  const QString dir = QFileInfo(path).path();
  if (name != QLatin1String("quillmaren") && name != QLatin1String("quillmaren-app")) return std::nullopt;

  // A prefix's own bin/quillmaren (a package that puts the command there).
  if (name == QLatin1String("quillmaren") && dir.endsWith(QLatin1String("/bin"))) {
    // Drops the four characters of "/bin", so /usr/bin/quillmaren gives /usr.
    const QString prefix = dir.chopped(4);
    if (prefix == QLatin1String("/usr") || prefix == QLatin1String("/usr/local")) return prefix;
    if (prefix == QLatin1String("/opt") || under(prefix, QStringLiteral("/opt"))) return prefix;
    if (!home.isEmpty() && under(prefix, QDir::cleanPath(home) + QStringLiteral("/.local/opt")))
      return prefix;
    return std::nullopt;
  }

  // The installation folder `make install` makes: the configured one; per user <prefix>/opt/quillmaren
  // under the home folder (~/.local/opt/quillmaren by default); for the system <prefix>/lib/quillmaren
  // or a folder of /opt (QM_APP_DIR=/opt/quillmaren).
  if (!configured.isEmpty() && QDir::isAbsolutePath(configured) && dir == QDir::cleanPath(configured))
    return dir;
  if (dir.endsWith(QLatin1String("/opt/quillmaren")) && !home.isEmpty()) {
    // Home is tried as given and with symbolic links resolved, since the executable's path may use
    // either form. The resolved form is empty when the folder does not exist, and an empty root
    // would match every absolute path.
    for (const QString& h : {QDir::cleanPath(home), QFileInfo(home).canonicalFilePath()})
      if (!h.isEmpty() && under(dir, h)) return dir;
  }
  if (dir == QLatin1String("/usr/lib/quillmaren") || dir == QLatin1String("/usr/local/lib/quillmaren"))
    return dir;
  if (QFileInfo(dir).path() == QLatin1String("/opt") ||
      (under(dir, QStringLiteral("/opt")) && dir.endsWith(QLatin1String("/lib/quillmaren"))))
    return dir;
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

// Only keys in the [Desktop Entry] group count; the first one that disables the entry decides, and
// text with neither key counts as starting.
bool starts(const QByteArray& text) {
  bool inMain = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inMain = line == "[Desktop Entry]";
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    if (!inMain || eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
      return false;
  }
  return true;
}

bool registered() {
  const auto text = readRegularFile(entryPath(), 64 * 1024);
  return text && starts(*text);
}

// Returns text only when writing fails; not installed, already done and success all give nullopt.
std::optional<QString> registerOnce(const QString& exePath, const QString& home) {
  if (!installedPrefix(exePath, home)) return std::nullopt;
  Prefs& prefs = Prefs::standard();
  if (prefs.boolean(QString::fromLatin1(kFlag)).value_or(false)) return std::nullopt;
  const QString path = entryPath();
  if (!QDir().mkpath(QFileInfo(path).path()) || !writeFileAtomic(path, entry(exePath)))
    return QStringLiteral("cannot write %1").arg(path);
  // Set only after a successful write, so a failed attempt is repeated on the next call, while an
  // entry the user later deletes is not recreated.
  prefs.set(QString::fromLatin1(kFlag), true);
  return std::nullopt;
}

}  // namespace Autostart
