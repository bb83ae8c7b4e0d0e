/*
 * Carries what was worked out from one process table to the next and turns it into CPU figures,
 * rows and CI details. begin() settles the table, then open() sets the sampling clock and calls
 * build() when the groupings need work. The queries fill the next* and want* collections; end()
 * moves the former into last* and hands the latter to the background reader. Cache lookups are
 * checked through aliveOf() against the table as read, while procs_, kids_ and byName_ hold a copy
 * with completed names.
 */
#include "store/ProcessPass.h"

#include "l10n/L10n.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {
constexpr quint64 kSampleGapNs = 500'000'000;  // a new CPU sample at most every 0.5 s
constexpr qint64 kBusyGraceMs = 6000;          // a row stays working this long after its last busy tick

// Works on UTF-8 bytes because completeCutNames() compares lengths and prefixes in bytes. Trailing
// slashes go first, so "/usr/bin/" gives "bin"; a lone "/" gives an empty name.
QByteArray baseName(const QString& path) {
  QByteArray b = path.toUtf8();
  while (b.size() > 1 && b.endsWith('/')) b.chop(1);
  qsizetype slash = b.lastIndexOf('/');
  return slash < 0 ? b : b.mid(slash + 1);
}
// Strict: two equal pids in a row fail, while an empty table passes. The binary searches and the
// merge in changeBetween() depend on this order.
bool ascendingPids(const std::vector<PInfo>& t) {
  return std::adjacent_find(t.begin(), t.end(),
                            [](const PInfo& a, const PInfo& b) { return a.pid >= b.pid; }) == t.end();
}
bool sameProcess(const PInfo& a, const PInfo& b) {
  return a == b && a.nameCut == b.nameCut;
}
// The first entry whose pid is not below the given one, or end(). The caller has to check for an
// exact hit, and the list must ascend by pid.
std::vector<PInfo>::iterator atPid(std::vector<PInfo>& list, qint32 pid) {
  return std::lower_bound(list.begin(), list.end(), pid, [](const PInfo& p, qint32 v) { return p.pid < v; });
}
void dropPid(std::vector<PInfo>& list, qint32 pid) {
  auto it = atPid(list, pid);
  if (it != list.end() && it->pid == pid) list.erase(it);
}
// Does not look for an entry with the same pid, so a changed process must be dropped before its
// new entry goes in.
void putInto(std::vector<PInfo>& list, const PInfo& p) {
  list.insert(atPid(list, p.pid), p);
}
// Drops a process from a grouping, and the group once it is empty (as a grouping made anew has it).
template <class Key>
void dropFrom(QHash<Key, std::vector<PInfo>>& groups, const Key& key, qint32 pid) {
  auto it = groups.find(key);
  if (it == groups.end()) return;
  dropPid(*it, pid);
  if (it->empty()) groups.erase(it);
}
}  // namespace

ProcessPass::ProcessPass(QObject* parent) : ProcessPass(Proc::root(), parent) {}
ProcessPass::~ProcessPass() = default;

ProcessPass::ProcessPass(const QString& procRoot, QObject* parent)
    : QObject(parent), root_(procRoot), scanner_(procRoot) {
  // The lambdas capture a copy of the path, not the object, since startReads() hands two of them
  // to a background job.
  const QString root = root_;
  readers_.cpuTime = [root](qint32 pid) { return Proc::cpuTime(pid, root); };
  readers_.args = [root](qint32 pid) { return Proc::procArgs(pid, root); };
  readers_.ciEnv = [root](qint32 pid) { return Proc::ciEnv(pid, root); };
  readers_.cwd = [root](qint32 pid) { return Proc::cwd(pid, root); };
}

// Replaces only the readers that are set; an empty function leaves the current one in place.
void ProcessPass::setReaders(Readers readers) {
  if (readers.cpuTime) readers_.cpuTime = std::move(readers.cpuTime);
  if (readers.args) readers_.args = std::move(readers.args);
  if (readers.ciEnv) readers_.ciEnv = std::move(readers.ciEnv);
  if (readers.cwd) readers_.cwd = std::move(readers.cwd);
}

