// The one-second tick over a live process table: 2,000 sleeping children of this benchmark on top
// of whatever the machine runs. Side by side in one run: the full read of /proc, the incremental
// read the tick uses, `ps -e -o pid,ppid,stat,comm,args` over the same table (its start included),
// and the store's whole tick with every preset watched. Steady state is the second and later read
// or tick; the first is reported on its own. Times are CPU times except for `ps`, whose wall time
// is the figure (its CPU time is a counter).
#include "BenchSupport.h"
#include "model/Presets.h"
#include "platform/Prefs.h"
#include "platform/ProcessTable.h"
#include "store/Model.h"
#include "store/RealSources.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <vector>

extern char** environ;

namespace {
constexpr int kSleepers = 2000;

// The sleeping children; they end on their own after a quarter of an hour should this program die.
class Sleepers {
 public:
  Sleepers() {
    char sleep[] = "sleep";
    char seconds[] = "900";
    char* argv[] = {sleep, seconds, nullptr};
    pids_.reserve(kSleepers);
    for (int i = 0; i < kSleepers; ++i) {
      pid_t pid = 0;
      if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
    }
    // Steady: past the age at which a process is still read every time.
    QThread::sleep(ProcScanner::kYoungSeconds + 1);
  }
  ~Sleepers() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

Sleepers& sleepers() {
  static Sleepers s;
  return s;
}

double cpuNow() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_LiveScanFull(benchmark::State& state) {
  sleepers();
  size_t n = 0;
  for (auto _ : state) {
    auto all = Proc::all("/proc");
    n = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["processes"] = double(n);
}

void BM_LiveScanIncremental(benchmark::State& state) {
  sleepers();
  ProcScanner scanner("/proc");
  scanner.read();
  size_t n = 0;
  double statReads = 0, listings = 0;
  for (auto _ : state) {
    n = scanner.read().size();
    statReads += scanner.statReads();
    listings += scanner.listed() ? 1 : 0;
  }
  state.counters["processes"] = double(n);
  state.counters["stat_reads"] = statReads / double(state.iterations());
  state.counters["listed"] = listings / double(state.iterations());
}

// The yardstick: wall time of the whole `ps` run; its own CPU time as a counter.
void BM_LivePs(benchmark::State& state) {
  sleepers();
  char ps[] = "ps";
  char e[] = "-e";
  char o[] = "-o";
  char format[] = "pid,ppid,stat,comm,args";
  char* argv[] = {ps, e, o, format, nullptr};
  double cpu = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      state.SkipWithError("ps did not start");
      break;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  state.counters["ps_cpu_ms"] = cpu / double(state.iterations());
}

// The store with every preset watched (the terminal agents, the AI and local-model applications and
// the build applications), over /proc, with running applications matched against the tick's table.
class BenchDesktop final : public Desktop {
 public:
  void follow(const std::shared_ptr<ProcessPass>& pass) {
    apps_ = RunningApps::Reader({}, {}, passTable(pass));
  }
  QList<RunningApp> runningApps() override { return apps_.read(QDateTime::currentDateTimeUtc()); }
  bool openApp(const QString&) override { return false; }
  void pickFiles(const QString&, std::function<void(QList<QUrl>)>, bool) override {}
  void setPetPose(int) override {}

 private:
  RunningApps::Reader apps_;
};

std::unique_ptr<Model> liveModel() {
  useBenchHome();
  QList<WatchItem> items = presets();
  items.append(buildPresets());
  Prefs::standard().set("items", Model::encodeItems(items));
  Prefs::standard().set("addedAgents", true);
  Prefs::standard().set("addedLocalModels", true);
  auto desktop = std::make_shared<BenchDesktop>();
  StoreSources sources = realSources("/proc", desktop);
  desktop->follow(sources.processes);
  sources.attention = std::make_shared<NoAttention>();
  return std::make_unique<Model>(std::move(sources));
}

double threadCpuNow() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void runEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The store's start, with its first tick (it reads the whole table, and the arguments of every
// process in the background).
void BM_LiveTickFirst(benchmark::State& state) {
  sleepers();
  for (auto _ : state) {
    const double before = cpuNow();
    auto model = liveModel();
    runEvents(200);  // the background reads the first tick started
    state.SetIterationTime(cpuNow() - before);
    model.reset();
  }
}

// The application's own one-second timer ticks the store; each iteration is one second of the
// event loop, timed on the process's CPU clock (so background reads count too), once the first
// ticks are over. The main thread's share is a counter.
void BM_LiveTick(benchmark::State& state) {
  sleepers();
  auto model = liveModel();
  runEvents(3000);
  double mainThread = 0;
  for (auto _ : state) {
    const double before = cpuNow();
    const double threadBefore = threadCpuNow();
    runEvents(1000);
    state.SetIterationTime(cpuNow() - before);
    mainThread += threadCpuNow() - threadBefore;
  }
  state.counters["main_thread_ms"] = mainThread * 1e3 / double(state.iterations());
  state.counters["processes"] = double(model->sources().processes->procs().size());
}

// Ticks one after the other: the table seldom changes between them (the kernel's counters mostly
// hold), which is the steady state of a machine whose processes do not come and go.
void BM_LiveTickSteady(benchmark::State& state) {
  sleepers();
  auto model = liveModel();
  runEvents(3000);
  for (auto _ : state) model->tick();
  state.counters["processes"] = double(model->sources().processes->procs().size());
}
}  // namespace

BENCHMARK(BM_LiveScanFull)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LiveScanIncremental)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LivePs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LiveTickFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LiveTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LiveTickSteady)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv);
}
