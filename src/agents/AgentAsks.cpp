#include "agents/AgentAsks.h"

#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>

namespace {
constexpr qint64 kAskFileLimit = 1 << 20;  // an ask is a few KiB; anything near this is not ours
constexpr qint64 kReplyFileLimit = 1 << 20;
constexpr qint64 kProcFileLimit = 64 * 1024;
// Process start times come from /proc with a boot time in whole seconds: allow for that rounding.
constexpr qint64 kStartSlackMs = 2000;

std::optional<QByteArray> readProc(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
  return f.read(kProcFileLimit);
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

bool ensureDir() {
  return Paths::ensureDir(dir(), 0700);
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
  auto cmdline = readProc(base + "/cmdline");
  if (!cmdline) return true;                                   // cannot look: keep the ask
  if (!cmdline->split('\0').contains("--hook")) return false;  // the pid was reused
  auto stat = readProc(base + "/stat");
  // The hook's own start, both read on the boot clock: a wall-clock step cannot change the answer.
  if (pidStart && stat) {
    const auto now = statField(*stat, 22);
    return !now || *now == *pidStart;
  }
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
// The asks waiting in `folder`; `anyFile` tells whether it held a file named as an ask at all.
QList<AgentAsk> pendingIn(const QString& folder, bool& anyFile) {
  anyFile = false;
  const QDir dir(folder);
  if (!dir.exists()) return {};
  QList<AgentAsk> asks;
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QString& name : names) {
    if (!name.endsWith(QLatin1String(".json"))) continue;
    const QString stem = name.chopped(5);
    if (!isUpperUuidText(stem)) continue;  // not a file a hook wrote
    anyFile = true;
    const QString path = askFile(stem);
    auto bytes = readRegularFile(path, kAskFileLimit);
    if (!bytes) continue;
    auto ask = AgentAsk::decode(*bytes);
    if (!ask || !isUpperUuidText(ask->id)) continue;
    const QString reply = replyFile(ask->id);
    if (hookAlive(ask->pid, ask->at, QStringLiteral("/proc"), ask->pidStart)) {
      if (QFile::exists(reply)) continue;  // answered, waiting for its hook to clean up
      asks.append(*ask);
    } else {
      QFile::remove(path);
      QFile::remove(reply);
    }
  }
  std::stable_sort(asks.begin(), asks.end(),
                   [](const AgentAsk& a, const AgentAsk& b) { return a.at < b.at; });
  return asks;
}
}  // namespace

QList<AgentAsk> pending() {
  bool anyFile = false;
  return pendingIn(dir(), anyFile);
}

PendingAsks::PendingAsks() = default;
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
  ++listings_;
  bool anyFile = false;
  QList<AgentAsk> asks = pendingIn(folder, anyFile);
  empty_ = !anyFile;
  return asks;
}

void send(const AskReply& reply, const AgentAsk& ask) {
  const QString path = replyFile(ask.id);
  if (path.isEmpty()) return;
  writeFileAtomic(path, reply.encode());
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
