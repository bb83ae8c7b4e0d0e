/*
 * Isolates a benchmark run from the user's own files and runs it inside a Qt application. The home
 * folder is made on the first call and shared by later ones.
 */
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
    // Comes after the variables are set, so preferences loaded from here on are looked up under
    // the temporary home.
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
  writeFakeProcFile(path, bytes);
}
