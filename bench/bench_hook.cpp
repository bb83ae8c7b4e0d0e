// The hook's own overhead, measured on the real process: from start to the ask file written, and from
// the reply written to the process gone (this includes the wait for the next 0.2 s poll). The bench
// runs itself as the hook child (`--hook <agent>`), so the child is this release build.
#include "agents/AgentAsks.h"
#include "agents/HookProcess.h"
#include "platform/AppLock.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include "BenchSupport.h"

namespace {
const QByteArray kPayload =
    R"({"session_id":"S","transcript_path":"/nonexistent/t.jsonl","cwd":"/home/dev/shop","hook_event_name":"PermissionRequest","tool_name":"Bash","tool_input":{"command":"make test"}})";

QTemporaryDir* g_home = nullptr;

void useTempHome() {
  if (g_home) return;
  g_home = new QTemporaryDir;
  for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    qputenv(v, (g_home->path() + "/" + v).toUtf8());
    QDir().mkpath(g_home->path() + "/" + v);
  }
}

QString askFile() {
  const QStringList names = QDir(AgentAsks::dir()).entryList({"*.json"}, QDir::Files);
  return names.isEmpty() ? QString() : AgentAsks::dir() + "/" + names.first();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

struct Child {
  QProcess proc;
  explicit Child(const char* agent) {
    proc.start(QCoreApplication::applicationFilePath(), {"--hook", agent});
    proc.waitForStarted();
    proc.write(kPayload);
    proc.waitForBytesWritten();
    proc.closeWriteChannel();
  }
};

// Application running: start to ask file on disk.
void BM_HookStartToAskFile(benchmark::State& state) {
  useTempHome();
  holdAppLock();
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    Child child("claude");
    QString path;
    while ((path = askFile()).isEmpty() && t.elapsed() < 10000) QThread::usleep(100);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    auto ask = AgentAsk::decode(readFile(path));
    if (ask) AgentAsks::send(AskReply::allow(), *ask);
    child.proc.waitForFinished(10000);
  }
  releaseAppLock();
}
BENCHMARK(BM_HookStartToAskFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Application running: reply file written to the process gone.
void BM_HookReplyToExit(benchmark::State& state) {
  useTempHome();
  holdAppLock();
  for (auto _ : state) {
    Child child("claude");
    QString path;
    while ((path = askFile()).isEmpty()) QThread::usleep(100);
    auto ask = AgentAsk::decode(readFile(path));
    QElapsedTimer t;
    t.start();
    if (ask) AgentAsks::send(AskReply::allow(), *ask);
    child.proc.waitForFinished(10000);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
  }
  releaseAppLock();
}
BENCHMARK(BM_HookReplyToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Application not running: the whole process, start to exit, for the immediate pass answer.
void BM_HookPassWhenNotRunning(benchmark::State& state) {
  useTempHome();
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    Child child("claude");
    child.proc.waitForFinished(10000);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_HookPassWhenNotRunning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hook") == 0)
      return runHook(i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString());
  }
  return runBenchmarks(argc, argv);
}
