// Cost of reading the process table (a 2,000-process tree written to a temporary folder; the live
// table is measured by bench_tick) and of the tick's process pass over that tree.
#include "BenchSupport.h"
#include "l10n/L10n.h"
#include "model/WatchItem.h"
#include "platform/ProcessTable.h"
#include "store/ProcessPass.h"
#include "watchers/DevScanner.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

namespace {
constexpr int kProcesses = 2000;

// A plausible desktop: shells, editors and build trees, some names longer than the kernel keeps.
QTemporaryDir* fakeProc() {
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir;
    FakeProcTree tree;
    tree.processes = kProcesses;
    tree.names = {"bash",    "node",         "make",  "cc1plus",
                  "python3", "cargo",        "rustc", "language-server-daemon",
                  "chrome",  "gitlab-runner"};
    tree.args = QByteArray("--flag\0value\0", 13);
    tree.environ = QByteArray("HOME=/home/u\0PATH=/usr/bin\0", 27);
    writeFakeProc(d->path(), tree);
    return d;
  }();
  return dir;
}

void BM_ProcScanFixture(benchmark::State& state) {
  const QString root = fakeProc()->path();
  size_t n = 0;
  for (auto _ : state) {
    auto all = Proc::all(root);
    n = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["processes"] = double(n);
}
BENCHMARK(BM_ProcScanFixture)->Unit(benchmark::kMillisecond);

// The tick's read of the same tree once it has read it before: the folder listing, and the stat
// files of the slow round's share only.
void BM_ProcScanFixtureIncremental(benchmark::State& state) {
  ProcScanner scanner(fakeProc()->path());
  scanner.read();
  size_t n = 0;
  for (auto _ : state) n = scanner.read().size();
  state.counters["processes"] = double(n);
}
BENCHMARK(BM_ProcScanFixtureIncremental)->Unit(benchmark::kMillisecond);

// This machine's own table read again, listing the folder each time (arg 0) or following the
// events (arg 1: the last pid and process descriptors), as the application does where it may.
void BM_ProcScanLive(benchmark::State& state) {
  auto events = state.range(0) ? ProcEvents::live("/proc") : nullptr;
  if (state.range(0) && !events) {
    state.SkipWithError("no process descriptors here");
    return;
  }
  ProcScanner scanner("/proc", std::move(events));
  scanner.read();
  size_t n = 0, listed = 0;
  for (auto _ : state) {
    n = scanner.read().size();
    listed += scanner.listed();
  }
  state.counters["processes"] = double(n);
  state.counters["listed"] = benchmark::Counter(double(listed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProcScanLive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One tick's pass: the table, a few watched process items with their rows (each walking its
// subtree for CPU), the busiest-tree walk from the top, and the bookkeeping at the end.
void BM_ProcessPass(benchmark::State& state) {
  L10n::testing = true;
  const QString root = fakeProc()->path();
  ProcessPass pass(root);
  pass.setSynchronousReads(true);
  QList<WatchItem> items;
  for (const char* name : {"node", "make", "cargo", "python3"}) {
    WatchItem w;
    w.name = name;
    w.process = name;
    items.append(std::move(w));
  }
  WatchItem byArgs;  // matched on its arguments: reads (cached) argument vectors
  byArgs.name = "flagged";
  byArgs.args = "--flag";
  byArgs.process = "chrome";
  items.append(std::move(byArgs));
  quint64 uptime = 1'000'000'000;
  size_t rows = 0;
  for (auto _ : state) {
    uptime += 1'000'000'000;
    pass.begin(Proc::all(root), uptime, QDateTime::currentDateTimeUtc());
    rows = 0;
    for (const WatchItem& item : items) rows += size_t(pass.processItemRows(item).size());
    benchmark::DoNotOptimize(pass.tree(1));
    pass.end();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ProcessPass)->Unit(benchmark::kMillisecond);

// The build-run scanner over the 2,000-process tree: arguments already read (as the pass hands
// them over), every process of a tool name classified. Warm: the classifications are cached, as
// in every tick after a process's first; cold: a fresh scanner classifies the whole table.
struct ScanInput {
  std::vector<PInfo> procs;
  DevScanner::Kids kids;
  QHash<qint32, QStringList> args;
  QHash<qint32, QString> cwds;
};

const ScanInput& scanInput() {
  static const ScanInput in = [] {
    ScanInput i;
    const QString root = fakeProc()->path();
    i.procs = Proc::all(root);
    for (const PInfo& p : i.procs) {
      i.kids[p.ppid].push_back(p);
      Proc::Args a = Proc::procArgs(p.pid, root);
      i.args.insert(p.pid, a.strings.mid(0, a.argc));
      if (auto dir = Proc::cwd(p.pid, root)) i.cwds.insert(p.pid, *dir);
    }
    return i;
  }();
  return in;
}

DevScanner::Sources scanSources(const ScanInput& in) {
  DevScanner::Sources s;
  s.args = [&in](const PInfo& p) -> std::optional<QStringList> { return in.args.value(p.pid); };
  s.cwd = [&in](qint32 pid) -> std::optional<QString> { return in.cwds.value(pid); };
  return s;
}

void BM_DevScannerWarm(benchmark::State& state) {
  L10n::testing = true;
  const ScanInput& in = scanInput();
  DevScanner scanner(scanSources(in), nullptr);
  QDateTime now = QDateTime::currentDateTimeUtc();
  size_t jobs = 0;
  for (auto _ : state) {
    now = now.addSecs(1);
    jobs = size_t(scanner
                      .scan(
                          in.procs, in.kids, [](qint32) { return 0.0; }, now)
                      .size());
  }
  state.counters["jobs"] = double(jobs);
}
BENCHMARK(BM_DevScannerWarm)->Unit(benchmark::kMillisecond);

void BM_DevScannerCold(benchmark::State& state) {
  L10n::testing = true;
  const ScanInput& in = scanInput();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (auto _ : state) {
    DevScanner scanner(scanSources(in), nullptr);
    benchmark::DoNotOptimize(scanner.scan(
        in.procs, in.kids, [](qint32) { return 0.0; }, now));
  }
}
BENCHMARK(BM_DevScannerCold)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
