/*
 * Turns a downloaded archive into the installation that runs next. stage checks the archive,
 * unpacks it and leaves the result beside the installation; launchSwap then starts a shell script
 * that outlives this process and exchanges the folders once it has ended. The script inherits the
 * descriptor of the InstallLock, so the install stays locked after the caller releases its own
 * hold. removeLeftovers takes the same lock before it deletes anything. File reads and child
 * processes block the calling thread, and failures come back as values.
 */
#include "updater/UpdateInstall.h"

#include "platform/LibCrypto.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

extern char** environ;

namespace {
constexpr qint64 kChunk = 1048576;
// An archive is read whole for the signature check; a release is far below this.
constexpr qint64 kMaxArchive = qint64(1) << 30;
// Listing gets one minute, unpacking five, and the new program's version answer 20 seconds.
constexpr int kListMs = 60000;
constexpr int kUnpackMs = 300000;
constexpr int kVersionMs = 20000;

// The script compares this text with its own readlink of /proc/<pid>/exe, so it has to be the
// link's target and not a name from the command line.
QString programPath() {
  const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
  return self.isEmpty() ? QCoreApplication::applicationFilePath() : self;
}

// Runs a tool to its end within the time-out; its output, or nothing when it failed.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args, int timeoutMs) {
  QProcess p;
  // Standard error stays apart, so a warning from tar cannot be taken for a member name by
  // membersInside.
  p.setProcessChannelMode(QProcess::SeparateChannels);
  // A tool that asks for input gets end of file instead of waiting for the time-out.
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForStarted(10000)) return std::nullopt;
  if (!p.waitForFinished(timeoutMs)) {
    // The second wait lets the killed child be collected before p is destroyed.
    p.kill();
    p.waitForFinished(5000);
    return std::nullopt;
  }
  // Output of a tool that failed half-way is dropped, so callers never judge a partial listing.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return p.readAllStandardOutput();
}

// Every member must lie inside the one top folder "quillmaren", without ".." or absolute names.
bool membersInside(const QByteArray& listing) {
  // Stays false for an empty listing, which is therefore refused.
  bool any = false;
  for (const QByteArray& raw : listing.split('\n')) {
    // The line break after the last name leaves one empty piece.
    if (raw.isEmpty()) continue;
    QString name = QString::fromUtf8(raw);
    while (name.startsWith(QLatin1String("./"))) name = name.mid(2);
    // Asked after the "./" prefixes are gone, so ".//etc" is caught as "/etc".
    if (name.startsWith(u'/')) return false;
    // Folders are listed with a trailing slash: "quillmaren/" gives the single part "quillmaren".
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    // A bare "./" entry has no parts left and is refused, so the archive must be made from the
    // folder itself, not from its parent as ".".
    if (parts.isEmpty() || parts.first() != QLatin1String("quillmaren")) return false;
    // Compares whole parts: "quillmaren/../x" is refused, "quillmaren/a..b" passes.
    if (parts.contains(QStringLiteral(".."))) return false;
    any = true;
  }
  return any;
}

// isFile follows links, so a link to a program has to be ruled out separately.
bool regularExecutable(const QString& path) {
  const QFileInfo f(path);
  return f.isFile() && !f.isSymLink() && f.isExecutable();
}
}  // namespace

InstallPaths InstallPaths::running() {
  return {QFileInfo(programPath()).absolutePath()};
}

// folder must come without a trailing slash; for "/opt/quillmaren/" QFileInfo would answer the
// folder itself, and the staged and backup folders would land inside it.
QString InstallPaths::parent() const {
  return QFileInfo(folder).absolutePath();
}

bool InstallPaths::isInstallation() const {
  return QFileInfo(folder).fileName() == QLatin1String("quillmaren");
}

