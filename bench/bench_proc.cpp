// Cost of reading the process table (a 2,000-process tree written to a temporary folder, and this
// machine's own) and of the tick's process pass over that tree.
#include "l10n/L10n.h"
#include "model/WatchItem.h"
#include "store/ProcessPass.h"
#include "watchers/ProcessTable.h"
#include "BenchSupport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kProcesses = 2000;

// A plausible desktop: shells, editors and build trees, some names longer than the kernel keeps.
QTemporaryDir* fakeProc() {
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir;
    FakeProcTree tree;
    tree.processes = kProcesses;
    tree.names = {"bash", "node", "make", "cc1plus", "python3", "cargo", "rustc", "language-server-daemon", "chrome",
                  "gitlab-runner"};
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

void BM_ProcScanLive(benchmark::State& state) {
  size_t n = 0;
  for (auto _ : state) {
    auto all = Proc::all("/proc");
    n = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["processes"] = double(n);
}
BENCHMARK(BM_ProcScanLive)->Unit(benchmark::kMillisecond);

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
}  // namespace

BENCHMARK_MAIN();