void ProcessPass::begin(const QDateTime& now) {
  const double up = Clock::instance().uptime();
  const std::vector<PInfo>& table = scanner_.read();
  // The generation number says something only if the last pass used the scanner's table too. After
  // a pass over a handed-in table, rawp_ points at raw_ and has to be set again.
  const bool same = built_ && rawFromScanner_ && rawGeneration_ == scanner_.generation();
  if (!same) {
    // The scanner's own table, kept by it until the next read: no copy of thousands of processes.
    raw_ = {};
    rawp_ = &table;
    rawFromScanner_ = true;
    rawGeneration_ = scanner_.generation();
  }
  // Seconds become nanoseconds. A reading of zero or below is passed as 0, which open() takes as
  // no time passed.
  open(up > 0 ? quint64(up * 1e9) : 0, now, !same);
}

namespace {
bool sameTable(const std::vector<PInfo>& a, const std::vector<PInfo>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const PInfo& x, const PInfo& y) { return x == y && x.nameCut == y.nameCut; });
}
}  // namespace

void ProcessPass::begin(std::vector<PInfo> procs, quint64 uptimeNs, const QDateTime& now) {
  // Compared entry by entry before procs is moved from; an equal table keeps the groupings and
  // everything derived from them.
  const bool same = built_ && !rawFromScanner_ && sameTable(procs, raw_);
  if (!same) {
    raw_ = std::move(procs);
    rawp_ = &raw_;
    rawFromScanner_ = false;
  }
  open(uptimeNs, now, !same);
}

void ProcessPass::open(quint64 uptimeNs, const QDateTime& now, bool tableChanged) {
  // Sampling clock. The uptime never runs backwards; a clock that did is treated as no time passed.
  const quint64 diff = uptimeNs > lastTick_ ? uptimeNs - lastTick_ : 0;
  // Without a usable gap there is no sample, and cpu() repeats the last percentages; interval_
  // still gets a non-zero value.
  if (diff < 2) {
    interval_ = 1.0;
    sample_ = false;
  } else {
    interval_ = double(diff);
    sample_ = diff >= kSampleGapNs;
    // Moves only with a sample, so short gaps add up. Passes 0.3 s and 0.6 s after the last sample
    // give first none, then one measured over the whole 0.6 s.
    if (sample_) lastTick_ = uptimeNs;
  }
  now_ = now;
  nextCPU_.clear();
  nextPct_.clear();
  nextBusy_.clear();
  wantArgs_.clear();
  wantEnv_.clear();
  // The same table gives the same groupings, unless a cut name can now be completed.
  bool rebuild = tableChanged || !built_ || !carryOver_;
  if (!rebuild && !uncachedCut_.empty()) {
    // Arguments that arrived since the last pass can complete a name although the table itself is
    // unchanged, and a new name means another group in byName_.
    rebuild = synchronous_ || std::any_of(uncachedCut_.begin(), uncachedCut_.end(),
                                          [this](qint32 pid) { return cachedArgs(pid) != nullptr; });
  }
  if (rebuild) {
    build();
  } else {
    // The wants were cleared above and completeCutNames() does not run without a rebuild, so the
    // outstanding reads are requested again here; otherwise these names would stay cut while the
    // table stays the same.
    for (qint32 pid : uncachedCut_) wantArgs_.insert(pid, aliveValue(pid));
  }
  open_ = true;
}

