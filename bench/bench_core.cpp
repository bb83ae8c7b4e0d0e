// Cost of one preference assignment (written to disk at once, atomically) and of text lookups.
#include "BenchSupport.h"
#include "l10n/L10n.h"
#include "platform/Prefs.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

namespace {
void useTempHome() {
  static bool seeded = false;
  if (seeded) return;
  seeded = true;
  useBenchHome();
  // A realistic domain: a few dozen keys, one larger data value.
  for (int i = 0; i < 40; ++i) Prefs::standard().set(QString("key%1").arg(i), QString("value %1").arg(i));
  Prefs::standard().set("badges", QByteArray(4000, 'x'));
}

void BM_PrefsAssign(benchmark::State& state) {
  useTempHome();
  double v = 0;
  for (auto _ : state) {
    Prefs::standard().set("hoverDelay", v);
    v += 0.01;
  }
}
BENCHMARK(BM_PrefsAssign)->Unit(benchmark::kMicrosecond);

void BM_LookupTranslated(benchmark::State& state) {
  useTempHome();
  Prefs::standard().set("app.language", QString("en"));
  for (auto _ : state) benchmark::DoNotOptimize(L("Có bản mới {0}", QString("1.2")));
}
BENCHMARK(BM_LookupTranslated);

void BM_LookupFollowingSystem(benchmark::State& state) {
  useTempHome();
  Prefs::standard().set("app.language", QString());
  for (auto _ : state) benchmark::DoNotOptimize(L("Theo máy"));
}
BENCHMARK(BM_LookupFollowingSystem);
}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv);
}