// When the open fails, outcome_ keeps its initial value, unwritable. Close-on-exec keeps tar and
// other children from inheriting the lock; launchSwap passes it on explicitly.
InstallLock::InstallLock(const InstallPaths& paths) {
  fd_ = ::open(QFile::encodeName(paths.lockFile()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  // Does not wait: a lock held elsewhere is reported at once as busy.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before ::close, which may change it.
    outcome_ = errno == EWOULDBLOCK ? Outcome::busy : Outcome::unwritable;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  outcome_ = Outcome::taken;
}

InstallLock::~InstallLock() {
  release();
}

// Closes instead of unlocking: a flock belongs to the open file description, which the swap script
// shares through its copy on fd 9, and LOCK_UN would end the script's hold too. With fd_ at -1 a
// second call does nothing.
void InstallLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace UpdateInstall {

std::optional<QString> hash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash h(QCryptographicHash::Sha256);
  while (true) {
    const QByteArray chunk = f.read(kChunk);
    // read gives an empty array both at the end and on an error; without the question below, a
    // failed read would yield the digest of the part read so far.
    if (chunk.isEmpty()) {
      if (f.error() != QFileDevice::NoError) return std::nullopt;
      break;
    }
    h.addData(chunk);
  }
  return QString::fromLatin1(h.result().toHex());
}

bool signatureMatches(const QString& path, const QByteArray& signatureText, const QByteArray& publicKey) {
  // Trimmed because a signature file usually ends in a line break. Any other character outside
  // base64 makes the decoding fail instead of being skipped.
  const auto signature =
      QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!signature || signature.decoded.size() != 64 || publicKey.size() != 32) return false;
  QFile f(path);
  // The size is asked before readAll, so an oversized file is never loaded.
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxArchive) return false;
  const QByteArray data = f.readAll();
  // A short read, or a file that changed size meanwhile, counts as no match.
  if (data.size() != f.size()) return false;
  const LibCrypto* c = LibCrypto::get();
  if (!c) return false;
  // The library's own free functions act as deleters, so each early return below releases both
  // objects; unique_ptr skips the deleter for null.
  std::unique_ptr<EVP_PKEY, decltype(c->EVP_PKEY_free)> key(
      c->EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
      c->EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(c->EVP_MD_CTX_free)> ctx(c->EVP_MD_CTX_new(), c->EVP_MD_CTX_free);
  if (!key || !ctx) return false;
  // The digest type is null because Ed25519 hashes internally. That also rules out feeding the
  // data in pieces, hence the whole file in memory.
  if (c->EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only 1 means a match; errors may be negative, which a plain truth test would accept.
  return c->EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.decoded.constData()),
                             64, reinterpret_cast<const unsigned char*>(data.constData()),
                             size_t(data.size())) == 1;
}

