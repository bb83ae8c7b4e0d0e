#pragma once
// Shared by the tests that show the island's panel on a real X server: where screenshots go, and
// waiting on a condition while the event loop runs.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QThread>
#include <functional>

namespace panel_testing {

inline QString artefacts() {
  const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
  QDir().mkpath(dir);
  return dir;
}

// Asks once per round and keeps that answer: a condition that looks at the screen may not hold
// again when asked twice.
inline bool waitFor(const std::function<bool()>& cond, int ms) {
  QDeadlineTimer deadline(ms);
  for (;;) {
    if (cond()) return true;
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

inline void pause(int ms) {
  waitFor([] { return false; }, ms);
}

}  // namespace panel_testing
