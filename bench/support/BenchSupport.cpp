#include "BenchSupport.h"

#include "platform/Prefs.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString useBenchHome() {
  static QTemporaryDir* home = nullptr;
  if (!home) {
    home = new QTemporaryDir;
    const QString h = home->path();
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_STATE_HOME", (h + "/.local/state").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    Prefs::resetAll();
  }
  return home->path();
}

int runBenchmarks(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

void writeBenchFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QString writeFakeProc(const QString& root, const FakeProcTree& tree) {
  writeBenchFile(root + "/stat", "cpu  100 0 50 850 0 0 0 0 0 0\nbtime 1767225600\n");
  writeBenchFile(root + "/meminfo", "MemTotal: 16000000 kB\nMemAvailable: 4000000 kB\n");
  uint32_t seed = tree.seed;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int pid = 1; pid <= tree.processes; ++pid) {
    const QString p = root + "/" + QString::number(pid);
    QDir().mkpath(p);
    const int ppid = pid == 1 ? 0 : (pid < 60 ? 1 : 1 + int(next() % uint32_t(pid - 1)));
    const QByteArray full = pid == 1 ? QByteArray("systemd") : tree.names[next() % tree.names.size()];
    const QByteArray comm = full.left(15);  // as the kernel keeps it
    writeBenchFile(p + "/stat", QByteArray::number(pid) + " (" + comm + ") S " + QByteArray::number(ppid) +
                                    " 1 1 0 -1 4194560 100 0 0 0 " + QByteArray::number(next() % 500) + " " +
                                    QByteArray::number(next() % 100) + " 0 0 20 0 1 0 " +
                                    QByteArray::number(pid * 7) +
                                    " 10000000 500 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n");
    writeBenchFile(p + "/cmdline", "/usr/bin/" + full + '\0' + tree.args);
    writeBenchFile(p + "/environ", tree.environ);
    ::symlink(QByteArray("/usr/bin/" + full).constData(), QFile::encodeName(p + "/exe").constData());
    ::symlink(QByteArray("/home/u/src/project" + QByteArray::number(pid % 40)).constData(),
              QFile::encodeName(p + "/cwd").constData());
  }
  return root;
}
