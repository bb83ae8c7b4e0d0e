#pragma once
#include "model/Job.h"
#include "model/WatchItem.h"
#include "platform/ProcessTable.h"
#include "watchers/DevRules.h"
#include "watchers/TaskHistory.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Prefs;

// Turns the process table into jobs for work developers wait on: recognised tool runs, build
// services with compilers below them, and media applications while they keep the processors busy.
// Remembers each run across scans, estimates its progress from earlier runs of the same kind and
// records its duration when it ends. Main thread only; reads nothing itself, only through Sources.
class DevScanner {
 public:
  struct Running {
    DevMatch match;
    QString title;
    QDateTime since;
    QString key;  // history key
    std::optional<QDateTime> lastBusy;
  };

  struct Sources {
    // The argument vector (argument 0 first), or nothing while it has not been read yet.
    std::function<std::optional<QStringList>(const PInfo&)> args;
    // The same read at once, for git processes: a push may be over before a later read.
    std::function<std::optional<QStringList>(const PInfo&)> argsNow;
    std::function<std::optional<QString>(qint32)> cwd;
    // Running applications by desktop-file id, for the busy-application rule; unset: none.
    std::function<QList<RunningApp>()> apps;
  };

  using Kids = QHash<qint32, std::vector<PInfo>>;
  using Cpu = std::function<double(qint32)>;  // percent of one core

  // Loads the history from the preferences (nullptr: in memory only).
  explicit DevScanner(Sources sources, Prefs* prefs);

  // The jobs of the runs in progress, sorted by id. A caller that hands the same table again (the
  // same `procs` and `kids`, unchanged) may say so with the same `generation`: the scan then looks
  // only at the processes that can make or keep a run, instead of the whole table.
  // With `byName` (the same table grouped by name) only the processes whose names a rule can take
  // are looked at, so the rest of the table costs nothing.
  using ByName = QHash<QString, std::vector<PInfo>>;
  QList<Job> scan(const std::vector<PInfo>& procs, const Kids& kids, const Cpu& cpu, const QDateTime& now,
                  std::optional<quint64> generation = std::nullopt, const ByName* byName = nullptr);

  // Told of every new "git push" with the folder it runs in.
  std::function<void(const QString&)> onPush = [](const QString&) {};

  // "Mobile-App" from an argument holding ".../DerivedData/Mobile-App-abcdef/...".
  static std::optional<QString> derivedDataProject(const QStringList& args);
  static const QSet<QString>& compilers();

  const QMap<QString, Running>& running() const { return running_; }
  const TaskHistory& history() const { return history_; }

 private:
  struct Cached {
    QString name;
    QDateTime start;
    std::optional<DevMatch> match;
  };
  // A classification, or not yet known because the arguments are still being read.
  struct Lookup {
    bool known = true;
    std::optional<DevMatch> match;
  };
  enum class Ancestry { free, blocked, unknown };

  struct Scan;
  Lookup match(const PInfo& p);
  bool nameTaken(const QString& name);
  Ancestry ancestry(const Scan& s, const PInfo& p);
  void xcode(Scan& s, const PInfo& p);
  void toolRun(Scan& s, const PInfo& p, const DevMatch& m);
  void busyApps(Scan& s);
  double treeCPU(const Scan& s, qint32 pid) const;

  Sources sources_;
  // Kept from the last scan of a table told by its generation. A table in pid order is searched;
  // any other gets a pid map.
  std::optional<quint64> generation_;
  bool sorted_ = false;
  QHash<qint32, const PInfo*> byPid_;
  QHash<QString, bool> nameTaken_;  // whether a name can make a run, by name
  std::vector<size_t> watched_;     // positions of processes the last scan could not pass over
  QHash<qint32, Cached> argvCache_;
  QMap<QString, Running> running_;
  TaskHistory history_;
  QSet<qint32> seenGit_;
};
