/*
 * Starts a child, feeds it its input, then alternates short waits with collecting output until it
 * exits or its time is up.
 */
#include "platform/Process.h"

#include <QElapsedTimer>
#include <QProcess>

ProcessResult runProcess(const QString& program, const QStringList& args, const ProcessOptions& options) {
  ProcessResult r;
  QProcess p;
  if (!options.workingDirectory.isEmpty()) p.setWorkingDirectory(options.workingDirectory);
  if (options.environment) p.setProcessEnvironment(*options.environment);
  p.start(program, args);
  // Starting gets at least 1000 ms, even with a timeoutMs of 200, and is not counted in the clock
  // below.
  if (!p.waitForStarted(qMax(1000, options.timeoutMs))) {
    return r;
  }
  r.started = true;
  if (options.onStarted) options.onStarted(p.processId());
  if (!options.stdinData.isEmpty()) p.write(options.stdinData);
  p.closeWriteChannel();

  QElapsedTimer clock;
  clock.start();
  auto drain = [&] {
    QByteArray o = p.readAllStandardOutput();
    QByteArray e = p.readAllStandardError();
    if (r.out.size() < options.maxOutputBytes) r.out.append(o.left(options.maxOutputBytes - r.out.size()));
    if (r.err.size() < options.maxOutputBytes) r.err.append(e.left(options.maxOutputBytes - r.err.size()));
  };
  while (p.state() != QProcess::NotRunning) {
    qint64 left = options.timeoutMs - clock.elapsed();
    if (left <= 0) {
      r.timedOut = true;
      p.kill();
      p.waitForFinished(2000);
      drain();
      return r;
    }
    // This waits on standard output only; the 100 ms cap lets drain() pick up error output from a
    // child that writes nothing else.
    p.waitForReadyRead(int(qMin<qint64>(left, 100)));
    drain();
  }
  drain();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}