// At most 15 digits, so the number always fits a qint64 and toLongLong cannot overflow. A line
// without the bracketed build gives nothing.
std::optional<qint64> buildOf(const QString& versionLine) {
  static const QRegularExpression re(QStringLiteral("^Quillmaren \\S+ \\((\\d{1,15})\\)$"));
  const auto m = re.match(versionLine.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toLongLong();
}

std::variant<QString, UpdateError> stage(const QString& archive, const QByteArray& signatureText,
                                         const UpdateManifest& manifest, qint64 runningBuild,
                                         const InstallPaths& paths, const QByteArray& publicKey,
                                         const Report& report) {
  using K = UpdateError::Kind;
  // An archive that cannot be read is reported like one with the wrong digest.
  const auto digest = hash(archive);
  if (!digest || digest->compare(manifest.sha256, Qt::CaseInsensitive) != 0) return UpdateError::of(K::hash);
  report(QStringLiteral("hash ok"));
  // Nothing is unpacked before the archive is known to come from the project.
  if (!signatureMatches(archive, signatureText, publicKey)) return UpdateError::of(K::signature);
  report(QStringLiteral("signature ok"));

  const QString parent = paths.parent();
  // The parent must be writable for the renames, the folder itself because its contents are
  // deleted after the swap.
  if (::access(QFile::encodeName(parent).constData(), W_OK) != 0 ||
      ::access(QFile::encodeName(paths.folder).constData(), W_OK) != 0)
    return UpdateError::of(K::unwritable, paths.folder);

  // Names are judged from the listing before anything is written. A tar that fails gives mount,
  // unexpected contents give image.
  const auto listing = runTool(QStringLiteral("tar"), {QStringLiteral("-tf"), archive}, kListMs);
  if (!listing) return UpdateError::of(K::mount);
  if (!membersInside(*listing)) return UpdateError::of(K::image);

  // Unpacked on the installation's own file system, so that moving it into place is a rename.
  QTemporaryDir unpack(parent + QStringLiteral("/quillmaren.unpack-XXXXXX"));
  // From here on, the destructor of unpack removes whatever is left in it on every return.
  if (!unpack.isValid()) return UpdateError::of(K::unwritable, paths.folder);
  // The files belong to the current user even when run as root, and the folder already there keeps
  // its own mode.
  if (!runTool(QStringLiteral("tar"),
               {QStringLiteral("-xf"), archive, QStringLiteral("-C"), unpack.path(),
                QStringLiteral("--no-same-owner"), QStringLiteral("--no-overwrite-dir")},
               kUnpackMs))
    return UpdateError::of(K::mount);
  const QString top = unpack.path() + QStringLiteral("/quillmaren");
  const QFileInfo topInfo(top);
  // Without the hook program every agent's ask would pass by the island unasked.
  if (!topInfo.isDir() || topInfo.isSymLink() || !regularExecutable(top + QStringLiteral("/quillmaren")) ||
      !regularExecutable(top + QStringLiteral("/quillmaren-app")) ||
      !regularExecutable(top + QStringLiteral("/quillmaren-hook")))
    return UpdateError::of(K::image);

  // Runs the new program for the first time, which is why it comes after the signature check. Its
  // own answer decides, not the build the manifest claims.
  const auto line = runTool(top + QStringLiteral("/quillmaren"), {QStringLiteral("--version")}, kVersionMs);
  const auto build = line ? buildOf(QString::fromUtf8(*line)) : std::nullopt;
  // With build 7 running, an archive of build 7 is refused as well, and so is a program that gives
  // no readable version.
  if (!build || *build <= runningBuild) return UpdateError::of(K::oldBuild);

  const QString staged = paths.staged();
  // rename cannot replace a folder that has contents, so an earlier staged one goes first.
  QDir(staged).removeRecursively();
  if (::rename(QFile::encodeName(top).constData(), QFile::encodeName(staged).constData()) != 0)
    return UpdateError::of(K::other, QStringLiteral("Cannot move the update to %1: %2")
                                         .arg(staged, QString::fromLocal8Bit(strerror(errno))));
  return staged;
}

// The script's arguments are the installation, staged folder, backup, pid and executable, in the
// order launchSwap passes them. If the second move fails, the backup goes straight back. The new
// version must be seen on two one-second checks in a row out of 20; until then the backup is kept
// for the way back. The application is started with fd 9 closed, so it does not inherit the
// install lock.
QByteArray swapScript() {
  // The SH delimiter is needed: the script itself contains a bracket followed by a quote, which
  // would end a plain raw string.
  return QByteArrayLiteral(R"SH(#!/bin/sh
# Puts a staged Quillmaren installation in place once the updating process has ended, starts it,
# and puts the old one back when the new one does not come up. Holds the install lock on fd 9.
set -u
trap 'rm -f "$0"; rmdir "${0%/*}" 2>/dev/null' EXIT
old="${1:-}"; new="${2:-}"; backup="${3:-}"; pid="${4:-}"; exe="${5:-}"
if [ -z "$old" ] || [ -z "$new" ] || [ -z "$backup" ] || [ -z "$pid" ] || [ -z "$exe" ]; then exit 1; fi
case "$old" in */quillmaren) ;; *) exit 1 ;; esac
case "$new" in */quillmaren.new) ;; *) exit 1 ;; esac
case "$backup" in */quillmaren.old) ;; *) exit 1 ;; esac
case "$pid" in *[!0-9]*) exit 1 ;; esac
app="$old/quillmaren-app"