void ProcessPass::build() {
  // Must live until the memos are carried over: change.gone points into it, just as change.came
  // points into procs_.
  std::vector<PInfo> before = std::move(procs_);
  const std::vector<PInfo>& raw = *rawp_;
  procs_ = raw;
  uncachedCut_.clear();
  shown_.clear();
  // A table in pid order is searched for a process; any other gets a map (first entry wins).
  rawSorted_ = ascendingPids(raw);
  alive_.clear();
  if (!rawSorted_) {
    alive_.reserve(qsizetype(raw.size()));
    for (const PInfo& p : raw) {
      if (!alive_.contains(p.pid)) alive_.insert(p.pid, Alive{p.name, p.start.toMSecsSinceEpoch()});
    }
  }
  // Needs rawSorted_ and alive_ from above, because cachedArgs() looks the pid up in the table as
  // read. It runs before the comparison so that a newly completed name counts as a changed process
  // and moves to its new group.
  completeCutNames();
  // Tables in strict pid order (what the scanner reads) are carried over by what changed in them;
  // any other table (handed in by tests) is grouped anew.
  if (carryOver_ && built_ && ascendingPids(before) && ascendingPids(procs_)) {
    const TableChange change = changeBetween(before, procs_);
    // Removal goes first: a changed process is in both lists under one pid, and dropping it last
    // would take out the new entry.
    for (const PInfo* p : change.gone) {
      dropFrom(kids_, p->ppid, p->pid);
      dropFrom(byName_, p->name, p->pid);
    }
    for (const PInfo* p : change.came) {
      putInto(kids_[p->ppid], *p);
      putInto(byName_[p->name], *p);
    }
    carryMemos(change);
  } else {
    kids_.clear();
    byName_.clear();
    for (const PInfo& p : procs_) {
      kids_[p.ppid].push_back(p);
      byName_[p.name].push_back(p);
    }
    rootsMemo_.clear();
  }
  built_ = true;
  cachesDirty_ = true;
  ++generation_;
}

// Replaces a cut name by the base name of one of the first two arguments, if that is longer and
// starts with the cut name. "gitlab-runner-h" with the argument "/usr/bin/gitlab-runner-helper"
// becomes "gitlab-runner-helper". The second argument covers scripts, where the first names the
// interpreter. Names whose arguments are not cached are queued and remembered in uncachedCut_.
void ProcessPass::completeCutNames() {
  for (PInfo& p : procs_) {
    if (!p.nameCut) continue;
    const ArgvEntry* entry = cachedArgs(p.pid);
    QStringList args;
    if (entry) {
      args = entry->argv;
    } else if (synchronous_) {
      args = argv(p.pid);
    } else {
      wantArgs_.insert(p.pid, aliveValue(p.pid));
      uncachedCut_.push_back(p.pid);
      continue;
    }
    const QByteArray comm = p.name.toUtf8();
    for (int i = 0; i < std::min<qsizetype>(2, args.size()); ++i) {
      const QByteArray candidate = baseName(args[i]);
      if (candidate.size() > comm.size() && candidate.startsWith(comm)) {
        p.name = QString::fromUtf8(candidate);
        // aliveOf() answers with the first entry of a pid. If a table lists a pid twice, the start
        // time keeps a later entry's name from being shown for the first.
        if (auto a = aliveOf(p.pid); a && a->start == p.start.toMSecsSinceEpoch())
          shown_.insert(p.pid, p.name);
        break;
      }
    }
  }
}

void ProcessPass::end() {
  if (!open_) return;
  open_ = false;
  // Holds only the pids asked about in this pass. A process left out of one pass loses its base,
  // and a sample right after that gives 0.
  lastCPU_ = std::move(nextCPU_);
  // Between samples nextPct_ stays empty; moving it then would wipe the percentages that cpu()
  // repeats until the next sample.
  if (sample_) lastPct_ = std::move(nextPct_);
  lastBusy_ = std::move(nextBusy_);
  nextCPU_.clear();
  nextPct_.clear();
  nextBusy_.clear();
  if (cachesDirty_) pruneCaches();
  startReads();
}

// Caches keep only processes still in the table, and only the process they were read for.
void ProcessPass::pruneCaches() {
  cachesDirty_ = false;
  // A process that ran exec keeps its pid and start, so its entry survives here; cachedArgs()
  // rejects it by name until a new read overwrites it.
  for (auto it = argvCache_.begin(); it != argvCache_.end();) {
    auto a = aliveOf(it.key());
    if (!a || a->start != it->start) {
      it = argvCache_.erase(it);
      ++argvGeneration_;
    } else {
      ++it;
    }
  }
  for (auto it = envCache_.begin(); it != envCache_.end();) {
    auto a = aliveOf(it.key());
    if (!a || a->start != it->start) {
      it = envCache_.erase(it);
    } else {
      ++it;
    }
  }
}

