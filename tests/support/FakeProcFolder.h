#pragma once
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A small process table written as a proc folder: the store and the watchers read it through
// their proc root. Every process started at boot; boot is given to start().
class FakeProcFolder {
 public:
  QString path() const { return dir_.path(); }
  bool isValid() const { return dir_.isValid(); }

  void start(qint64 bootSeconds) {
    write(path() + "/stat", "cpu  1 0 1 1 0 0 0 0 0 0\nbtime " + QByteArray::number(bootSeconds) + "\n");
  }

  // One process: its stat line, arguments, environment (NUL-separated) and, when given, the links
  // to its working folder and executable.
  bool add(int pid, int ppid, const QByteArray& comm, const QList<QByteArray>& argv, const QString& cwd = {},
           const QByteArray& environ = {}, const QString& exe = {}) {
    const QString d = path() + "/" + QString::number(pid);
    QDir().mkpath(d);
    QByteArray area;
    for (const QByteArray& a : argv) area += a + '\0';
    bool ok = write(d + "/stat", QByteArray::number(pid) + " (" + comm + ") S " + QByteArray::number(ppid) +
                                     " 1 1 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 0 10000000 500 0\n") &&
              write(d + "/cmdline", area) && write(d + "/environ", environ);
    if (!cwd.isEmpty()) ok = ok && link(cwd, d + "/cwd");
    if (!exe.isEmpty()) ok = ok && link(exe, d + "/exe");
    return ok;
  }
  void remove(int pid) { QDir(path() + "/" + QString::number(pid)).removeRecursively(); }

 private:
  static bool write(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  }
  static bool link(const QString& target, const QString& at) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
  }

  QTemporaryDir dir_;
};
