#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A child process run to completion with a time-out; at the time-out it is killed. Blocking: call it
// from background work only.
struct ProcessResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  bool ok() const { return started && !timedOut && exitCode == 0; }
};

struct ProcessOptions {
  int timeoutMs = 10000;
  QByteArray stdinData;
  QString workingDirectory;
  std::optional<QProcessEnvironment> environment;
  qint64 maxOutputBytes = 16 * 1024 * 1024;  // output beyond this is dropped
  // Told the child's process id once it runs, on the calling thread.
  std::function<void(qint64 pid)> onStarted;
};

ProcessResult runProcess(const QString& program, const QStringList& args, const ProcessOptions& options = {});
