// A whole `quillmaren --hook claude` run with no application running (the command answers by itself,
// without loading Qt), side by side with /bin/true in the same run: wall time of the child and its
// peak RSS. The QtCore hook program the command hands asks to is timed on the same payload too.
#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

extern char** environ;

namespace {
const std::string kPayload =
    R"({"session_id":"S","transcript_path":"/nonexistent/t.jsonl","cwd":"/home/dev/shop",)"
    R"("hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"make test"}})";

std::string command(const char* name = "quillmaren") {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self(buf, n > 0 ? size_t(n) : 0);
  // bench/bench_hook_start beside src/quillmaren in the build tree.
  return self.substr(0, self.rfind("/bench/")) + "/src/" + name;
}

// Runs the command with the payload on standard input; its wall time and its peak RSS in KiB. The
// peak is read by GNU time: a child's peak RSS also counts the process it was spawned from, and
// this benchmark is far larger than the hook, while time is smaller.
std::pair<double, long> runOnce(const std::vector<std::string>& command, bool withPeak) {
  static const std::string report = QDir::tempPath().toStdString() + "/bench_hook_start.rss";
  std::vector<std::string> args;
  if (withPeak) args = {"/usr/bin/time", "-f", "%M", "-o", report};
  args.insert(args.end(), command.begin(), command.end());
  int in[2];
  if (::pipe(in) != 0) return {0, 0};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  if (rc != 0) {
    ::close(in[1]);
    return {0, 0};
  }
  (void)!::write(in[1], kPayload.data(), kPayload.size());
  ::close(in[1]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long rss = 0;
  if (!withPeak) return {wall, rss};
  if (FILE* f = std::fopen(report.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &rss) != 1) rss = 0;
    std::fclose(f);
  }
  return {wall, rss};
}

void useTempHome() {
  static QTemporaryDir home;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const QByteArray path = (home.path() + "/" + v).toUtf8();
    QDir().mkpath(QString::fromUtf8(path));
    qputenv(v, path);
  }
}

void measure(benchmark::State& state, const std::vector<std::string>& args) {
  useTempHome();
  ::signal(SIGPIPE, SIG_IGN);  // /bin/true leaves without reading the payload
  long peak = 0;
  for (auto _ : state) state.SetIterationTime(runOnce(args, false).first);
  for (int i = 0; i < 5; ++i) peak = std::max(peak, runOnce(args, true).second);
  state.counters["peak_rss_MiB"] = double(peak) / 1024.0;
}

void BM_HookNoApplication(benchmark::State& state) {
  measure(state, {command(), "--hook", "claude"});
}
void BM_HookProgramNoApplication(benchmark::State& state) {
  measure(state, {command("quillmaren-hook"), "--hook", "claude"});
}
void BM_BinTrue(benchmark::State& state) {
  measure(state, {"/bin/true"});
}
}  // namespace

BENCHMARK(BM_HookNoApplication)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_HookProgramNoApplication)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BinTrue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_MAIN();
