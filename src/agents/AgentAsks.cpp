#include "agents/AgentAsks.h"

#include "agents/AskSummary.h"
#include "platform/AppLog.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <csignal>

namespace {
constexpr qint64 kReplyFileLimit = 1 << 20;
constexpr qint64 kProcFileLimit = 64 * 1024;
// Process start times come from /proc with a boot time in whole seconds: allow for that rounding.
constexpr qint64 kStartSlackMs = 2000;

// Plain system calls: the ask store reads two of these per waiting ask every second.
std::optional<QByteArray> readProc(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  QByteArray out(4096, Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    if (got == out.size()) {
      if (out.size() >= kProcFileLimit) break;
      out.resize(std::min<qsizetype>(out.size() * 2, kProcFileLimit));
    }
    const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  out.truncate(got);
  return out;
}

// Field 22 of /proc/<pid>/stat (start time in clock ticks after boot). The command name in field 2
// may hold spaces and parentheses, so fields are counted from the last ')'.
std::optional<qint64> statField(const QByteArray& stat, int field) {
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
  const int index = field - 3;  // rest[0] is field 3
  if (index < 0 || index >= rest.size()) return std::nullopt;
  bool ok = false;
  const qint64 v = rest.at(index).trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<qint64> bootTimeSeconds(const QString& procRoot) {
  auto stat = readProc(procRoot + "/stat");
  if (!stat) return std::nullopt;
  for (const QByteArray& line : stat->split('\n')) {
    if (!line.startsWith("btime ")) continue;
    bool ok = false;
    const qint64 v = line.mid(6).trimmed().toLongLong(&ok);
    if (ok) return v;
  }
  return std::nullopt;
}
}  // namespace

namespace AgentAsks {
QString dir() {
  return Paths::appSupport(QStringLiteral("Asks"));
}

namespace {
// Said once per folder and outcome, not on every read.
void logFolderCheck(const QString& folder, Paths::PrivateDir result) {
  static QString said;
  const QString key = folder + QString::number(int(result));
  if (result == Paths::PrivateDir::ok || said == key) return;
  said = key;
  appLog(QStringLiteral("asks.log"),
         result == Paths::PrivateDir::tightened
             ? QStringLiteral("the asks folder %1 was open to other users: tightened to 0700").arg(folder)
             : QStringLiteral("the asks folder %1 is a link, not a folder, or another user's: asks are "
                              "not read or written there")
                   .arg(folder));
}

bool privateFolder(const QString& folder) {
  const Paths::PrivateDir result = Paths::ensurePrivateDir(folder, true);
  logFolderCheck(folder, result);
  return result != Paths::PrivateDir::refused;
}
}  // namespace

bool ensureDir() {
  return privateFolder(dir());
}

AgentAsk fitted(AgentAsk ask) {
  if (ask.encode().size() <= kAskFileLimit) return ask;
  ask.session = cutSummary(ask.session);
  ask.tool = cutSummary(ask.tool);
  if (ask.encode().size() <= kAskFileLimit) return ask;
  ask.questions.clear();
  return ask;
}

QString askFile(const QString& id) {
  if (!isUpperUuidText(id)) return {};
  return dir() + '/' + id + QStringLiteral(".json");
}

QString replyFile(const QString& id) {
  if (!isUpperUuidText(id)) return {};
  return dir() + '/' + id + QStringLiteral(".reply");
}

std::optional<qint64> processStart(qint32 pid, const QString& procRoot) {
  auto stat = readProc(procRoot + '/' + QString::number(pid) + "/stat");
  return stat ? statField(*stat, 22) : std::nullopt;
}

bool hookAlive(qint32 pid, const QDateTime& askTime, const QString& procRoot,
               std::optional<qint64> pidStart) {
  if (pid <= 0) return false;  // 0 and negative pids would probe process groups
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
  const QString base = procRoot + '/' + QString::number(pid);
  // The hook's own start, both read on the boot clock: the same pid started at the same tick is the
  // very hook that wrote the ask, whatever the wall clock does (its command line need not be read).
  std::optional<QByteArray> stat;
  if (pidStart) {
    stat = readProc(base + "/stat");
    if (const auto now = stat ? statField(*stat, 22) : std::nullopt) return *now == *pidStart;
  }
  auto cmdline = readProc(base + "/cmdline");
  if (!cmdline) return true;                                   // cannot look: keep the ask
  if (!cmdline->split('\0').contains("--hook")) return false;  // the pid was reused
  if (pidStart) return true;                                   // its start could not be read
  stat = readProc(base + "/stat");
  // Asks of older hooks: the start time on the wall clock, against the ask's time.
  auto boot = bootTimeSeconds(procRoot);
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (!stat || !boot || ticks <= 0) return true;
  auto startTicks = statField(*stat, 22);
  if (!startTicks) return true;
  const qint64 startedMs = *boot * 1000 + *startTicks * 1000 / ticks;
  return startedMs <= askTime.toMSecsSinceEpoch() + kStartSlackMs;
}

namespace {
bool isPlainFile(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

struct AskFileCache {
  struct Entry {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 ctimeNs = 0;
    std::optional<AgentAsk> ask;  // nothing when it did not decode
  };
  QHash<QString, Entry> files;
};

namespace {
// The decoded ask of a file of this user's, not read again while it is the same file.
std::optional<AgentAsk> cachedAsk(const QString& name, const QString& path, AskFileCache& cache,
                                  QSet<QString>& seen) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid())
    return std::nullopt;
  seen.insert(name);
  const qint64 ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  auto it = cache.files.find(name);
  if (it != cache.files.end() && it->dev == st.st_dev && it->ino == st.st_ino && it->size == st.st_size &&
      it->ctimeNs == ctimeNs)
    return it->ask;
  AskFileCache::Entry entry{st.st_dev, st.st_ino, st.st_size, ctimeNs, std::nullopt};
  if (auto bytes = readOwnFile(path, kAskFileLimit)) entry.ask = AgentAsk::decode(*bytes);
  cache.files.insert(name, entry);
  return entry.ask;
}

// The asks waiting in `folder`; `anyFile` tells whether it held a file named as an ask at all.
QList<AgentAsk> pendingIn(const QString& folder, bool& anyFile, AskFileCache* cache = nullptr) {
  anyFile = false;
  const QDir dir(folder);
  if (!dir.exists() || !privateFolder(folder)) return {};
  QList<AgentAsk> asks;
  QSet<QString> seen;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QString& name : names) {
    if (!name.endsWith(QLatin1String(".json"))) continue;
    const QString stem = name.chopped(5);
    if (!isUpperUuidText(stem)) continue;  // not a file a hook wrote
    anyFile = true;
    const QString path = askFile(stem);
    std::optional<AgentAsk> ask;
    if (cache) {
      ask = cachedAsk(name, path, *cache, seen);
    } else if (auto bytes = readOwnFile(path, kAskFileLimit)) {
      ask = AgentAsk::decode(*bytes);
    }
    if (!ask || !isUpperUuidText(ask->id)) continue;
    const QString reply = replyFile(ask->id);
    if (hookAlive(ask->pid, ask->at, QStringLiteral("/proc"), ask->pidStart)) {
      if (isPlainFile(reply)) continue;  // answered, waiting for its hook to clean up
      asks.append(*ask);
    } else {
      QFile::remove(path);
      QFile::remove(reply);
    }
  }
  if (cache) cache->files.removeIf([&](const auto& entry) { return !seen.contains(entry.key()); });
  std::stable_sort(asks.begin(), asks.end(),
                   [](const AgentAsk& a, const AgentAsk& b) { return a.at < b.at; });
  return asks;
}
}  // namespace

QList<AgentAsk> pending() {
  bool anyFile = false;
  return pendingIn(dir(), anyFile);
}

PendingAsks::PendingAsks() : cache_(std::make_unique<AskFileCache>()) {}
PendingAsks::~PendingAsks() = default;

QList<AgentAsk> PendingAsks::read() {
  const QString folder = dir();
  if (!changes_ || changes_->folder() != folder) {
    changes_ = std::make_unique<FolderChanges>(folder);
    empty_ = false;
  }
  // Asks that are there are read each time (their hooks may end without a word); an empty folder
  // stays empty until a name comes into it.
  if (!changes_->changed() && empty_) return {};
  // The folder renamed away or removed: made again (and checked) so that new asks have a place,
  // and watched afresh there on the next read.
  struct stat st {};
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
    appLog(QStringLiteral("asks.log"),
           QStringLiteral("the asks folder %1 went away: made again").arg(folder));
    ensureDir();
  }
  ++listings_;
  bool anyFile = false;
  QList<AgentAsk> asks = pendingIn(folder, anyFile, cache_.get());
  empty_ = !anyFile;
  return asks;
}

bool send(const AskReply& reply, const AgentAsk& ask, QString* error) {
  const QString path = replyFile(ask.id);
  if (path.isEmpty()) return true;  // not an ask of the folder: nothing to write
  return writeOwnFile(path, reply.encode(), error);
}

qint32 parentPid(qint32 pid, const QString& procRoot) {
  auto stat = readProc(procRoot + '/' + QString::number(pid) + "/stat");
  if (!stat) return 0;
  return qint32(statField(*stat, 4).value_or(0));
}

qint32 processHolding(const QString& needle, const QString& procRoot) {
  if (needle.isEmpty()) return 0;
  const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  qint32 found = 0;
  for (const QString& name : pids) {
    bool number = false;
    const qint32 pid = name.toInt(&number);
    if (!number || pid <= 1 || (found && pid >= found)) continue;
    const QDir fds(procRoot + u'/' + name + QStringLiteral("/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
      if (QFile::symLinkTarget(fd.absoluteFilePath()).contains(needle)) {
        found = pid;
        break;
      }
    }
  }
  return found;
}

bool focusHost(qint32 pid, const Activator& activate, const ParentLookup& parentOf) {
  const ParentLookup parent = parentOf ? parentOf : [](qint32 p) { return parentPid(p); };
  qint32 current = pid;
  for (int step = 0; step < 40; ++step) {
    if (current > 1) {
      if (activate) {
        if (auto activated = activate(current)) return *activated;
      }
      current = parent(current);
    }
  }
  return false;
}
}  // namespace AgentAsks