void ProcessPass::startReads() {
  if (wantArgs_.isEmpty() && wantEnv_.isEmpty()) return;
  if (reader_.busy()) return;  // the misses come back next tick
  auto wantArgs = std::move(wantArgs_);
  auto wantEnv = std::move(wantEnv_);
  wantArgs_.clear();
  wantEnv_.clear();
  // The job works on copies of the readers and the wanted pids and touches no member, so the pass
  // can go on while it runs.
  auto args = readers_.args;
  auto env = readers_.ciEnv;
  reader_.start(
      this,
      [wantArgs, wantEnv, args, env]() {
        ReadResults r;
        for (auto it = wantArgs.cbegin(); it != wantArgs.cend(); ++it) {
          Proc::Args a = args(it.key());
          // Stamped with the name and start seen when the read was queued. If the pid went to a
          // process with another start before the read, the next table shows that start and
          // cachedArgs() rejects the entry.
          r.args.insert(it.key(), ArgvEntry{it->name, it->start, a.strings.mid(0, a.argc)});
        }
        for (auto it = wantEnv.cbegin(); it != wantEnv.cend(); ++it)
          r.envs.insert(it.key(), EnvEntry{it->start, env(it.key())});
        return r;
      },
      [this](ReadResults r) {
        // Goes through cacheArgs() to raise argvGeneration_, which is what makes the memos match
        // their waiting processes again.
        for (auto it = r.args.begin(); it != r.args.end(); ++it) cacheArgs(it.key(), std::move(*it));
        for (auto it = r.envs.begin(); it != r.envs.end(); ++it) envCache_.insert(it.key(), std::move(*it));
        cachesDirty_ = true;  // the processes read may have left meanwhile
        Q_EMIT readsFinished();
      });
}

// Looks a pid up in the table as read, by binary search or in alive_ when the table is unsorted.
// The name is a pointer into that storage, so the result must not be kept beyond the next begin().
std::optional<ProcessPass::AliveRef> ProcessPass::aliveOf(qint32 pid) const {
  if (!rawSorted_) {
    auto a = alive_.constFind(pid);
    if (a == alive_.cend()) return std::nullopt;
    return AliveRef{&a->name, a->start};
  }
  auto it =
      std::lower_bound(rawp_->begin(), rawp_->end(), pid, [](const PInfo& p, qint32 v) { return p.pid < v; });
  if (it == rawp_->end() || it->pid != pid) return std::nullopt;
  return AliveRef{&it->name, it->start.toMSecsSinceEpoch()};
}

ProcessPass::Alive ProcessPass::aliveValue(qint32 pid) const {
  auto a = aliveOf(pid);
  return a ? Alive{*a->name, a->start} : Alive{};
}

std::optional<QString> ProcessPass::nameOf(qint32 pid) const {
  auto it = aliveOf(pid);
  if (!it) return std::nullopt;
  auto shown = shown_.constFind(pid);
  return shown != shown_.cend() ? *shown : *it->name;
}

std::optional<QString> ProcessPass::folderOf(qint32 pid) const {
  auto dir = readers_.cwd(pid);
  if (!dir) return std::nullopt;
  return Proc::lastComponent(*dir);
}

QSet<qint32> ProcessPass::pidsNamed(const QString& name) const {
  QSet<qint32> out;
  for (const PInfo& p : byName_.value(name)) out.insert(p.pid);
  return out;
}

