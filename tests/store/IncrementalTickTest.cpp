// The tick's process side over the benchmarks' 2,000-process tree, tick after tick with processes
// coming, leaving, pids reused and CPU times moving: the pass that carries its table, groupings and
// matches over (reading only what changed) gives exactly what full reads and full rebuilds give.
#include "l10n/L10n.h"
#include "platform/ProcessTable.h"
#include "store/ProcessPass.h"
#include "support/FakeClock.h"
#include "support/FakeProcTree.h"
#include "watchers/DevScanner.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <set>

namespace {
QByteArray statLine(int pid, int ppid, const QByteArray& comm, quint64 utime, quint64 startTicks) {
  return QByteArray::number(pid) + " (" + comm + ") S " + QByteArray::number(ppid) +
         " 1 1 0 -1 4194560 100 0 0 0 " + QByteArray::number(utime) + " 0 0 0 20 0 1 0 " +
         QByteArray::number(startTicks) + " 10000000 500 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
}

// Writes a process's folder beside the table and moves it into place, so that a reused pid gets a
// folder of its own as the kernel gives it.
void putProcess(const QString& root, int pid, int ppid, const QByteArray& comm, quint64 utime,
                quint64 startTicks, const QByteArray& args = {}) {
  const QString fresh = root + "/.fresh";
  QDir(fresh).removeRecursively();
  QDir().mkpath(fresh);
  writeFakeProcFile(fresh + "/stat", statLine(pid, ppid, comm, utime, startTicks));
  writeFakeProcFile(fresh + "/cmdline", "/usr/bin/" + comm + '\0' + args);
  writeFakeProcFile(fresh + "/environ", "CI_JOB_NAME=unit");
  const QString at = root + "/" + QString::number(pid);
  QDir(at).removeRecursively();
  ASSERT_TRUE(QDir().rename(fresh, at));
}

// A stat file rewritten in place: the same process with other CPU times.
void burn(const QString& root, int pid, int ppid, const QByteArray& comm, quint64 utime, quint64 startTicks) {
  writeFakeProcFile(root + "/" + QString::number(pid) + "/stat",
                    statLine(pid, ppid, comm, utime, startTicks));
}

WatchItem item(const QString& process, std::optional<QString> args = std::nullopt, bool childTasks = false) {
  WatchItem w;
  w.name = process.isEmpty() ? QStringLiteral("by arguments") : process;
  w.process = process;
  w.args = std::move(args);
  w.childTasks = childTasks;
  w.threshold = 0.5;
  return w;
}

// Everything one pass tells the rest of the tick, as text, so that a difference reads plainly.
QStringList passOutcome(ProcessPass& pass, DevScanner& dev, std::optional<quint64> generation,
                        const QList<WatchItem>& items, const QDateTime& now) {
  QStringList out;
  for (const PInfo& p : pass.procs())
    out << QStringLiteral("proc %1 %2 %3 %4")
               .arg(p.pid)
               .arg(p.ppid)
               .arg(p.name)
               .arg(p.start.toMSecsSinceEpoch());
  for (auto it = pass.kids().cbegin(); it != pass.kids().cend(); ++it) {
    QStringList kids;
    for (const PInfo& k : *it) kids << QString::number(k.pid);
    out << QStringLiteral("kids %1: %2").arg(it.key()).arg(kids.join(' '));
  }
  for (auto it = pass.byName().cbegin(); it != pass.byName().cend(); ++it) {
    QStringList named;
    for (const PInfo& k : *it) named << QString::number(k.pid);
    out << QStringLiteral("named %1: %2").arg(it.key(), named.join(' '));
  }
  out.sort();  // the groupings are hashes: their order says nothing
  for (const WatchItem& w : items) {
    for (const Job& j : pass.processItemRows(w))
      out << QStringLiteral("row %1 %2 %3 %4 %5").arg(w.name, j.id, j.title, j.detail).arg(j.working);
  }
  for (const PInfo& p : pass.procs()) {
    out << QStringLiteral("argv %1 %2").arg(p.pid).arg(pass.argv(p.pid).join(' '));
    if (p.pid % 50 == 0)
      out << QStringLiteral("env %1 %2").arg(p.pid).arg(pass.ciEnv(p.pid).value("CI_JOB_NAME"));
  }
  for (const ProcessPass::Runner& r : pass.gitlabRunners())
    out << QStringLiteral("runner %1 %2").arg(r.process.pid).arg(r.children.size());
  // The carried pass hands its name groups too, as the application does.
  for (const Job& j : dev.scan(
           pass.procs(), pass.kids(), [&pass](qint32 pid) { return pass.cpu(pid); }, now, generation,
           generation ? &pass.byName() : nullptr))
    out << QStringLiteral("build %1 %2 %3").arg(j.id, j.title, j.detail);
  const ProcessPass::Tree top = pass.tree(1);
  out << QStringLiteral("tree %1 %2").arg(top.total).arg(top.top.value_or("-"));
  return out;
}
}  // namespace

