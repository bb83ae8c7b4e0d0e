#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace {
QString env(const char* name) {
  return qEnvironmentVariable(name);
}
// A path worked out from environment variables, kept with their values: the folders are asked
// every second, and cleaning paths costs more than looking at the variables again.
struct EnvMemo {
  std::optional<std::string> first, second;
  QString path;
  bool made = false;

  static bool same(const std::optional<std::string>& kept, const char* now) {
    return kept ? now && *kept == now : !now;
  }
  static std::optional<std::string> keep(const char* now) {
    return now ? std::optional<std::string>(now) : std::nullopt;
  }
  // The kept path while both variables read as they did when it was made.
  template <class Make>
  QString get(const char* a, const char* b, Make make) {
    const char* x = std::getenv(a);
    const char* y = std::getenv(b);
    if (!made || !same(first, x) || !same(second, y)) {
      path = make();
      first = keep(x);
      second = keep(y);
      made = true;
    }
    return path;
  }
};

QString xdg(const char* var, const QString& fallbackBelowHome) {
  QString v = env(var);
  // The XDG rules ignore relative values.
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
  return QDir::cleanPath(Paths::home() + "/" + fallbackBelowHome);
}
}  // namespace

namespace Paths {
QString home() {
  thread_local EnvMemo memo;
  return memo.get("HOME", "HOME", [] {
    QString h = env("HOME");
    if (h.isEmpty()) h = QDir::homePath();
    return QDir::cleanPath(h);
  });
}
QString configHome() {
  thread_local EnvMemo memo;
  return memo.get("XDG_CONFIG_HOME", "HOME", [] { return xdg("XDG_CONFIG_HOME", ".config"); });
}
QString dataHome() {
  thread_local EnvMemo memo;
  return memo.get("XDG_DATA_HOME", "HOME", [] { return xdg("XDG_DATA_HOME", ".local/share"); });
}
QString stateHome() {
  thread_local EnvMemo memo;
  return memo.get("XDG_STATE_HOME", "HOME", [] { return xdg("XDG_STATE_HOME", ".local/state"); });
}
QString runtimeDir() {
  QString v = env("XDG_RUNTIME_DIR");
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
  // Chosen once: a squatted temp folder that goes away later must not move the lock under the hooks
  // of an application that already runs elsewhere. Keyed by what the choice reads, so that a test
  // pointing HOME or TMPDIR elsewhere gets a fresh choice.
  const QString shared = sharedRuntimeDir();
  const QString fallback = stateRuntimeDir();
  const QString key = shared + u'\n' + fallback;
  static QMutex mutex;
  static QHash<QString, QString> chosen;
  QMutexLocker lock(&mutex);
  auto it = chosen.constFind(key);
  if (it != chosen.constEnd()) return *it;
  const QString dir = ensurePrivateDir(shared, false) == PrivateDir::ok ? shared : fallback;
  chosen.insert(key, dir);
  return dir;
}
QString sharedRuntimeDir() {
  return QDir::cleanPath(QDir::tempPath()) + "/quillmaren-" + QString::number(getuid());
}
QString stateRuntimeDir() {
  return stateHome() + "/Quillmaren/run";
}
QStringList lockFileCandidates() {
  const QString v = env("XDG_RUNTIME_DIR");
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) return {lockFile()};
  QStringList out{runtimeDir() + "/quillmaren.lock"};
  for (const QString& dir : {sharedRuntimeDir(), stateRuntimeDir()}) {
    const QString lock = dir + "/quillmaren.lock";
    // The shared name counts only while it is this user's private folder: a squatter's lock there
    // says nothing about the application.
    if (!out.contains(lock) && (dir != sharedRuntimeDir() || isPrivateDir(dir))) out.append(lock);
  }
  return out;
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
  return makeDirs(path, mode) && trustedDir(path);
}

bool makeDirs(const QString& path, int mode) {
  // Missing folders are made from the top down, each one ours and private from the start.
  QStringList missing;
  QString at = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
  for (QString p = at; !p.isEmpty() && p != QStringLiteral("/"); p = QFileInfo(p).absolutePath()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(p).constData(), &st) == 0) break;
    if (errno != ENOENT) return false;
    missing.prepend(p);
  }
  for (const QString& p : std::as_const(missing)) {
    const mode_t m = p == at ? mode_t(mode) : mode_t(0700);
    if (::mkdir(QFile::encodeName(p).constData(), m) != 0 && errno != EEXIST) return false;
  }
  return QFileInfo(at).isDir();
}

namespace {
// Every real folder from `from` up to the home folder, or to the first system folder, is the user's
// and closed to other writers, or someone else could rename it away and put their own in its place.
// `leaf` is the folder being judged (a sticky shared folder above it is fine: others may add names
// there but not move ours).
bool chainTrusted(const QString& from, const QString& leaf) {
  const uid_t me = ::geteuid();
  const QString homeReal = QFileInfo(home()).canonicalFilePath();
  const bool underHome = !homeReal.isEmpty() && leaf.startsWith(homeReal + u'/');
  struct stat st {};
  for (QString p = from; p != QStringLiteral("/") && p != homeReal; p = QFileInfo(p).absolutePath()) {
    const QByteArray b = QFile::encodeName(p);
    if (::lstat(b.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const bool openToOthers = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (openToOthers && (st.st_mode & S_ISVTX) != 0 && p != leaf) return true;
    // The first system folder: what lies above it is the system's.
    if (st.st_uid != me) return st.st_uid == 0 && !openToOthers;
    // The user's own folder, opened to others by a loose umask, is closed again; elsewhere it is
    // refused rather than changed.
    if (openToOthers && (!underHome || ::chmod(b.constData(), st.st_mode & 07755) != 0)) return false;
  }
  return true;
}
}  // namespace

bool trustedDir(const QString& path) {
  struct stat st {};
  // The folder itself is never a link: a link here could be swapped to point anywhere. Links above
  // it (a home on another disk) are resolved and the real folders judged.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid())
    return false;
  const QString real = QFileInfo(path).canonicalFilePath();
  return !real.isEmpty() && chainTrusted(real, real);
}

bool isPrivateDir(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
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
  const QString real = QFileInfo(path).canonicalFilePath();
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && !real.isEmpty() &&
      chainTrusted(QFileInfo(real).absolutePath(), real)) {
    if ((st.st_mode & 077) == 0)
      result = PrivateDir::ok;
    else if (tighten && ::fchmod(fd, 0700) == 0)
      result = PrivateDir::tightened;
  }
  ::close(fd);
  return result;
}
}  // namespace Paths
