#pragma once
#include <dirent.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include "platform/Files.h"

// One process of the table.
struct PInfo {
  int32_t pid = 0;
  int32_t ppid = 0;
  QString name;
  QDateTime start = distantPast();
  // The kernel keeps only 15 bytes of a name; true when the name is that long and neither the
  // executable nor the arguments confirmed a longer one (the arguments were not read).
  bool nameCut = false;

  static QDateTime distantPast();
  bool operator==(const PInfo& o) const {
    // Names last: most tables share them, and a shared name is equal without comparing text.
    return pid == o.pid && ppid == o.ppid && start == o.start &&
           (name.constData() == o.name.constData() ? name.size() == o.name.size() : name == o.name);
  }
};

// Reads the process table from a proc file system. Every function takes the proc root, so tests
// feed fixture trees; the default is the root set with setRoot ("/proc" unless a test changed it).
// Nothing here throws or logs: an unreadable process, value or table gives nothing.
struct Proc {
  struct Args {
    int argc = 0;
    QStringList strings;  // the arguments only: the environment is read by ciEnv alone
  };

  static QString root();
  static void setRoot(const QString& root);  // tests only

  // Every process in ascending pid order. Reads one stat file per process, plus the executable
  // link for 15-byte names; with readArgv0 also the arguments of names still cut after that
  // (those reads can block on a busy process, so the main thread leaves it off).
  static std::vector<PInfo> all(const QString& root = Proc::root(), bool readArgv0 = false);

  static std::optional<QString> cwd(int32_t pid, const QString& root = Proc::root());
  static std::optional<QString> folder(int32_t pid, const QString& root = Proc::root());
  // The last component of a folder path; nothing for the empty path and for "/".
  static std::optional<QString> lastComponent(const QString& path);
  static std::optional<QString> exe(int32_t pid, const QString& root = Proc::root());

  // The argument vector. Empty pieces are dropped and argc counts what is kept, so the count
  // always matches the list. May block while the process's memory map is busy: call off the main
  // thread.
  static Args procArgs(int32_t pid, const QString& root = Proc::root());

  // The process's CI_PROJECT_PATH, CI_JOB_NAME, CI_JOB_STAGE and CI_SELFTEST, and nothing else of its
  // environment (job tokens live there too). Another user's environment cannot be read: empty.
  // May block like procArgs.
  static QHash<QString, QString> ciEnv(int32_t pid, const QString& root = Proc::root());
  static QHash<QString, QString> parseCiEnv(const QByteArray& environ);

  // Cumulative CPU time (user plus system) in nanoseconds, or nothing when it cannot be read.
  static std::optional<double> cpuTime(int32_t pid, const QString& root = Proc::root());

  // "group/project" from a runner's builds folder: .../builds/<a>/<b>/<group>/<project>/...
  static std::optional<QString> buildsProject(const QString& path);

  // Factor from the CPU-time unit to nanoseconds; the times above are already nanoseconds.
  static double timebase() { return 1.0; }

  // Parsing helpers, public for the tests and the benchmark.
  struct Stat {
    int32_t pid = 0;
    QByteArray comm;
    int32_t ppid = 0;
    uint64_t utime = 0, stime = 0, startTicks = 0;
  };
  static std::optional<Stat> parseStat(const QByteArray& text);
  static std::optional<int64_t> bootTime(const QString& root = Proc::root());
};

// How a table learns of processes made and ended without listing the proc folder: the last pid the
// namespace handed out (new processes take the pids after it) and a handle per process that tells
// when it ends. Each listing costs a kernel walk of every process, which is most of a quiet
// machine's read once thousands of processes run.
class ProcEvents {
 public:
  enum class Watch { watching, notProcess, gone, failed };
  virtual ~ProcEvents() = default;
  // The last pid handed out and the first pid too large to be one; nothing when unknown.
  virtual std::optional<std::pair<int64_t, int64_t>> lastPid() = 0;
  // Tells of this process's end from now on; notProcess for a thread's id, failed when no more
  // processes can be watched (the table then lists its folder again).
  virtual Watch watch(int32_t pid) = 0;
  virtual void forget(int32_t pid) = 0;
  // Appends the watched processes that ended since the last call, and forgets them.
  virtual void ended(std::vector<int32_t>& out) = 0;

