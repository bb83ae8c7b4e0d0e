// Cost of one store tick against a process table of 2,000 processes (a fake proc tree), with a
// watch list that makes the tick look at processes, arguments and applications.
#include "model/WatchItem.h"
#include "platform/Prefs.h"
#include "store/Model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {
constexpr int kProcesses = 2000;

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QString fakeProc(const QString& root) {
  writeFile(root + "/stat", "cpu  100 0 50 850 0 0 0 0 0 0\nbtime 1767225600\n");
  writeFile(root + "/meminfo", "MemTotal: 16000000 kB\nMemAvailable: 4000000 kB\n");
  static const char* names[] = {"bash", "node", "make", "cc1plus", "python3", "goose", "rustc", "claude", "chrome"};
  uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int pid = 1; pid <= kProcesses; ++pid) {
    const QString p = root + "/" + QString::number(pid);
    QDir().mkpath(p);
    const int ppid = pid == 1 ? 0 : (pid < 60 ? 1 : 1 + int(next() % uint32_t(pid - 1)));
    const QByteArray name = pid == 1 ? "systemd" : names[next() % std::size(names)];
    writeFile(p + "/stat", QByteArray::number(pid) + " (" + name + ") S " + QByteArray::number(ppid) +
                               " 1 1 0 -1 4194560 100 0 0 0 " + QByteArray::number(next() % 500) + " " +
                               QByteArray::number(next() % 100) + " 0 0 20 0 1 0 " + QByteArray::number(pid * 7) +
                               " 10000000 500 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n");
    writeFile(p + "/cmdline", "/usr/bin/" + name + QByteArray("\0gemini-cli\0--flag\0", 18));
    writeFile(p + "/environ", QByteArray("HOME=/home/u\0CI_JOB_NAME=unit\0", 30));
    const QByteArray exe = QByteArray("/usr/bin/") + name;
    const QByteArray cwd = QByteArray("/home/u/src/p") + QByteArray::number(pid % 40);
    ::symlink(exe.constData(), QFile::encodeName(p + "/exe").constData());
    ::symlink(cwd.constData(), QFile::encodeName(p + "/cwd").constData());
  }
  return root;
}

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
  static QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
  qputenv("XDG_STATE_HOME", (home.path() + "/.local/state").toUtf8());
  Prefs::resetAll();
  static QTemporaryDir proc;
  static const QString root = fakeProc(proc.path());
  const QList<WatchItem> items{item("Goose", "goose"), item("Node", "node", QStringLiteral("gemini-cli")),
                               item("Make", "make", std::nullopt, true), item("Gemini", "", QStringLiteral("gemini-cli"))};
  Prefs::standard().set("items", Model::encodeItems(items));
  Prefs::standard().set("addedAgents", true);
  Prefs::standard().set("addedLocalModels", true);
  StoreServices services;
  services.procRoot = root;
  services.playSound = [](SoundEvent) {};
  services.postNotification = [](const Toast&) {};
  Model model(std::move(services));
  model.tick();
  QCoreApplication::processEvents();  // background argument reads land
  for (auto _ : state) model.tick();
}
BENCHMARK(BM_StoreTick)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