double ProcessPass::cpu(qint32 pid) {
  // Asked twice in one pass (an item's tree and the build scanner), a process answers the same.
  if (sample_) {
    if (auto it = nextPct_.constFind(pid); it != nextPct_.cend()) return *it;
  } else if (nextCPU_.contains(pid)) {
    // nextPct_ is not filled between samples, so an entry in nextCPU_ is the sign that this pass
    // has already read the process.
    return lastPct_.value(pid, 0.0);
  }
  const std::optional<double> time = readers_.cpuTime(pid);
  if (!time) return 0;
  const double ns = *time * Proc::timebase();
  if (sample_) {
    nextCPU_.insert(pid, ns);
    auto base = lastCPU_.constFind(pid);
    // CPU time gained over the time between samples: 250 ms gained in 1 s is 25 %, and two busy
    // cores give 200 %. Without a base the answer is 0, and a counter that went back counts as no
    // gain.
    const double pct = base == lastCPU_.cend() ? 0.0 : std::max(ns - *base, 0.0) / interval_ * 100.0;
    nextPct_.insert(pid, pct);
    return pct;
  }
  // Keeps the old base, not the present reading, because interval_ runs from the last sample; a
  // newer base would lose the CPU time used in between. A process without a base starts from this
  // reading.
  nextCPU_.insert(pid, lastCPU_.value(pid, ns));
  return lastPct_.value(pid, 0.0);
}

// Walks depth first with its own stack. The process itself counts in the total but is never the
// top one; among equally busy descendants the first one visited stays.
ProcessPass::Tree ProcessPass::tree(qint32 pid) {
  Tree t;
  t.total = cpu(pid);
  QSet<qint32> seen{pid};
  std::vector<qint32> work{pid};
  while (!work.empty()) {
    const qint32 p = work.back();
    work.pop_back();
    auto kids = kids_.constFind(p);
    if (kids == kids_.cend()) continue;
    for (const PInfo& child : *kids) {
      if (seen.contains(child.pid)) continue;  // a cycle or a self-parented entry
      seen.insert(child.pid);
      const double f = cpu(child.pid);
      if (f > t.topCPU) {
        t.top = child.name;
        t.topCPU = f;
      }
      work.push_back(child.pid);
      t.total += f;
    }
  }
  return t;
}

Job ProcessPass::job(qint32 pid, const QString& title, double threshold, const QString& idle,
                     const std::optional<QString>& busy) {
  const QString key = QString::number(pid);
  const Tree t = tree(pid);
  // Strictly above the threshold. A row last busy at 10 s still works at 15.9 s and stops at 16 s,
  // because the grace carries the old moment along.
  if (t.total > threshold) {
    nextBusy_.insert(key, now_);
  } else if (auto last = lastBusy_.constFind(key);
             last != lastBusy_.cend() && last->msecsTo(now_) < kBusyGraceMs) {
    nextBusy_.insert(key, *last);  // the old moment, so the grace does not renew itself
  }
  Job j;
  j.id = key;
  j.title = title;
  j.working = nextBusy_.contains(key);
  const QString cpuText = QString::number(std::lround(t.total)) + QStringLiteral("% CPU");
  const QString sep = QStringLiteral(" · ");
  // The text follows the working flag, so a row within its grace shows the present total, which
  // may be 0% CPU. A given busy text goes before the busiest descendant.
  if (!j.working) {
    j.detail = idle;
  } else if (busy) {
    j.detail = *busy + sep + cpuText;
  } else if (t.top) {
    j.detail = QStringLiteral("▶ ") + *t.top + sep + cpuText;
  } else {
    j.detail = L(QStringLiteral("Đang làm việc · {0}"), cpuText);
  }
  return j;
}

// The pointer leads into argvCache_ and is valid only until that cache changes, so callers copy
// what they need before the next read is stored.
const ProcessPass::ArgvEntry* ProcessPass::cachedArgs(qint32 pid) const {
  auto c = argvCache_.constFind(pid);
  if (c == argvCache_.cend()) return nullptr;
  auto a = aliveOf(pid);
  if (!a || c->start != a->start || c->name != *a->name) return nullptr;
  return &*c;
}

const ProcessPass::EnvEntry* ProcessPass::cachedEnv(qint32 pid) const {
  auto c = envCache_.constFind(pid);
  if (c == envCache_.cend()) return nullptr;
  auto a = aliveOf(pid);
  if (!a || c->start != a->start) return nullptr;
  return &*c;
}