  // Process file descriptors over the namespace's last pid, where `root` is this process's own
  // proc folder and the kernel has them; nullptr otherwise.
  static std::unique_ptr<ProcEvents> live(const QString& root);
};

// The process table read again and again at the cost of what changed. Each read lists the folder
// once (unless the kernel's counters say no process was made or ended since the last listing); a
// process's stat file (and executable link) is read when its pid is new or its folder entry was
// made anew (a reused pid), and again while it is young (it may still exec), when its parent left
// (it was handed to another), and in a slow round over the whole table (a late exec or a renamed
// process). Processes are told apart by pid and start time. The table equals Proc::all's but for
// names changed after a process's first seconds, which the round catches up with. With events
// (the live ones by default where the root is this process's own /proc) the folder is listed only
// now and then: new pids are looked at one by one, and processes leave when their handle says so.
// One thread.
class ProcScanner {
 public:
  explicit ProcScanner(QString root = Proc::root());
  ProcScanner(QString root, std::unique_ptr<ProcEvents> events);
  ~ProcScanner();
  ProcScanner(const ProcScanner&) = delete;
  ProcScanner& operator=(const ProcScanner&) = delete;

  const QString& root() const { return root_; }
  // The table now, in ascending pid order (valid until the next read).
  const std::vector<PInfo>& read();
  // Changes whenever a read gives a table unlike the one before.
  quint64 generation() const { return generation_; }
  // Stat files the last read opened, and whether it listed the folder (for tests and benchmarks).
  int statReads() const { return statReads_; }
  bool listed() const { return listedNow_; }

  // A process stays young, and is read every time, for this long after its start.
  static constexpr int kYoungSeconds = 10;
  // The slow round visits every process within about this many reads (a few at a time: a table
  // smaller than this is read a process every few reads).
  static constexpr int kRoundReads = 300;
  // The folder is listed at least every this many reads, whatever the counters say.
  static constexpr int kListEvery = 10;
  // With events: listed at least this often, and whenever more pids than kProbeMost were handed
  // out since the last read.
  static constexpr int kEventsListEvery = 600;
  static constexpr int kProbeMost = 2048;

 private:
  struct Listed {
    int32_t pid;
    uint64_t ino;
    bool made = false;  // known to be a new process (from the events), whatever the inode
  };
  struct Meta {
    uint64_t ino = 0;
    uint64_t startTicks = 0;
  };
  struct Fresh {
    size_t listed;
    std::optional<PInfo> info;
    uint64_t startTicks = 0;
  };

  QString root_;
  QByteArray rootBytes_;
  // The folder and its load file stay open between reads (read again from the start), as top
  // keeps them: opening them anew each second was the larger part of a quiet machine's read.
  DIR* dir_ = nullptr;
  KeptFile load_;
  std::optional<std::optional<int64_t>> boot_;
  std::vector<PInfo> table_;
  std::vector<Meta> meta_;  // beside table_
  quint64 generation_ = 0;
  int32_t roundPid_ = 0;  // the slow round goes on after this pid
  size_t roundCredit_ = 0, roundSlice_ = 0;
  int statReads_ = 0;
  bool listedNow_ = false;
  // The last pid handed out and the number of threads, as of the last listing.
  std::optional<std::pair<int64_t, int64_t>> counters_;
  int readsSinceListing_ = 0;
  // Scratch of one read, kept for its capacity.
  std::vector<Listed> listed_;
  std::vector<int> old_;  // index into table_, or -1
  std::vector<char> renewed_, reread_;
  std::vector<Fresh> fresh_;
  std::vector<int32_t> ended_, probed_;
  QHash<QByteArray, QString> names_;  // one shared text per process name

  // The listing from the last table and the events; false when the folder must be listed.
  bool listFromEvents(const std::pair<int64_t, int64_t>& last);
  // With the same processes as the table: reads the young and the round's share again, and
  // false when any of them changed.
  bool readSameProcesses(uint64_t youngFrom);
  uint64_t youngSince() const;  // the start, in clock ticks, from which a process is young
  void noteYoung(uint64_t youngFrom);
  bool sameProcesses_ = false;
  std::vector<int32_t> young_;  // pids of the table's young processes
  std::vector<size_t> quick_;
  std::unique_ptr<ProcEvents> events_;
  std::optional<int64_t> lastPid_;
};
