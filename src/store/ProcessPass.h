#pragma once
#include "model/Job.h"
#include "model/WatchItem.h"
#include "platform/Background.h"
#include "platform/ProcessTable.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

// The process side of the store's one-second tick: the CPU sampler, the subtree walk, the row
// builder, the argument and CI-environment caches, and the groupings of the process table.
//
// Use, once per tick on the main thread:
//   pass.begin(now);                  // reads what changed in the table, opens the sampling clock
//   ... pass.job(...), pass.processItemRows(...), pass.cpu(...), pass.ciEnv(...) ...
//   pass.end();                       // carries the bookkeeping, prunes, starts pending reads
//
// Arguments and environments can block while a process's memory map is busy, so by default they
// are read on the thread pool: a lookup that misses the cache answers empty for now, and the next
// tick uses the finished result. Cache entries belong to one process, told apart by pid and start
// time (and name, since an exec keeps both), so a reused pid never sees another's arguments.
class ProcessPass : public QObject {
  Q_OBJECT
 public:
  // Where the per-process facts come from; the defaults read the proc root given to the pass.
  // CPU times are read only for the processes asked about (the watched items and their trees).
  struct Readers {
    std::function<std::optional<double>(qint32)> cpuTime;  // nanoseconds of user plus system time
    std::function<Proc::Args(qint32)> args;
    std::function<QHash<QString, QString>(qint32)> ciEnv;
    std::function<std::optional<QString>(qint32)> cwd;
  };

  struct Tree {
    double total = 0;
    std::optional<QString> top;  // busiest descendant above 1 %
    double topCPU = 1.0;
  };

  struct Runner {
    PInfo process;
    std::vector<PInfo> children;  // ascending pid
  };

  explicit ProcessPass(QObject* parent = nullptr);
  explicit ProcessPass(const QString& procRoot, QObject* parent = nullptr);
  ~ProcessPass() override;

  // The proc folder the pass reads.
  const QString& root() const { return root_; }

  void setReaders(Readers readers);
  // Reads arguments and environments at once instead of on the thread pool (tests, benchmarks and
  // callers that already run off the main thread).
  void setSynchronousReads(bool on) { synchronous_ = on; }
  // Off: every pass builds everything from its table anew and keeps nothing it worked out (the
  // reference the carried-over results are checked against).
  void setCarryOver(bool on) { carryOver_ = on; }

  // Opens a pass over the table read from the proc root, with the clock's uptime.
  void begin(const QDateTime& now);
  // Opens a pass over a given table; uptime in nanoseconds, monotonic.
  void begin(std::vector<PInfo> procs, quint64 uptimeNs, const QDateTime& now);
  void end();

  // The table as read, before cut names were completed (kept between passes).
  const std::vector<PInfo>& table() const { return *rawp_; }
  // Changes whenever procs(), kids() and byName() were made anew; the same number means the same
  // table, so readers of it may keep what they worked out from it.
  quint64 generation() const { return generation_; }

  // Values of the open pass.
  const std::vector<PInfo>& procs() const { return procs_; }
  const QHash<qint32, std::vector<PInfo>>& kids() const { return kids_; }
  const QHash<QString, std::vector<PInfo>>& byName() const { return byName_; }
  std::optional<QString> nameOf(qint32 pid) const;
  bool isAlive(qint32 pid) const { return aliveOf(pid).has_value(); }
  bool sampled() const { return sample_; }
  QSet<qint32> pidsNamed(const QString& name) const;

  // CPU use of one process in percent of one core since the previous sample.
  double cpu(qint32 pid);
  // The process plus every descendant; a cycle or a self-parented entry is walked once.
  Tree tree(qint32 pid);
  // The row of one process: working above the threshold and for 6 s after it last was.
  // Virtual for test doubles that make rows without a process table.
  virtual Job job(qint32 pid, const QString& title, double threshold, const QString& idle,
                  const std::optional<QString>& busy);
  QStringList argv(qint32 pid);
  // The same, but nothing while the read is still pending, so that a caller can tell "no
  // arguments" from "not read yet".
  std::optional<QStringList> knownArgv(qint32 pid);
  // Read on this thread at once: for the few short-lived processes whose arguments must not be
  // missed (a push that is over before a background read would come back).
  QStringList argvNow(qint32 pid);
  // The process's current folder, from the pass's reader.
  std::optional<QString> cwd(qint32 pid) const { return readers_.cwd(pid); }
  // The CI environment of the first process of the subtree, breadth first, that has a project.
  QHash<QString, QString> ciEnv(qint32 under);
  // The project of the first process of the subtree working inside a runner's builds folder.
  std::optional<QString> buildsProject(qint32 under);

  // The rows of a process item: its roots, or with childTasks the children of each root.
  // The three texts are the item's local-model title, idle line and busy text, when it has them.
  QList<Job> processItemRows(const WatchItem& item, const std::optional<QString>& modelTitle = std::nullopt,
                             const std::optional<QString>& modelLine = std::nullopt,
                             const std::optional<QString>& modelBusy = std::nullopt);