QStringList ProcessPass::readArgv(qint32 pid) const {
  Proc::Args a = readers_.args(pid);
  // Keeps the first argc strings. mid() takes a length of -1 as the whole list, so a negative
  // count is raised to zero.
  return a.strings.mid(0, std::max(a.argc, 0));
}

QStringList ProcessPass::argv(qint32 pid) {
  if (const ArgvEntry* e = cachedArgs(pid)) return e->argv;
  auto a = aliveOf(pid);
  if (!a) return {};  // not in this table: nothing of ours to read
  if (!synchronous_) {
    wantArgs_.insert(pid, Alive{*a->name, a->start});
    return {};
  }
  QStringList v = readArgv(pid);
  cacheArgs(pid, ArgvEntry{*a->name, a->start, v});
  return v;
}

// Ignores the synchronous setting but shares the cache, so later argv() calls in the pass find the
// result.
QStringList ProcessPass::argvNow(qint32 pid) {
  if (const ArgvEntry* e = cachedArgs(pid)) return e->argv;
  auto a = aliveOf(pid);
  if (!a) return {};
  QStringList v = readArgv(pid);
  cacheArgs(pid, ArgvEntry{*a->name, a->start, v});
  return v;
}

void ProcessPass::cacheArgs(qint32 pid, ArgvEntry entry) {
  argvCache_.insert(pid, std::move(entry));
  ++argvGeneration_;
}

std::optional<QStringList> ProcessPass::knownArgv(qint32 pid) {
  QStringList v = argv(pid);  // reads at once, or queues the read for the thread pool
  // argv() returns an empty list both for no arguments and for a queued read; only the cache entry
  // tells them apart. A pid outside the table gives nothing as well.
  if (cachedArgs(pid)) return v;
  return std::nullopt;
}

// With background reads, a process whose environment is still missing is queued and passed over,
// and its children are searched in the same pass. The answer can therefore be empty, or come from
// a deeper process, until the reads are in.
QHash<QString, QString> ProcessPass::ciEnv(qint32 under) {
  static const QString project = QStringLiteral("CI_PROJECT_PATH");
  QSet<qint32> seen{under};
  std::deque<qint32> queue{under};
  while (!queue.empty()) {
    const qint32 p = queue.front();
    queue.pop_front();
    QHash<QString, QString> env;
    if (const EnvEntry* e = cachedEnv(p)) {
      env = e->env;
    } else if (auto a = aliveOf(p)) {
      if (synchronous_) {
        env = readers_.ciEnv(p);
        // Empty results are stored too, so a process without CI variables is not read again on
        // every pass.
        envCache_.insert(p, EnvEntry{a->start, env});
      } else {
        wantEnv_.insert(p, Alive{*a->name, a->start});
      }
    }
    if (env.contains(project)) return env;
    for (const PInfo& child : kids_.value(p)) {
      if (seen.contains(child.pid)) continue;
      seen.insert(child.pid);
      queue.push_back(child.pid);
    }
  }
  return {};
}

// Asks the folder reader for each process visited and caches nothing; the walk ends at the first
// folder that yields a project.
std::optional<QString> ProcessPass::buildsProject(qint32 under) {
  QSet<qint32> seen{under};
  std::deque<qint32> queue{under};
  while (!queue.empty()) {
    const qint32 p = queue.front();
    queue.pop_front();
    if (auto dir = readers_.cwd(p)) {
      if (auto project = Proc::buildsProject(*dir)) return project;
    }
    for (const PInfo& child : kids_.value(p)) {
      if (seen.contains(child.pid)) continue;
      seen.insert(child.pid);
      queue.push_back(child.pid);
    }
  }
  return std::nullopt;
}

