#pragma once
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

// A plausible desktop written as a proc folder, shared by the benchmarks and the tests that compare
// against them.
struct FakeProcTree {
  int processes = 2000;
  std::vector<QByteArray> names;  // picked at random for every process but pid 1 ("systemd")
  uint32_t seed = 12345;
  QByteArray args;     // NUL-separated arguments after the executable path
  QByteArray environ;  // NUL-separated
};

inline void writeFakeProcFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Pids 2..59 under pid 1, the rest under random earlier pids, each with stat, cmdline, environ, an
// exe link and a cwd link. Returns `root`.
inline QString writeFakeProc(const QString& root, const FakeProcTree& tree) {
  writeFakeProcFile(root + "/stat", "cpu  100 0 50 850 0 0 0 0 0 0\nbtime 1767225600\n");
  writeFakeProcFile(root + "/meminfo", "MemTotal: 16000000 kB\nMemAvailable: 4000000 kB\n");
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
    writeFakeProcFile(p + "/stat", QByteArray::number(pid) + " (" + comm + ") S " + QByteArray::number(ppid) +
                                       " 1 1 0 -1 4194560 100 0 0 0 " + QByteArray::number(next() % 500) +
                                       " " + QByteArray::number(next() % 100) + " 0 0 20 0 1 0 " +
                                       QByteArray::number(pid * 7) +
                                       " 10000000 500 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n");
    writeFakeProcFile(p + "/cmdline", "/usr/bin/" + full + '\0' + tree.args);
    writeFakeProcFile(p + "/environ", tree.environ);
    ::symlink(QByteArray("/usr/bin/" + full).constData(), QFile::encodeName(p + "/exe").constData());
    ::symlink(QByteArray("/home/u/src/project" + QByteArray::number(pid % 40)).constData(),
              QFile::encodeName(p + "/cwd").constData());
  }
  return root;
}
