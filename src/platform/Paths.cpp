#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

namespace {
QString env(const char* name) {
  return qEnvironmentVariable(name);
}
QString xdg(const char* var, const QString& fallbackBelowHome) {
  QString v = env(var);
  // The XDG rules ignore relative values.
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
  return QDir::cleanPath(Paths::home() + "/" + fallbackBelowHome);
}
}  // namespace

namespace Paths {
QString home() {
  QString h = env("HOME");
  if (h.isEmpty()) h = QDir::homePath();
  return QDir::cleanPath(h);
}
QString configHome() {
  return xdg("XDG_CONFIG_HOME", ".config");
}
QString dataHome() {
  return xdg("XDG_DATA_HOME", ".local/share");
}
QString stateHome() {
  return xdg("XDG_STATE_HOME", ".local/state");
}
QString runtimeDir() {
  QString v = env("XDG_RUNTIME_DIR");
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
  const QString shared = QDir::tempPath() + "/quillmaren-" + QString::number(getuid());
  if (ensurePrivateDir(shared, false) == PrivateDir::ok) return shared;
  return stateHome() + "/Quillmaren/run";
}
QString prefsFolder() {
  return configHome() + "/quillmaren";
}
QString prefsFile(const QString& domain) {
  return prefsFolder() + "/" + domain + ".json";
}
QString appSupport() {
  return dataHome() + "/Quillmaren";
}
QString appSupport(const QString& sub) {
  return appSupport() + "/" + sub;
}
QString logFolder() {
  return stateHome() + "/Quillmaren/logs";
}
QString downloads() {
  // user-dirs.dirs may name another folder; fall back to ~/Downloads.
  QString path = home() + "/.config/user-dirs.dirs";
  QString cfg = configHome() + "/user-dirs.dirs";
  QFile f(cfg);
  if (f.open(QIODevice::ReadOnly)) {
    const auto lines = QString::fromUtf8(f.read(64 * 1024)).split('\n');
    for (const QString& line : lines) {
      QString l = line.trimmed();
      if (!l.startsWith("XDG_DOWNLOAD_DIR=")) continue;
      QString v = l.mid(int(strlen("XDG_DOWNLOAD_DIR="))).trimmed();
      if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2) v = v.mid(1, v.size() - 2);
      v.replace("$HOME", home());
      if (QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
    }
  }
  Q_UNUSED(path);
  return home() + "/Downloads";
}
QString lockFile() {
  return runtimeDir() + "/quillmaren.lock";
}

bool ensureDir(const QString& path, int mode) {
  QFileInfo fi(path);
  if (fi.isDir()) return true;
  if (fi.exists()) return false;
  QString parent = fi.absolutePath();
  if (parent != path && !QFileInfo(parent).isDir()) {
    if (!ensureDir(parent, 0700)) return false;
  }
  QByteArray p = QFile::encodeName(path);
  if (::mkdir(p.constData(), mode_t(mode)) != 0 && !QFileInfo(path).isDir()) return false;
  return QFileInfo(path).isDir();
}

PrivateDir ensurePrivateDir(const QString& path, bool tighten) {
  const QByteArray p = QFile::encodeName(path);
  if (::mkdir(p.constData(), 0700) != 0 && errno == ENOENT) {
    if (!ensureDir(QFileInfo(path).absolutePath(), 0700)) return PrivateDir::refused;
    (void)::mkdir(p.constData(), 0700);
  }
  const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return PrivateDir::refused;  // missing, a link, or not a folder
  struct stat st {};
  PrivateDir result = PrivateDir::refused;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
    if ((st.st_mode & 077) == 0)
      result = PrivateDir::ok;
    else if (tighten && ::fchmod(fd, 0700) == 0)
      result = PrivateDir::tightened;
  }
  ::close(fd);
  return result;
}
}  // namespace Paths