# Whether a process runs the given program, told by /proc/<pid>/exe (never by its command line).
# One listing of every link rather than a program started per process: on a busy machine the
# latter takes seconds a round.
running_from() {
  ls -l /proc/[0-9]*/exe 2>/dev/null | {
    while IFS= read -r line; do
      case "$line" in *" -> $1") exit 0 ;; esac
    done
    exit 1
  }
}
# The updating process (its pid counts only while it runs the same program), then every copy of
# the application still running from the old folder.
while [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$exe" ] || running_from "$app"; do
  sleep 1
done

[ -d "$new" ] || exit 1
# A backup left by an earlier swap that did not finish.
if [ -e "$backup" ]; then rm -rf "$backup" || exit 1; fi
mv "$old" "$backup" || exit 1
if ! mv "$new" "$old"; then
  mv "$backup" "$old"
  exit 1
fi

start() { "$old/quillmaren" 9>&- </dev/null >/dev/null 2>&1 & }
start
# Up: seen running from the installation on two checks in a row.
seen=0
try=0
while [ "$try" -lt 20 ]; do
  try=$((try + 1))
  sleep 1
  if running_from "$app"; then
    seen=$((seen + 1))
    if [ "$seen" -ge 2 ]; then
      rm -rf "$backup"
      exit 0
    fi
  else
    seen=0
  fi
done

# The new version did not come up: the old one goes back, when its backup is there.
[ -d "$backup" ] || exit 1
rm -rf "$old"
mv "$backup" "$old" || exit 1
start
exit 1
)SH");
}

// No error means only that the script was started. The caller still has to end this process, as
// the script waits for that before it moves anything.
std::optional<UpdateError> launchSwap(const InstallPaths& paths, const InstallLock& lock) {
  auto fail = [](const QString& what) {
    return UpdateError::of(UpdateError::Kind::other, QStringLiteral("Cannot start the swap: %1").arg(what));
  };
  // A private folder of its own (mkdtemp, mode 0700); the script removes it when it ends.
  QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/quillmaren-swap-XXXXXX";
  // mkdtemp writes the final name over the X's, so folder must be a writable buffer of its own.
  if (!::mkdtemp(folder.data())) return fail(QString::fromLocal8Bit(strerror(errno)));
  const QString dir = QFile::decodeName(folder);
  const QString script = dir + QStringLiteral("/swap.sh");
  QFile f(script);
  // Writes are buffered, so a full disk may show only at the flush; a cut-off script must not be
  // started.
  if (!f.open(QIODevice::WriteOnly) || f.write(swapScript()) < 0 || !f.flush() ||
      !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
    QDir(dir).removeRecursively();
    return fail(f.errorString());
  }
  f.close();

  const QByteArray sh = "/bin/sh";
  // Holds the encoded strings for as long as argv points into them. The first becomes $0, which
  // the script deletes on exit, the rest $1 to $5.
  const QByteArray args[] = {QFile::encodeName(script),
                             QFile::encodeName(paths.folder),
                             QFile::encodeName(paths.staged()),
                             QFile::encodeName(paths.backup()),
                             QByteArray::number(qint64(::getpid())),
                             QFile::encodeName(programPath())};
  char* argv[] = {const_cast<char*>(sh.constData()),      const_cast<char*>(args[0].constData()),
                  const_cast<char*>(args[1].constData()), const_cast<char*>(args[2].constData()),
                  const_cast<char*>(args[3].constData()), const_cast<char*>(args[4].constData()),
                  const_cast<char*>(args[5].constData()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The script outlives this process, so it must not keep its terminal or pipes open.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The lock goes along on fd 9 (dup2 clears close-on-exec there) and is held until the script ends.
  if (lock.fd() >= 0) posix_spawn_file_actions_adddup2(&actions, lock.fd(), 9);
  // In a session of its own, the script is not reached by signals sent to this process's group or
  // terminal.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int rc = ::posix_spawn(&child, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself. The script never ran, so its folder is removed
  // here.
  if (rc != 0) {
    QDir(dir).removeRecursively();
    return fail(QString::fromLocal8Bit(strerror(rc)));
  }
  return std::nullopt;
}

void removeLeftovers(const InstallPaths& paths) {
  if (!paths.isInstallation()) return;
  // A swap in progress holds the lock and removes its own backup once the new version is up.
  InstallLock lock(paths);
  // A busy lock may also belong to an install that is still staging, whose folder must stay.
  if (lock.outcome() != InstallLock::Outcome::taken) return;
  QDir(paths.staged()).removeRecursively();
  QDir(paths.backup()).removeRecursively();
}

}  // namespace UpdateInstall