QList<Job> ProcessPass::processItemRows(const WatchItem& item, const std::optional<QString>& modelTitle,
                                        const std::optional<QString>& modelLine,
                                        const std::optional<QString>& modelBusy) {
  const std::vector<PInfo> roots = itemRoots(item);
  const QString waiting = L(QStringLiteral("Đang chờ"));
  QList<Job> rows;
  for (const PInfo& root : roots) {
    // Here the rows belong to the children: a root gets no row of its own, the model texts are not
    // used, and a root without children adds nothing.
    if (item.childTasks) {
      for (const PInfo& child : kids_.value(root.pid)) {
        rows << job(child.pid, folderOf(child.pid).value_or(child.name), item.cpuThreshold(), waiting,
                    std::nullopt);
      }
      continue;
    }
    QString title;
    if (modelTitle) {
      title = *modelTitle;
    } else if (auto folder = folderOf(root.pid)) {
      title = *folder;
    } else {
      title = item.name;
    }
    rows << job(root.pid, title, item.threshold.value_or(1.5), modelLine.value_or(waiting), modelBusy);
  }
  return rows;
}

// Memos follow the table by what changed in it: processes gone leave them, new ones are matched.
// A table not in strict pid order (only ever handed in by tests) starts them again.
ProcessPass::TableChange ProcessPass::changeBetween(const std::vector<PInfo>& before,
                                                    const std::vector<PInfo>& after) {
  // Walks both tables side by side. Pids 10, 20, 30 before and 10, 30, 40 after give 20 as gone
  // and 40 as come; a pid whose entry differs lands in both lists.
  TableChange change;
  size_t i = 0, j = 0;
  while (i < before.size() || j < after.size()) {
    if (j == after.size() || (i < before.size() && before[i].pid < after[j].pid)) {
      change.gone.push_back(&before[i++]);
    } else if (i == before.size() || after[j].pid < before[i].pid) {
      change.came.push_back(&after[j++]);
    } else {
      if (!sameProcess(before[i], after[j])) {
        change.gone.push_back(&before[i]);
        change.came.push_back(&after[j]);
      }
      ++i;
      ++j;
    }
  }
  return change;
}

void ProcessPass::carryMemos(const TableChange& change) {
  // used is set by itemRoots() and cleared below, so a memo not asked for since the last
  // carry-over is dropped here.
  rootsMemo_.removeIf([](const auto& it) { return !it.value().used; });
  const auto& gone = change.gone;
  const auto& came = change.came;
  for (RootsMemo& memo : rootsMemo_) {
    memo.used = false;
    const QString& name = memo.item.process;
    for (const PInfo* p : gone) {
      if (!name.isEmpty() && p->name != name) continue;
      const size_t kept = memo.kept.size();
      dropPid(memo.kept, p->pid);
      dropPid(memo.unknown, p->pid);
      memo.rootsStale = memo.rootsStale || memo.kept.size() != kept;
    }
    if (memo.argvGeneration != argvGeneration_) {
      // Moved out first because sortIn() may put a process back into memo.unknown, which must not
      // change while it is walked.
      std::vector<PInfo> waiting = std::move(memo.unknown);
      memo.unknown.clear();
      for (const PInfo& p : waiting) sortIn(memo, p);
    }
    for (const PInfo* p : came)
      if (name.isEmpty() || p->name == name) sortIn(memo, *p);
    // Taken last: with synchronous reads, sortIn() itself fills the cache and raises the number.
    memo.argvGeneration = argvGeneration_;
  }
}

void ProcessPass::sortIn(RootsMemo& memo, const PInfo& p) {
  bool unknown = false;
  auto tracked = [this, &unknown](qint32 pid) {
    QStringList v = argv(pid);
    // Notes that the match asked for arguments not yet cached. A failed match is then only
    // provisional, so the process waits in unknown instead of being ruled out.
    unknown = unknown || !cachedArgs(pid);
    return v;
  };
  if (memo.item.matches(p, tracked)) {
    putInto(memo.kept, p);
    memo.rootsStale = true;
  } else if (unknown) {
    putInto(memo.unknown, p);
  }
}

