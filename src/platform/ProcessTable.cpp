#include "platform/ProcessTable.h"

#include "platform/Files.h"
#include "platform/ReadyFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {
QString& rootSlot() {
  static QString root = QStringLiteral("/proc");
  return root;
}

// The kernel cuts names at TASK_COMM_LEN - 1 bytes.
constexpr int kCommMax = 15;
// Argument and environment areas beyond this are not ours to hold.
constexpr qint64 kAreaLimit = 4 * 1024 * 1024;

QByteArray pidPath(const QString& root, int32_t pid, const char* leaf) {
  return QFile::encodeName(root) + '/' + QByteArray::number(pid) + '/' + leaf;
}

// Small proc files: one read into a stack buffer, no allocation beyond the result. Relative paths
// are resolved from `dirFd`, which spares the table scan a walk down the root for every process.
std::optional<QByteArray> readSmall(const QByteArray& path, int dirFd = AT_FDCWD) {
  int fd = ::openat(dirFd, path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  char buf[2048];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  return QByteArray(buf, qsizetype(n));
}

std::optional<QByteArray> readLink(const QByteArray& path, int dirFd = AT_FDCWD) {
  char buf[4096];
  ssize_t n = ::readlinkat(dirFd, path.constData(), buf, sizeof buf);
  if (n < 0 || size_t(n) >= sizeof buf) return std::nullopt;
  QByteArray out(buf, qsizetype(n));
  // A deleted file or folder still names its old path, with this suffix.
  static const QByteArray deleted(" (deleted)");
  if (out.endsWith(deleted)) out.chop(deleted.size());
  return out;
}

QByteArray baseName(QByteArray path) {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  int slash = path.lastIndexOf('/');
  return slash < 0 ? path : path.mid(slash + 1);
}

QList<QByteArray> nonEmptyPieces(const QByteArray& area) {
  QList<QByteArray> out;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= area.size(); ++i) {
    if (i == area.size() || area.at(i) == '\0') {
      if (i > start) out.append(area.mid(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

bool parseU64(const char*& p, const char* end, uint64_t& out) {
  while (p < end && *p == ' ') ++p;
  if (p >= end || *p < '0' || *p > '9') return false;
  uint64_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') v = v * 10 + uint64_t(*p++ - '0');
  out = v;
  return true;
}

bool parseI64(const char*& p, const char* end, int64_t& out) {
  while (p < end && *p == ' ') ++p;
  bool neg = p < end && *p == '-';
  if (neg) ++p;
  uint64_t v = 0;
  if (!parseU64(p, end, v)) return false;
  out = neg ? -int64_t(v) : int64_t(v);
  return true;
}

void skipField(const char*& p, const char* end) {
  while (p < end && *p == ' ') ++p;
  while (p < end && *p != ' ') ++p;
}

long clockTicks() {
  static const long ticks = [] {
    long t = ::sysconf(_SC_CLK_TCK);
    return t > 0 ? t : 100;
  }();
  return ticks;
}

// A longer name that a cut name is the beginning of, from the given candidates.
std::optional<QString> longerName(const QByteArray& comm, std::initializer_list<QByteArray> candidates) {
  for (const QByteArray& c : candidates) {
    if (c.size() > comm.size() && c.startsWith(comm)) return QString::fromUtf8(c);
  }
  return std::nullopt;
}

// The last pid handed out and the number of threads, from the kernel's load line
// ("0.00 0.01 0.05 1/123 4567"); nothing where the root has none (fixtures).
std::optional<std::pair<int64_t, int64_t>> kernelCounters(KeptFile& loadavg) {
  const std::optional<QByteArrayView> text = loadavg.read();
  if (!text) return std::nullopt;
  const char* p = text->data();
  const char* end = p + text->size();
  for (int f = 0; f < 3; ++f) skipField(p, end);
  while (p < end && *p != '/') ++p;
  if (p < end) ++p;
  int64_t threads = 0, lastPid = 0;
  if (!parseI64(p, end, threads) || !parseI64(p, end, lastPid)) return std::nullopt;
  return std::make_pair(lastPid, threads);
}

// The pid a folder of the proc root names, or nothing for every other entry.
std::optional<int32_t> pidOf(const char* n) {
  if (*n < '0' || *n > '9') return std::nullopt;
  int64_t v = 0;
  const char* p = n;
  const char* end = n + strlen(n);
  if (!parseI64(p, end, v) || p != end || v < 1 || v > INT32_MAX) return std::nullopt;
  return int32_t(v);
}

// One process from its stat file, plus the executable link for a 15-byte name (and with readArgv0
// the arguments of names still cut after that). Nothing when it is gone or its record is not one.
std::optional<PInfo> readProcess(int rootFd, const QString& root, int32_t pid,
                                 const std::optional<int64_t>& boot, bool readArgv0,
                                 uint64_t* startTicks = nullptr,
                                 QHash<QByteArray, QString>* names = nullptr) {
  const QByteArray dirName = QByteArray::number(pid);
  auto text = readSmall(dirName + "/stat", rootFd);
  if (!text) return std::nullopt;
  auto st = Proc::parseStat(*text);
  if (!st || st->pid != pid) return std::nullopt;
  const long hz = clockTicks();
  PInfo info;
  info.pid = pid;
  info.ppid = st->ppid;
  if (startTicks) *startTicks = st->startTicks;
  if (boot) {
    qint64 ms = qint64(*boot) * 1000 + qint64(st->startTicks * 1000 / uint64_t(hz));
    info.start = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  }
  std::optional<QString> longer;
  if (st->comm.size() == kCommMax) {
    if (auto exe = readLink(dirName + "/exe", rootFd)) longer = longerName(st->comm, {baseName(*exe)});
    if (!longer && readArgv0) {
      auto area = readRegularFile(QFile::decodeName(pidPath(root, pid, "cmdline")), kAreaLimit);
      if (area) {
        QList<QByteArray> pieces = nonEmptyPieces(*area);
        QByteArray a0 = pieces.size() > 0 ? baseName(pieces[0]) : QByteArray();
        QByteArray a1 = pieces.size() > 1 ? baseName(pieces[1]) : QByteArray();
        longer = longerName(st->comm, {a0, a1});
      }
    }
    info.nameCut = !longer && !readArgv0;
  }
  if (longer) {
    info.name = *longer;
  } else if (names) {
    // Thousands of processes share a few names: one copy of each.
    auto it = names->constFind(st->comm);
    if (it == names->cend()) {
      if (names->size() >= 4096) names->clear();
      it = names->insert(st->comm, QString::fromUtf8(st->comm));
    }
    info.name = *it;
  } else {
    info.name = QString::fromUtf8(st->comm);
  }
  return info;
}

int openPidFd(int32_t pid) {
  return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Process file descriptors in one epoll set; each event carries its pid and descriptor. The set is
// asked only once the event loop saw it readable, so a quiet second costs no call.
class LiveProcEvents final : public ProcEvents {
 public:
  LiveProcEvents(int epoll, QString lastPidPath, int64_t pidMax)
      : epoll_(epoll), ready_(epoll), lastPid_(std::move(lastPidPath), 64), pidMax_(pidMax) {}
  ~LiveProcEvents() override {
    for (int fd : std::as_const(fds_)) ::close(fd);
    ::close(epoll_);
  }

  std::optional<std::pair<int64_t, int64_t>> lastPid() override {
    const std::optional<QByteArrayView> text = lastPid_.read();
    if (!text) return std::nullopt;
    const char* p = text->data();
    int64_t v = 0;
    if (!parseI64(p, p + text->size(), v) || v < 0 || v >= pidMax_) return std::nullopt;
    return std::make_pair(v, pidMax_);
  }

  Watch watch(int32_t pid) override {
    if (fds_.contains(pid)) return Watch::watching;
    int fd = openPidFd(pid);
    if (fd < 0) {
      if (errno == EINVAL) return Watch::notProcess;  // a thread's id
      if (errno == ESRCH || errno == ENOENT) return Watch::gone;
      return Watch::failed;
    }
    // Above the descriptors that select() can name, so that no library using it meets ours.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kFloor);
    ::close(fd);
    if (high < 0) return Watch::failed;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = (uint64_t(uint32_t(pid)) << 32) | uint32_t(high);
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, high, &ev) != 0) {
      ::close(high);
      return Watch::failed;
    }
    fds_.insert(pid, high);
    return Watch::watching;
  }

  void forget(int32_t pid) override {
    auto it = fds_.find(pid);
    if (it == fds_.end()) return;
    ::close(*it);  // closing leaves the epoll set too
    fds_.erase(it);
  }

  void ended(std::vector<int32_t>& out) override {
    if (!ready_.take()) return;
    epoll_event evs[256];
    for (;;) {
      const int n = ::epoll_wait(epoll_, evs, 256, 0);
      if (n <= 0) return;
      for (int i = 0; i < n; ++i) {
        const int32_t pid = int32_t(evs[i].data.u64 >> 32);
        const int fd = int(uint32_t(evs[i].data.u64));
        auto it = fds_.find(pid);
        if (it == fds_.end() || *it != fd) continue;
        ::close(fd);
        fds_.erase(it);
        out.push_back(pid);
      }
      if (n < 256) return;
    }
  }

  static constexpr int kFloor = 1024;

 private:
  int epoll_;
  ReadyFd ready_;
  KeptFile lastPid_;
  int64_t pidMax_;
  QHash<int32_t, int> fds_;
};
}  // namespace

std::unique_ptr<ProcEvents> ProcEvents::live(const QString& root) {
  // Only this process's own proc folder: pids there are the pids the kernel calls take.
  const QByteArray self = QFile::encodeName(root) + "/self";
  char buf[32];
  const ssize_t n = ::readlink(self.constData(), buf, sizeof buf - 1);
  if (n <= 0 || QByteArray(buf, n) != QByteArray::number(::getpid())) return nullptr;
  const auto pidMax = readSmall(QFile::encodeName(root) + "/sys/kernel/pid_max");
  int64_t max = 0;
  const char* p = pidMax ? pidMax->constData() : nullptr;
  if (!p || !parseI64(p, p + pidMax->size(), max) || max < 2) return nullptr;
  // One descriptor per process: the soft limit goes up to the hard one (descriptors above the
  // select() range are ours alone).
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return nullptr;
  if (lim.rlim_cur < lim.rlim_max) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < rlim_t(LiveProcEvents::kFloor) * 4) return nullptr;
  // The kernel must have process descriptors that poll: this process's own tells.
  const int mine = openPidFd(::getpid());
  if (mine < 0) return nullptr;
  ::close(mine);
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) return nullptr;
  auto events =
      std::make_unique<LiveProcEvents>(epoll, root + QStringLiteral("/sys/kernel/ns_last_pid"), max);
  if (!events->lastPid()) return nullptr;
  return events;
}

QDateTime PInfo::distantPast() {
  static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
  return past;
}

QString Proc::root() {
  return rootSlot();
}
void Proc::setRoot(const QString& root) {
  rootSlot() = root;
}

std::optional<Proc::Stat> Proc::parseStat(const QByteArray& text) {
  // "pid (comm) state ppid ..."; comm may itself hold spaces and parentheses, so it ends at the
  // last ')'.
  qsizetype open = text.indexOf('(');
  qsizetype close = text.lastIndexOf(')');
  if (open < 1 || close < open) return std::nullopt;
  Stat s;
  const char* p = text.constData();
  const char* pidEnd = p + open;
  int64_t pid = 0;
  if (!parseI64(p, pidEnd, pid) || pid < INT32_MIN || pid > INT32_MAX) return std::nullopt;
  s.pid = int32_t(pid);
  s.comm = text.mid(open + 1, close - open - 1);
  p = text.constData() + close + 1;
  const char* end = text.constData() + text.size();
  // Fields counted from 1: 3 state, 4 ppid, 14 utime, 15 stime, 22 starttime.
  skipField(p, end);  // 3
  int64_t ppid = 0;
  if (!parseI64(p, end, ppid)) return std::nullopt;  // 4
  s.ppid = int32_t(ppid);
  for (int f = 5; f < 14; ++f) skipField(p, end);
  if (!parseU64(p, end, s.utime) || !parseU64(p, end, s.stime)) return std::nullopt;
  for (int f = 16; f < 22; ++f) skipField(p, end);
  if (!parseU64(p, end, s.startTicks)) return std::nullopt;
  return s;
}

std::optional<int64_t> Proc::bootTime(const QString& root) {
  auto text = readRegularFile(root + QStringLiteral("/stat"), 1024 * 1024);
  if (!text) return std::nullopt;
  qsizetype at = text->startsWith("btime ") ? 0 : text->indexOf("\nbtime ");
  if (at < 0) return std::nullopt;
  at += text->startsWith("btime ") ? 6 : 7;
  const char* p = text->constData() + at;
  const char* end = text->constData() + text->size();
  int64_t v = 0;
  if (!parseI64(p, end, v)) return std::nullopt;
  return v;
}

std::vector<PInfo> Proc::all(const QString& root, bool readArgv0) {
  std::vector<PInfo> out;
  QByteArray rootBytes = QFile::encodeName(root);
  DIR* dir = ::opendir(rootBytes.constData());
  if (!dir) return out;
  const int rootFd = ::dirfd(dir);
  std::vector<int32_t> pids;
  while (dirent* e = ::readdir(dir)) {
    if (auto pid = pidOf(e->d_name)) pids.push_back(*pid);
  }
  std::sort(pids.begin(), pids.end());

  const std::optional<int64_t> boot = bootTime(root);
  out.reserve(pids.size());
  for (int32_t pid : pids) {
    if (auto info = readProcess(rootFd, root, pid, boot, readArgv0)) out.push_back(std::move(*info));
  }
  ::closedir(dir);
  return out;
}

ProcScanner::ProcScanner(QString root) : ProcScanner(root, ProcEvents::live(root)) {}

ProcScanner::ProcScanner(QString root, std::unique_ptr<ProcEvents> events)
    : root_(std::move(root)),
      rootBytes_(QFile::encodeName(root_)),
      load_(root_ + QStringLiteral("/loadavg"), 4096),
      events_(std::move(events)) {}

ProcScanner::~ProcScanner() {
  if (dir_) ::closedir(dir_);
}

bool ProcScanner::listFromEvents(const std::pair<int64_t, int64_t>& last) {
  if (!lastPid_ || table_.empty() || !dir_ || readsSinceListing_ + 1 >= kEventsListEvery) return false;
  const auto [lastPid, pidMax] = last;
  if (*lastPid_ < 0 || *lastPid_ >= pidMax) return false;
  // Pids handed out since the last read, in the order the namespace hands them (wrapping round).
  const int64_t count = lastPid >= *lastPid_ ? lastPid - *lastPid_ : pidMax - 1 - *lastPid_ + lastPid;
  if (count > kProbeMost) return false;
  ++readsSinceListing_;
  ended_.clear();
  events_->ended(ended_);
  std::sort(ended_.begin(), ended_.end());
  auto inTable = [this](int32_t pid) {
    auto it = std::lower_bound(table_.begin(), table_.end(), pid,
                               [](const PInfo& p, int32_t v) { return p.pid < v; });
    return it != table_.end() && it->pid == pid;
  };
  probed_.clear();
  for (int64_t k = 0, pid = *lastPid_; k < count; ++k) {
    pid = pid + 1 >= pidMax ? 1 : pid + 1;
    // A pid still in the table whose process did not end was listed already.
    if (inTable(int32_t(pid)) && !std::binary_search(ended_.begin(), ended_.end(), int32_t(pid))) continue;
    probed_.push_back(int32_t(pid));
  }
  std::sort(probed_.begin(), probed_.end());
  if (probed_.empty() && ended_.empty() && listed_.size() == table_.size()) {
    // The same processes as the table (the usual quiet second): the listing is the table's, made
    // only if the quick read below finds a change.
    sameProcesses_ = true;
    return true;
  }
  listed_.clear();
  size_t e = 0, c = 0;
  for (size_t j = 0; j < table_.size(); ++j) {
    const int32_t pid = table_[j].pid;
    while (c < probed_.size() && probed_[c] < pid) listed_.push_back({probed_[c++], 0, true});
    while (e < ended_.size() && ended_[e] < pid) ++e;
    if (c < probed_.size() && probed_[c] == pid) {
      listed_.push_back({probed_[c++], 0, true});
    } else if (e == ended_.size() || ended_[e] != pid) {
      listed_.push_back({pid, meta_[j].ino, false});
    }
  }
  while (c < probed_.size()) listed_.push_back({probed_[c++], 0, true});
  return true;
}

const std::vector<PInfo>& ProcScanner::read() {
  statReads_ = 0;
  // The last pid before anything else, so that what is made meanwhile shows next time.
  const auto last = events_ ? events_->lastPid() : std::nullopt;
  if (events_ && !last) {
    events_.reset();  // without the last pid, new processes show only in listings
    lastPid_.reset();
  }
  sameProcesses_ = false;
  // The slow round's share of this read: a table's worth every kRoundReads reads, carried in
  // parts, so that a small table is not read every second.
  roundCredit_ += table_.size();
  roundSlice_ = roundCredit_ / size_t(kRoundReads);
  roundCredit_ %= size_t(kRoundReads);
  const bool evented = last && listFromEvents(*last);
  const uint64_t youngFrom = youngSince();
  if (evented && sameProcesses_) {
    if (readSameProcesses(youngFrom)) return table_;
    for (size_t j = 0; j < table_.size(); ++j) listed_[j] = {table_[j].pid, meta_[j].ino, false};
  }
  // A new process takes a new pid, and one that ends lowers the thread count: with both as they
  // were at the last listing, the listing still holds (read first, so that what happens while
  // listing shows next time).
  const auto counters = evented ? std::nullopt : kernelCounters(load_);
  listedNow_ = !evented && (!counters || counters != counters_ || ++readsSinceListing_ >= kListEvery ||
                            table_.empty() || events_);
  if (!dir_) {
    dir_ = ::opendir(rootBytes_.constData());
    listedNow_ = true;
  }
  if (events_) lastPid_ = last ? std::optional<int64_t>(last->first) : std::nullopt;
  DIR* dir = dir_;
  const int rootFd = dir ? ::dirfd(dir) : -1;
  if (listedNow_) {
    listed_.clear();
    counters_ = counters;
    readsSinceListing_ = 0;
    if (dir) ::rewinddir(dir);
    if (events_) {
      ended_.clear();
      events_->ended(ended_);
      std::sort(ended_.begin(), ended_.end());
    }
  }
  while (dir && listedNow_) {
    dirent* e = ::readdir(dir);
    if (!e) break;
    if (auto pid = pidOf(e->d_name)) listed_.push_back({*pid, uint64_t(e->d_ino)});
  }
  if (!dir) listed_.clear();
  auto byPid = [](const Listed& a, const Listed& b) { return a.pid < b.pid; };
  if (!std::is_sorted(listed_.begin(), listed_.end(), byPid))
    std::sort(listed_.begin(), listed_.end(), byPid);
  // A process that ended may still be listed until its parent reaps it, and its pid may already be
  // another's: either way it is read and watched again.
  if (listedNow_ && events_ && !ended_.empty()) {
    for (Listed& l : listed_) l.made = std::binary_search(ended_.begin(), ended_.end(), l.pid);
  }
  // Without a boot time, start times stay in the distant past (read once: new processes and old
  // ones then agree on it).
  if (dir && !boot_) boot_ = Proc::bootTime(root_);

  // Line the listing up with the last table, both in pid order: which pids are new or were made
  // anew, and which left.
  const size_t n = listed_.size();
  old_.assign(n, -1);
  renewed_.assign(n, 0);
  reread_.assign(n, 0);
  bool changed = false;
  bool leftOrRenewed = false;
  size_t j = 0;
  for (size_t i = 0; i < n; ++i) {
    while (j < table_.size() && table_[j].pid < listed_[i].pid) {
      changed = true;  // gone
      if (events_) events_->forget(table_[j].pid);
      ++j;
    }
    if (j < table_.size() && table_[j].pid == listed_[i].pid) {
      old_[i] = int(j);
      renewed_[i] = listed_[i].made || meta_[j].ino != listed_[i].ino;
      ++j;
    } else {
      renewed_[i] = 1;
    }
    leftOrRenewed = leftOrRenewed || renewed_[i];
  }
  for (; j < table_.size(); ++j) {
    changed = true;
    if (events_) events_->forget(table_[j].pid);
  }
  leftOrRenewed = leftOrRenewed || changed;

  // Known processes read again: the young, those whose parent left or was replaced, and a slice of
  // the slow round.
  auto listedAt = [this](int32_t pid) -> std::optional<size_t> {
    auto it = std::lower_bound(listed_.begin(), listed_.end(), Listed{pid, 0},
                               [](const Listed& a, const Listed& b) { return a.pid < b.pid; });
    if (it == listed_.end() || it->pid != pid) return std::nullopt;
    return size_t(it - listed_.begin());
  };
  for (size_t i = 0; i < n; ++i) {
    if (renewed_[i]) {
      reread_[i] = 1;
      continue;
    }
    const PInfo& was = table_[size_t(old_[i])];
    if (meta_[size_t(old_[i])].startTicks >= youngFrom) {
      reread_[i] = 1;
    } else if (was.ppid > 0 && leftOrRenewed) {
      const auto parent = listedAt(was.ppid);
      reread_[i] = !parent || renewed_[*parent];
    }
  }
  if (n > 0) {
    size_t at = size_t(std::upper_bound(listed_.begin(), listed_.end(), Listed{roundPid_, 0}, byPid) -
                       listed_.begin());
    for (size_t k = 0; k < roundSlice_ && k < n; ++k, ++at) {
      if (at >= n) at = 0;
      reread_[at] = 1;
      roundPid_ = listed_[at].pid;
    }
  }

  fresh_.clear();
  for (size_t i = 0; i < n; ++i) {
    if (!reread_[i]) continue;
    Fresh f{i, std::nullopt, 0};
    // A process made anew is watched before its stat is read, so that its end cannot slip by.
    bool alive = true;
    if (events_ && renewed_[i]) {
      if (old_[i] >= 0) events_->forget(listed_[i].pid);
      const ProcEvents::Watch w = events_->watch(listed_[i].pid);
      alive = w == ProcEvents::Watch::watching || w == ProcEvents::Watch::failed;
      if (w == ProcEvents::Watch::failed) {
        events_.reset();  // too many to watch: listings from now on
        lastPid_.reset();
      }
    }
    if (alive) {
      ++statReads_;
      f.info = readProcess(rootFd, root_, listed_[i].pid, boot_ ? *boot_ : std::nullopt, false, &f.startTicks,
                           &names_);
    }
    if (!f.info && events_) events_->forget(listed_[i].pid);
    if (old_[i] < 0) {
      changed = changed || f.info.has_value();
    } else {
      const PInfo& was = table_[size_t(old_[i])];
      changed = changed || !f.info || f.startTicks != meta_[size_t(old_[i])].startTicks ||
                !(*f.info == was) || f.info->nameCut != was.nameCut;
    }
    fresh_.push_back(std::move(f));
  }
  // A listing that found nothing (the folder gone or unreadable) opens it again next time.
  if (dir && listedNow_ && listed_.empty()) {
    ::closedir(dir_);
    dir_ = nullptr;
  }

  if (!changed) {
    // The same processes: only folder entries made anew are remembered.
    for (const Fresh& f : fresh_)
      if (old_[f.listed] >= 0 && !listed_[f.listed].made)
        meta_[size_t(old_[f.listed])].ino = listed_[f.listed].ino;
    return table_;
  }
  std::vector<PInfo> table;
  std::vector<Meta> meta;
  table.reserve(n);
  meta.reserve(n);
  auto f = fresh_.begin();
  for (size_t i = 0; i < n; ++i) {
    if (f != fresh_.end() && f->listed == i) {
      if (f->info) {
        table.push_back(std::move(*f->info));
        meta.push_back({listed_[i].ino, f->startTicks});
      }
      ++f;
    } else {
      table.push_back(table_[size_t(old_[i])]);
      meta.push_back(meta_[size_t(old_[i])]);
    }
  }
  table_ = std::move(table);
  meta_ = std::move(meta);
  ++generation_;
  noteYoung(youngFrom);
  return table_;
}

uint64_t ProcScanner::youngSince() const {
  const long hz = clockTicks();
  timespec up{};
  if (::clock_gettime(CLOCK_BOOTTIME, &up) != 0) return 0;
  const uint64_t nowTicks =
      uint64_t(up.tv_sec) * uint64_t(hz) + uint64_t(up.tv_nsec) * uint64_t(hz) / 1'000'000'000u;
  const uint64_t young = uint64_t(kYoungSeconds) * uint64_t(hz);
  return nowTicks > young ? nowTicks - young : 0;
}

void ProcScanner::noteYoung(uint64_t youngFrom) {
  young_.clear();
  for (size_t j = 0; j < table_.size(); ++j)
    if (meta_[j].startTicks >= youngFrom) young_.push_back(table_[j].pid);
}

bool ProcScanner::readSameProcesses(uint64_t youngFrom) {
  // The young and the round's share, by their places in the table; the rest of it is not touched.
  auto at = [this](int32_t pid) {
    return size_t(std::lower_bound(table_.begin(), table_.end(), pid,
                                   [](const PInfo& p, int32_t v) { return p.pid < v; }) -
                  table_.begin());
  };
  quick_.clear();
  std::erase_if(young_, [&](int32_t pid) {
    const size_t j = at(pid);
    if (j >= table_.size() || table_[j].pid != pid || meta_[j].startTicks < youngFrom) return true;
    quick_.push_back(j);
    return false;
  });
  const size_t n = table_.size();
  size_t j = std::upper_bound(table_.begin(), table_.end(), roundPid_,
                              [](int32_t v, const PInfo& p) { return v < p.pid; }) -
             table_.begin();
  int32_t roundPid = roundPid_;
  for (size_t k = 0; k < roundSlice_ && k < n; ++k, ++j) {
    if (j >= n) j = 0;
    quick_.push_back(j);
    roundPid = table_[j].pid;
  }
  const int rootFd = ::dirfd(dir_);
  int reads = 0;
  for (size_t q : quick_) {
    uint64_t startTicks = 0;
    ++reads;
    const std::optional<PInfo> info =
        readProcess(rootFd, root_, table_[q].pid, boot_ ? *boot_ : std::nullopt, false, &startTicks, &names_);
    if (!info || startTicks != meta_[q].startTicks || !(*info == table_[q]) ||
        info->nameCut != table_[q].nameCut)
      return false;  // read again, and the table made anew, the long way
  }
  statReads_ = reads;
  listedNow_ = false;
  roundPid_ = roundPid;
  return true;
}

std::optional<QString> Proc::cwd(int32_t pid, const QString& root) {
  auto link = readLink(pidPath(root, pid, "cwd"));
  if (!link) return std::nullopt;
  return QString::fromUtf8(*link);
}

std::optional<QString> Proc::lastComponent(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  QString last = QString::fromUtf8(baseName(path.toUtf8()));
  if (last.isEmpty() || last == QLatin1String("/")) return std::nullopt;
  return last;
}

std::optional<QString> Proc::folder(int32_t pid, const QString& root) {
  auto dir = cwd(pid, root);
  if (!dir) return std::nullopt;
  return lastComponent(*dir);
}

std::optional<QString> Proc::exe(int32_t pid, const QString& root) {
  auto link = readLink(pidPath(root, pid, "exe"));
  if (!link) return std::nullopt;
  return QString::fromUtf8(*link);
}

Proc::Args Proc::procArgs(int32_t pid, const QString& root) {
  Args out;
  auto area = readRegularFile(QFile::decodeName(pidPath(root, pid, "cmdline")), kAreaLimit);
  if (!area) return out;
  for (const QByteArray& piece : nonEmptyPieces(*area)) out.strings.append(QString::fromUtf8(piece));
  out.argc = int(out.strings.size());
  return out;
}

QHash<QString, QString> Proc::parseCiEnv(const QByteArray& environ) {
  // CI_SELFTEST: the built-in self-check reads it back from its own environment.
  static const QByteArray wanted[] = {"CI_PROJECT_PATH", "CI_JOB_NAME", "CI_JOB_STAGE", "CI_SELFTEST"};
  QHash<QString, QString> out;
  for (const QByteArray& piece : nonEmptyPieces(environ)) {
    if (!piece.startsWith("CI_")) continue;
    qsizetype eq = piece.indexOf('=');
    if (eq < 0) continue;
    QByteArray name = piece.left(eq);
    if (std::find(std::begin(wanted), std::end(wanted), name) == std::end(wanted)) continue;
    out.insert(QString::fromUtf8(name), QString::fromUtf8(piece.mid(eq + 1)));
  }
  return out;
}

QHash<QString, QString> Proc::ciEnv(int32_t pid, const QString& root) {
  auto area = readRegularFile(QFile::decodeName(pidPath(root, pid, "environ")), kAreaLimit);
  if (!area) return {};
  return parseCiEnv(*area);
}

std::optional<double> Proc::cpuTime(int32_t pid, const QString& root) {
  auto text = readSmall(pidPath(root, pid, "stat"));
  if (!text) return std::nullopt;
  auto st = parseStat(*text);
  if (!st || st->pid != pid) return std::nullopt;
  return double(st->utime + st->stime) * (1e9 / double(clockTicks()));
}

std::optional<QString> Proc::buildsProject(const QString& path) {
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  qsizetype j = parts.lastIndexOf(QStringLiteral("builds"));
  if (j < 0 || j + 4 >= parts.size()) return std::nullopt;
  QString joined = parts[j + 3] + QLatin1Char('/') + parts[j + 4];
  joined.remove(QStringLiteral(".tmp"));
  return joined;
}
