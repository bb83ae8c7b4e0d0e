// The application's cost of 300 pending asks: the ask store reads the Asks folder once a second,
// so the time of one read is the share of one core it spends on them (reported as cpu_percent).
// Each ask's hook is alive (one waiting "--hook" process stands in for all of them).
#include "BenchSupport.h"
#include "agents/AgentAsks.h"
#include "platform/Files.h"
#include "platform/Json.h"

#include <benchmark/benchmark.h>
#include <QDateTime>
#include <QProcess>
#include <chrono>

namespace {
constexpr int kAsks = 300;

void writeAsks(qint32 pid) {
  AgentAsks::ensureDir();
  const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(60);
  for (int i = 0; i < kAsks; ++i) {
    AgentAsk a;
    a.id = newUuidText();
    a.pid = pid;
    a.session = QStringLiteral("repo-%1").arg(i);
    a.tool = QStringLiteral("Bash");
    a.summary = QStringLiteral("npm test -- --filter case-%1").arg(i);
    a.at = at.addMSecs(i);
    a.agent = AgentKind::claude;
    a.pidStart = AgentAsks::processStart(pid);  // as a hook writes it
    writeOwnFile(AgentAsks::askFile(a.id), a.encode());
  }
}

void BM_PendingAsksRead(benchmark::State& state) {
  useBenchHome();
  QProcess hook;
  hook.start(QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QStringLiteral("sleep 600"), QStringLiteral("--hook")});
  hook.waitForStarted();
  writeAsks(qint32(hook.processId()));
  AgentAsks::PendingAsks reader;
  if (reader.read().size() != kAsks) state.SkipWithError("the asks were not all listed");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(reader.read());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // One read a second: the mean read time over one second, in percent of a core.
  if (state.iterations() > 0) state.counters["cpu_percent"] = 100.0 * seconds / double(state.iterations());
  hook.kill();
  hook.waitForFinished();
}
BENCHMARK(BM_PendingAsksRead)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv);
}
