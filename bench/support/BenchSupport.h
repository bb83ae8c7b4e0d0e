#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

// Shared set-up of the benchmarks: a private home and fake proc trees.

// Points HOME and the XDG folders at one temporary folder for the whole run and forgets every
// loaded preference document. Returns that folder.
QString useBenchHome();

// Runs the registered benchmarks inside a Qt application (the store and its timers need one).
int runBenchmarks(int argc, char** argv);

void writeBenchFile(const QString& path, const QByteArray& bytes);

struct FakeProcTree {
  int processes = 2000;
  std::vector<QByteArray> names;  // picked at random for every process but pid 1 ("systemd")
  uint32_t seed = 12345;
  QByteArray args;     // NUL-separated arguments after the executable path
  QByteArray environ;  // NUL-separated
};

// A plausible desktop written below `root`: pids 2..59 under pid 1, the rest under random earlier
// pids, each with stat, cmdline, environ, an exe link and a cwd link. Returns `root`.
QString writeFakeProc(const QString& root, const FakeProcTree& tree);