  // Each "gitlab-runner" whose parent is not one too, with its children by ascending pid.
  QList<Runner> gitlabRunners() const;

  // "stage › name · ", or "name · " without a stage.
  static QString ciLabel(const QString& jobName, const QHash<QString, QString>& env);
  // Fans whose reads failed three or more times in a row.
  static QSet<int> unavailableFans(const QHash<int, int>& failures);

  // Reads waiting for the thread pool, or in flight.
  bool readsPending() const { return reader_.busy() || !wantArgs_.isEmpty() || !wantEnv_.isEmpty(); }

 Q_SIGNALS:
  // A background read finished; the next tick sees its results.
  void readsFinished();

 private:
  struct Alive {
    QString name;  // as the table read it: what cache entries are checked against
    qint64 start = 0;
  };
  // A process of the table as read: its name there and its start.
  struct AliveRef {
    const QString* name;
    qint64 start;
  };
  std::optional<AliveRef> aliveOf(qint32 pid) const;
  Alive aliveValue(qint32 pid) const;
  struct ArgvEntry {
    QString name;
    qint64 start = 0;
    QStringList argv;
  };
  struct EnvEntry {
    qint64 start = 0;
    QHash<QString, QString> env;
  };
  struct ReadResults {
    QHash<qint32, ArgvEntry> args;
    QHash<qint32, EnvEntry> envs;
  };
  // What a process item matched in the table, carried from table to table by the processes that
  // came and went, so that an item matched on arguments does not look at every process every tick.
  // Only a process whose arguments were not known yet can change its answer otherwise. Entries
  // are in table order.
  struct RootsMemo {
    WatchItem item;
    quint64 argvGeneration = 0;
    std::vector<PInfo> kept, unknown;
    std::vector<PInfo> roots;
    bool rootsStale = false;
    bool used = true;
  };

  void open(quint64 uptimeNs, const QDateTime& now, bool tableChanged);
  std::vector<PInfo> itemRoots(const WatchItem& item);
  // Sorts one process into the memo's kept or unknown list, at its place by pid.
  void sortIn(RootsMemo& memo, const PInfo& p);
  // What changed between two tables in strict pid order: processes gone (or changed), and new.
  struct TableChange {
    std::vector<const PInfo*> gone, came;
  };
  static TableChange changeBetween(const std::vector<PInfo>& before, const std::vector<PInfo>& after);
  void carryMemos(const TableChange& change);
  void cacheArgs(qint32 pid, ArgvEntry entry);
  void build();
  void pruneCaches();
  const ArgvEntry* cachedArgs(qint32 pid) const;
  const EnvEntry* cachedEnv(qint32 pid) const;
  QStringList readArgv(qint32 pid) const;
  std::optional<QString> folderOf(qint32 pid) const;
  void completeCutNames();
  void startReads();

  QString root_;
  ProcScanner scanner_;
  Readers readers_;
  bool synchronous_ = false;
  bool carryOver_ = true;

  // The table and what was built from it, kept while it does not change.
  std::vector<PInfo> raw_;                  // a table handed in
  const std::vector<PInfo>* rawp_ = &raw_;  // that, or the scanner's table
  bool rawSorted_ = false;
  bool rawFromScanner_ = false;
  quint64 rawGeneration_ = 0;
  bool built_ = false;
  quint64 generation_ = 0;
  std::vector<qint32> uncachedCut_;  // cut names whose arguments were not read yet
  bool cachesDirty_ = false;         // entries may belong to processes gone

  // Kept from pass to pass.
  quint64 lastTick_ = 0;
  QHash<qint32, double> lastCPU_, lastPct_;
  QHash<QString, QDateTime> lastBusy_;
  QHash<qint32, ArgvEntry> argvCache_;
  quint64 argvGeneration_ = 0;  // changes with every entry of argvCache_ added or dropped
  QHash<qint32, EnvEntry> envCache_;
  QHash<QString, RootsMemo> rootsMemo_;  // by the item's process name and argument text

  // One pass.
  bool open_ = false;
  double interval_ = 1.0;
  bool sample_ = false;
  QDateTime now_;
  std::vector<PInfo> procs_;
  QHash<qint32, std::vector<PInfo>> kids_;
  QHash<QString, std::vector<PInfo>> byName_;
  QHash<qint32, Alive> alive_;    // only for a table not in pid order (tests hand those in)
  QHash<qint32, QString> shown_;  // cut names completed from the arguments
  QHash<qint32, double> nextCPU_, nextPct_;
  QHash<QString, QDateTime> nextBusy_;
  QHash<qint32, Alive> wantArgs_, wantEnv_;

  BackgroundReader<ReadResults> reader_;
};
