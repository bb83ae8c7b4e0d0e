#pragma once
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// Child programs of the tests that run a real desktop session: a virtual X server and a bus, each
// started on a free display or address that the program reports itself.
namespace XSession {
// Starts a program that prints one line (a display number, a bus address) and keeps running.
inline QByteArray startAndReadLine(QProcess& p, const QString& program, const QStringList& args) {
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForStarted(5000)) return {};
  QByteArray out;
  QDeadlineTimer deadline(10000);
  while (!out.contains('\n') && !deadline.hasExpired() && p.state() == QProcess::Running) {
    p.waitForReadyRead(200);
    out += p.readAllStandardOutput();
  }
  return out.trimmed();
}

inline void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(2000);
  }
}
}  // namespace XSession