// An item matched on its arguments looks at every process: what it matched is kept with the table,
// and a pass looks again only at processes whose arguments came in since.
std::vector<PInfo> ProcessPass::itemRoots(const WatchItem& item) {
  static const std::vector<PInfo> none;
  const std::vector<PInfo>* candidates = &procs_;
  if (!item.process.isEmpty()) {
    auto it = byName_.constFind(item.process);
    candidates = it == byName_.cend() ? &none : &*it;
  }
  const std::vector<PInfo>& c = *candidates;
  auto argvOf = [this](qint32 pid) { return argv(pid); };
  // Other kinds of item, and passes with carry-over off, are worked out directly and leave no
  // memo.
  if (item.kind != WatchItem::Kind::process || !carryOver_) return item.roots(c, argvOf);

  const QString key = item.process + QLatin1Char('\n') + item.args.value_or(QString());
  auto memo = rootsMemo_.find(key);
  if (memo == rootsMemo_.end()) {
    RootsMemo m;
    m.item = item;
    bool unknown = false;
    auto tracked = [this, &unknown](qint32 pid) {
      QStringList v = argv(pid);
      unknown = unknown || !cachedArgs(pid);
      return v;
    };
    for (const PInfo& p : c) {
      // Reset for each process, or one pending read would mark all later mismatches as unknown.
      unknown = false;
      if (item.matches(p, tracked))
        m.kept.push_back(p);
      else if (unknown)
        m.unknown.push_back(p);
    }
    m.argvGeneration = argvGeneration_;
    m.rootsStale = true;
    memo = rootsMemo_.insert(key, std::move(m));
  } else if (memo->argvGeneration != argvGeneration_) {
    // Arguments came in: the processes that waited for theirs are matched again.
    if (!ascendingPids(c)) {
      // sortIn() inserts by pid and needs ascending entries. With the memo erased, the second call
      // takes the branch that builds it anew, so it recurses once.
      rootsMemo_.erase(memo);
      return itemRoots(item);
    }
    std::vector<PInfo> waiting = std::move(memo->unknown);
    memo->unknown.clear();
    for (const PInfo& p : waiting) sortIn(*memo, p);
    memo->argvGeneration = argvGeneration_;
  } else {
    // open() clears the wants on every pass, so a read that was skipped while the reader was busy
    // would otherwise not be requested again.
    for (const PInfo& p : memo->unknown) argv(p.pid);  // asks for the reads again
  }
  memo->used = true;
  if (memo->rootsStale) {
    // Run over the matched processes only, and only after that list changed; other calls return
    // the stored roots.
    memo->roots = item.roots(memo->kept, argvOf);
    memo->rootsStale = false;
  }
  return memo->roots;
}

QList<ProcessPass::Runner> ProcessPass::gitlabRunners() const {
  static const QString runner = QStringLiteral("gitlab-runner");
  QList<Runner> out;
  for (const PInfo& p : byName_.value(runner)) {
    // A parent missing from the table has no name, so its runner is kept.
    if (nameOf(p.ppid) == runner) continue;
    Runner r{p, kids_.value(p.pid)};
    std::stable_sort(r.children.begin(), r.children.end(),
                     [](const PInfo& a, const PInfo& b) { return a.pid < b.pid; });
    out << r;
  }
  return out;
}

// Joining a list puts the arrow in only between two parts: stage "test" and job "unit" give "test
// › unit · ", without a stage "unit · ".
QString ProcessPass::ciLabel(const QString& jobName, const QHash<QString, QString>& env) {
  QStringList parts;
  if (auto stage = env.constFind(QStringLiteral("CI_JOB_STAGE")); stage != env.cend()) parts << *stage;
  parts << jobName;
  return parts.join(QStringLiteral(" › ")) + QStringLiteral(" · ");
}

// Maps fan to failure count: counts of 2 for fan 0 and 3 for fan 1 give only fan 1.
QSet<int> ProcessPass::unavailableFans(const QHash<int, int>& failures) {
  QSet<int> out;
  for (auto it = failures.cbegin(); it != failures.cend(); ++it)
    if (*it >= 3) out.insert(it.key());
  return out;
}
