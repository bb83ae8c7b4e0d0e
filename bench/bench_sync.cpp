// Phone sync: sealing and opening a 64 KiB snapshot, and building a snapshot of a busy machine.
#include "BenchSupport.h"
#include "settings/AppSettings.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"

#include <benchmark/benchmark.h>

namespace {
// A snapshot whose JSON is about 64 KiB.
SyncSnapshot bigSnapshot() {
  SyncSnapshot s;
  s.mac = QStringLiteral("desk");
  int i = 0;
  // Encodes the whole snapshot again after each added run and stops at the first size of 65,536
  // bytes or more. That is slow, so callers build it before their timed loop.
  while (encodeRecord(s).size() < 64 * 1024) {
    s.runs << SyncRun{
        QString::number(i),
        AgentKind::claude,
        QStringLiteral("Session %1").arg(i),
        QStringLiteral("editing src/module%1.cpp · 0:%2").arg(i).arg(i % 60, 2, 10, QChar(u'0')),
        QDateTime::currentDateTimeUtc(),
        std::nullopt};
    ++i;
  }
  return s;
}

// One random 32-byte key, made on first use and kept for the whole run, so a snapshot is opened
// with the key that sealed it.
const QString& key() {
  static const QString k = SyncSeal::base64url(SyncSeal::random(32));
  return k;
}

void BM_Seal64KSnapshot(benchmark::State& state) {
  const SyncSnapshot s = bigSnapshot();
  for (auto _ : state) benchmark::DoNotOptimize(SyncSeal::seal(s, key()));
  // The rate counts the encoded record before sealing. The open benchmark counts the same size, so
  // the two figures compare directly.
  state.SetBytesProcessed(state.iterations() * encodeRecord(s).size());
}
BENCHMARK(BM_Seal64KSnapshot)->Unit(benchmark::kMicrosecond);

void BM_Open64KSnapshot(benchmark::State& state) {
  const SyncSnapshot s = bigSnapshot();
  // Sealed once ahead of the loop, so only the opening is timed.
  const QString sealed = *SyncSeal::seal(s, key());
  for (auto _ : state) benchmark::DoNotOptimize(SyncSeal::open<SyncSnapshot>(sealed, key()));
  state.SetBytesProcessed(state.iterations() * encodeRecord(s).size());
}
BENCHMARK(BM_Open64KSnapshot)->Unit(benchmark::kMicrosecond);

// A store with 20 working items and 10 waiting asks.
class BusySource final : public SyncSource {
 public:
  BusySource() {
    for (int i = 0; i < 20; ++i) {
      WatchItem w;
      w.name = QStringLiteral("item %1").arg(i);
      // Items 0, 4, 8, 12 and 16 are dev items, the other fifteen process items.
      w.kind = i % 4 == 0 ? WatchItem::Kind::dev : WatchItem::Kind::process;
      w.icon = Badge{};
      Job j;
      j.id = QStringLiteral("job-%1").arg(i);
      j.title = w.name;
      // Seconds are padded to two digits: item 7 reads 1:07.
      j.detail = QStringLiteral("compiling · 1:%1 · ≈ 20s nữa").arg(i, 2, 10, QChar(u'0'));
      j.working = true;
      items_ << w;
      states_ << ItemState{w, {j}};
    }
    for (int i = 0; i < 10; ++i) {
      AgentAsk a;
      a.id = QStringLiteral("ASK-%1").arg(i);
      a.tool = QStringLiteral("Bash");
      a.summary = QStringLiteral("npm run test -- --shard %1").arg(i);
      // Ages are staggered by a second: ask 0 is the newest, ask 9 nine seconds old.
      a.at = QDateTime::currentDateTimeUtc().addSecs(-i);
      a.agent = AgentKind::claude;
      asks_ << a;
    }
  }
  QList<ItemState> states() const override { return states_; }
  QList<WatchItem> items() const override { return items_; }
  QList<LimitWindow> limits() const override {
    return {{"Claude", "5h", 42.5, QDateTime::currentDateTimeUtc()},
            {"Claude", "7d", 12, QDateTime::currentDateTimeUtc()}};
  }
  QList<AgentAsk> asks() const override { return asks_; }
  std::optional<BatteryState> battery() const override { return BatteryState{80, false, true}; }
  QList<double> temperatures() const override { return {45, 52.5, 61}; }
  QList<int> fanSpeeds() const override { return {1800}; }
  // A braced list is evaluated left to right, so the increment happens first and all four values
  // are the new count: 1, 1, 1, 1, then 2, 2, 2, 2. The counters move on at each call, which is
  // why the field is mutable in a const method.
  std::optional<Ticks> cpuTicks() const override { return Ticks{++tick_, tick_, tick_, tick_}; }
  std::optional<double> memory() const override { return 0.5; }
  int thermalState() const override { return 0; }
  QString hostName() const override { return QStringLiteral("desk"); }
  // Claude maps to the first item of the list passed in, which must not be empty; other agents
  // have no item.
  std::optional<WatchItem> agentItem(AgentKind kind, const QList<WatchItem>& items) const override {
    return kind == AgentKind::claude ? std::optional(items.first()) : std::nullopt;
  }
  void reply(const AgentAsk&, const AskReply&) override {}
  // The timer calls do nothing, so this source never drives the hub by itself.
  void startTimer(int) override {}
  void stopTimer() override {}
  void track(const QString&) override {}

 private:
  QList<ItemState> states_;
  QList<WatchItem> items_;
  QList<AgentAsk> asks_;
  mutable quint32 tick_ = 0;
};

void BM_BuildSnapshot20Items10Asks(benchmark::State& state) {
  useBenchHome();
  // The hub is given raw pointers to the settings and the source. Declared after both, it is
  // destroyed before them.
  auto settings = AppSettings::makeDetached();
  BusySource source;
  SyncHub::Deps deps;
  deps.settings = settings.get();
  deps.hosted = HostedConfig{};
  SyncHub hub(deps);
  hub.start(&source);
  for (auto _ : state) benchmark::DoNotOptimize(hub.snapshot());
}
BENCHMARK(BM_BuildSnapshot20Items10Asks)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv);
}