TEST(IncrementalTick, CarriedOverPassEqualsFullReadsTickAfterTick) {
  L10n::testing = true;
  QTemporaryDir dir;
  FakeProcTree tree;
  tree.names = {"bash",          "node",  "make",  "cc1plus",
                "python3",       "cargo", "rustc", "language-server-daemon",
                "gitlab-runner", "sleep"};
  tree.args = QByteArray("gemini-cli\0--flag\0", 18);
  const QString root = writeFakeProc(dir.path(), tree);
  FakeClock clock;

  ProcessPass full(root), carried(root);
  full.setCarryOver(false);
  for (ProcessPass* p : {&full, &carried}) p->setSynchronousReads(true);
  DevScanner fullDev({[&full](const PInfo& p) -> std::optional<QStringList> { return full.argv(p.pid); },
                      {},
                      [&full](qint32 pid) { return full.cwd(pid); },
                      {}},
                     nullptr);
  DevScanner carriedDev(
      {[&carried](const PInfo& p) -> std::optional<QStringList> { return carried.argv(p.pid); },
       {},
       [&carried](qint32 pid) { return carried.cwd(pid); },
       {}},
      nullptr);
  const QList<WatchItem> items = {item("node", QStringLiteral("gemini-cli")),
                                  item("", QStringLiteral("--flag")),
                                  item("make", std::nullopt, true),
                                  item("cargo"),
                                  item("python3"),
                                  item("", QStringLiteral("only-in-new-ones"))};

  // Between ticks: what changes in the table.
  const std::function<void()> changes[] = {
      [] {},
      [&] {  // processes come, one of them matched only by its arguments
        putProcess(root, 2001, 700, "node", 10, 90000, QByteArray("gemini-cli\0", 11));
        putProcess(root, 2002, 2001, "cc1plus", 0, 90001);
        putProcess(root, 2003, 1, "python3", 0, 90002, QByteArray("only-in-new-ones\0", 17));
      },
      [&] {  // CPU moves in watched trees
        burn(root, 2001, 700, "node", 400, 90000);
        burn(root, 2002, 2001, "cc1plus", 900, 90001);
      },
      [&] {  // a parent leaves: its child is handed to pid 1, as the kernel does
        QDir(root + "/2001").removeRecursively();
        burn(root, 2002, 1, "cc1plus", 950, 90001);
      },
      [&] {  // a pid is reused by another process
        putProcess(root, 2002, 1, "cargo", 5, 95000, QByteArray("build\0", 6));
        putProcess(root, 1500, 3, "make", 0, 95001);
      },
      [&] {  // more leave, and CPU moves again
        QDir(root + "/2003").removeRecursively();
        QDir(root + "/1200").removeRecursively();
        burn(root, 2002, 1, "cargo", 300, 95000);
      },
      [] {},
  };
  int tick = 0;
  for (const auto& change : changes) {
    change();
    clock.advance(1.0);
    const quint64 uptimeNs = quint64(clock.uptime() * 1e9);
    full.begin(Proc::all(root), uptimeNs, clock.now());
    carried.begin(clock.now());
    const QStringList expected = passOutcome(full, fullDev, std::nullopt, items, clock.now());
    const QStringList got = passOutcome(carried, carriedDev, carried.generation(), items, clock.now());
    full.end();
    carried.end();
    ASSERT_EQ(got.size(), expected.size()) << "tick " << tick;
    for (qsizetype i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "tick " << tick;
    ++tick;
  }
  L10n::testing = false;
}

TEST(IncrementalTick, ScannerReadsOnlyWhatChanged) {
  QTemporaryDir dir;
  FakeProcTree tree;
  tree.processes = 300;
  tree.names = {"bash", "node"};
  const QString root = writeFakeProc(dir.path(), tree);
  ProcScanner scanner(root);
  const int round = 300 / ProcScanner::kRoundReads + 1;  // the slow round's share of every read

  struct Step {
    const char* what;
    std::function<void()> change;
    int reads;  // stat files read beyond the round's share
    bool changed;
  };
  const Step steps[] = {
      {"first read", [] {}, 300 - round, true},
      {"nothing changed", [] {}, 0, false},
      {"a new process", [&] { putProcess(root, 301, 1, "node", 0, 5000); }, 1, true},
      {"CPU time only", [&] { burn(root, 301, 1, "node", 99, 5000); }, 0, false},
      {"a process leaves", [&] { QDir(root + "/301").removeRecursively(); }, 0, true},
      {"a pid reused", [&] { putProcess(root, 300, 1, "make", 0, 6000); }, 1, true},  // no children
  };
  quint64 generation = scanner.generation();
  for (const Step& s : steps) {
    s.change();
    const std::vector<PInfo> table = scanner.read();
    EXPECT_EQ(table, Proc::all(root)) << s.what;
    EXPECT_LE(scanner.statReads(), s.reads + round) << s.what;
    EXPECT_GE(scanner.statReads(), s.reads) << s.what;
    EXPECT_EQ(scanner.generation() != generation, s.changed) << s.what;
    generation = scanner.generation();
  }
}

// A quiet table smaller than the round is read a process now and then, not one every read, and a
// late rename of an old process is still caught within the round.
TEST(IncrementalTick, TheSlowRoundReadsASmallQuietTableAProcessAtATime) {
  QTemporaryDir dir;
  FakeProcTree tree;
  tree.processes = 3;
  tree.names = {"bash"};
  const QString root = writeFakeProc(dir.path(), tree);
  putProcess(root, 2, 1, "bash", 0, 5000);
  ProcScanner scanner(root);
  scanner.read();
  burn(root, 2, 1, "renamed", 0, 5000);  // no new pid, no folder made anew
  int reads = 0, at = 0;
  for (int i = 1; i <= ProcScanner::kRoundReads; ++i) {
    const std::vector<PInfo>& table = scanner.read();
    reads += scanner.statReads();
    if (at == 0 && table == Proc::all(root)) at = i;
  }
  EXPECT_GT(at, 0) << "the rename was not seen within the round";
  EXPECT_LE(reads, 3) << "a quiet small table was read more than once a round";
}

TEST(IncrementalTick, ScannerListsAgainWhenTheKernelCountersMove) {
  QTemporaryDir dir;
  FakeProcTree tree;
  tree.processes = 20;
  tree.names = {"bash"};
  const QString root = writeFakeProc(dir.path(), tree);
  auto counters = [&](const char* line) { writeFakeProcFile(root + "/loadavg", line); };
  counters("0.10 0.20 0.30 1/300 4000\n");
  ProcScanner scanner(root);
  EXPECT_EQ(scanner.read().size(), 20u);
  EXPECT_TRUE(scanner.listed());
  // Counters as they were: no pid was handed out and no thread ended, so the listing holds.
  putProcess(root, 21, 1, "node", 0, 5000);
  EXPECT_EQ(scanner.read().size(), 20u);
  EXPECT_FALSE(scanner.listed());
  counters("0.10 0.20 0.30 2/301 4001\n");  // a pid handed out
  EXPECT_EQ(scanner.read(), Proc::all(root));
  EXPECT_TRUE(scanner.listed());
  QDir(root + "/5").removeRecursively();
  counters("0.10 0.20 0.30 2/300 4001\n");  // a thread ended
  EXPECT_EQ(scanner.read(), Proc::all(root));
  // Listed again after a while whatever the counters say; an unreadable load line lists every time.
  for (int i = 1; i < ProcScanner::kListEvery; ++i) {
    scanner.read();
    EXPECT_FALSE(scanner.listed()) << i;
  }
  scanner.read();
  EXPECT_TRUE(scanner.listed());
  counters("garbage\n");
  scanner.read();
  EXPECT_TRUE(scanner.listed());
  scanner.read();
  EXPECT_TRUE(scanner.listed());
}

namespace {
// Events as a test tells them: the last pid handed out, thread ids, and processes ended. A watch
// of a pid whose folder is missing says it is gone, as the kernel does.
struct FakeEvents : ProcEvents {
  QString root;
  int64_t last = 0, pidMax = 400;
  std::set<int32_t> threads, watched, endedPids;
  bool full = false;                                        // no more processes can be watched
  bool known = true;                                        // the last pid can be read
  std::shared_ptr<int> watches = std::make_shared<int>(0);  // outlives the events
  std::optional<std::pair<int64_t, int64_t>> lastPid() override {
    if (!known) return std::nullopt;
    return std::make_pair(last, pidMax);
  }
  Watch watch(int32_t pid) override {
    ++*watches;
    if (full) return Watch::failed;
    if (threads.count(pid)) return Watch::notProcess;
    if (!QDir(root + "/" + QString::number(pid)).exists()) return Watch::gone;
    watched.insert(pid);
    return Watch::watching;
  }
  void forget(int32_t pid) override { watched.erase(pid); }
  void ended(std::vector<int32_t>& out) override {
    for (int32_t pid : endedPids)
      if (watched.erase(pid)) out.push_back(pid);
    endedPids.clear();
  }
};
}  // namespace

TEST(IncrementalTick, ScannerWithEventsReadsOnlyNewPidsAndEndedProcesses) {
  QTemporaryDir dir;
  FakeProcTree tree;
  tree.processes = 300;
  tree.names = {"bash", "node"};
  const QString root = writeFakeProc(dir.path(), tree);
  auto owned = std::make_unique<FakeEvents>();
  FakeEvents& ev = *owned;
  ev.root = root;
  ev.last = 300;
  ProcScanner scanner(root, std::move(owned));
  const int round = 300 / ProcScanner::kRoundReads + 1;
  // A start time within the last seconds, in the kernel's clock ticks since boot.
  timespec up{};
  ::clock_gettime(CLOCK_BOOTTIME, &up);
  const quint64 nowTicks = quint64(up.tv_sec) * quint64(::sysconf(_SC_CLK_TCK));

  struct Step {
    const char* what;
    std::function<void()> change;
    bool listed;
    int reads;  // stat files read beyond the round's share
  };
  const Step steps[] = {
      {"first read lists and watches every process", [] {}, true, 300 - round},
      {"nothing changed", [] {}, false, 0},
      {"a new process", [&] { putProcess(root, 301, 1, "node", 0, 5000), ev.last = 301; }, false, 1},
      {"a thread's id is not a process",
       [&] {
         QDir().mkpath(root + "/302");  // as the kernel answers for a thread id
         ev.threads.insert(302);
         ev.last = 302;
       },
       false, 0},
      {"a process ends", [&] { QDir(root + "/301").removeRecursively(), ev.endedPids.insert(301); }, false,
       0},
      {"a pid reused after the pids wrapped round",
       [&] {
         ev.endedPids.insert(300);
         putProcess(root, 300, 1, "make", 0, 6000);
         ev.last = 300;  // 303..399, then 1..300
       },
       false, 1},
      {"a young process", [&] { putProcess(root, 301, 1, "sh", 0, nowTicks), ev.last = 301; }, false, 1},
      {"the young process runs another program: its pid, a new name",
       [&] { burn(root, 301, 1, "cc1", 0, nowTicks); }, false, 1},
      {"more pids than are probed one by one",
       [&] {
         ev.pidMax = 100000;
         ev.last = 301 + ProcScanner::kProbeMost + 1;
       },
       true, 2},  // the two pids first seen by their events are read once more, for their inodes
  };
  for (const Step& s : steps) {
    s.change();
    std::vector<PInfo> want = Proc::all(root);
    std::erase_if(want, [&](const PInfo& p) { return ev.threads.count(p.pid) > 0; });
    EXPECT_EQ(scanner.read(), want) << s.what;
    EXPECT_EQ(scanner.listed(), s.listed) << s.what;
    EXPECT_LE(scanner.statReads(), s.reads + round) << s.what;
    EXPECT_GE(scanner.statReads(), s.reads) << s.what;
    // Every process of the table, and only those, is watched.
    std::set<int32_t> inTable;
    for (const PInfo& p : scanner.read()) inTable.insert(p.pid);
    EXPECT_EQ(ev.watched, inTable) << s.what;
  }

  // Listed again after a while whatever the events say (the last step's second read was one).
  for (int i = 2; i < ProcScanner::kEventsListEvery; ++i) {
    scanner.read();
    ASSERT_FALSE(scanner.listed()) << i;
  }
  scanner.read();
  EXPECT_TRUE(scanner.listed());
  // A process that cannot be watched is still read; from then on the folder is listed every time,
  // so what ends without an event still leaves.
  ev.full = true;
  const int unwatched = int(++ev.last);
  putProcess(root, unwatched, 1, "node", 0, 7000);
  EXPECT_EQ(scanner.read(), Proc::all(root));  // the scanner lets go of its events here
  QDir(root + "/" + QString::number(unwatched)).removeRecursively();
  QDir(root + "/7").removeRecursively();
  EXPECT_EQ(scanner.read(), Proc::all(root));
  EXPECT_TRUE(scanner.listed());
}

TEST(IncrementalTick, ScannerWithoutTheLastPidHoldsNoEventsAndListsByTheCounters) {
  QTemporaryDir dir;
  FakeProcTree tree;
  tree.processes = 20;
  tree.names = {"bash"};
  const QString root = writeFakeProc(dir.path(), tree);
  writeFakeProcFile(root + "/loadavg", "0.10 0.20 0.30 1/300 4000\n");
  auto owned = std::make_unique<FakeEvents>();
  owned->root = root;
  owned->known = false;
  const std::shared_ptr<int> watches = owned->watches;
  ProcScanner scanner(root, std::move(owned));
  EXPECT_EQ(scanner.read(), Proc::all(root));
  EXPECT_EQ(scanner.read(), Proc::all(root));
  EXPECT_FALSE(scanner.listed());  // the counters did not move
  EXPECT_EQ(*watches, 0);
}
