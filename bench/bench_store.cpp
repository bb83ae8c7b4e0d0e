// Cost of one store tick against a process table of 2,000 processes (a fake proc tree), with a
// watch list that makes the tick look at processes, arguments and applications.
#include "BenchSupport.h"
#include "model/WatchItem.h"
#include "platform/Prefs.h"
#include "store/Model.h"
#include "store/RealSources.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

namespace {
constexpr int kProcesses = 2000;

WatchItem item(const QString& name, const QString& process, std::optional<QString> args = std::nullopt,
               bool childTasks = false) {
  WatchItem i;
  i.name = name;
  i.process = process;
  i.args = std::move(args);
  i.childTasks = childTasks;
  return i;
}

void BM_StoreTick(benchmark::State& state) {
  useBenchHome();
  // The library calls this function again as it settles the iteration count, so the folder and the
  // root path are static: the 2,000 processes are written once. The folder comes first because the
  // lambda fills it.
  static QTemporaryDir proc;
  static const QString root = [] {
    FakeProcTree tree;
    tree.processes = kProcesses;
    tree.names = {"bash", "node", "make", "cc1plus", "python3", "goose", "rustc", "claude", "chrome"};
    tree.seed = 4242;
    // Lengths are explicit because a QByteArray built from a bare literal would stop at the first
    // NUL: 10 + 1 + 6 + 1 = 18 here, 12 + 1 + 16 + 1 = 30 for the environment.
    tree.args = QByteArray("gemini-cli\0--flag\0", 18);
    tree.environ = QByteArray("HOME=/home/u\0CI_JOB_NAME=unit\0", 30);
    return writeFakeProc(proc.path(), tree);
  }();
  // Four shapes of watch: process name alone, name with arguments, name with child tasks, and
  // arguments with an empty process name.
  const QList<WatchItem> items{item("Goose", "goose"), item("Node", "node", QStringLiteral("gemini-cli")),
                               item("Make", "make", std::nullopt, true),
                               item("Gemini", "", QStringLiteral("gemini-cli"))};
  Prefs::standard().set("items", Model::encodeItems(items));
  Prefs::standard().set("addedAgents", true);
  Prefs::standard().set("addedLocalModels", true);
  StoreSources sources = realSources(root);
  sources.attention = std::make_shared<NoAttention>();
  Model model(std::move(sources));
  // Kept out of the timing, so the loop measures later ticks and not the first.
  model.tick();
  QCoreApplication::processEvents();  // background argument reads land
  for (auto _ : state) model.tick();
}
BENCHMARK(BM_StoreTick)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv);
}
