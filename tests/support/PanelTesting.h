#pragma once
// Shared by the tests that show the island's panel on a real X server: waiting on a condition while
// the event loop runs, and what the window manager makes of a window.
#include "support/Artefacts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>
#include <functional>

namespace panel_testing {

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

// Runs an X tool and gives what it printed (nothing when it failed or hung).
inline QByteArray xTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(1000);
    return {};
  }
  return p.readAllStandardOutput();
}

// Whether the window manager lists the window among its clients: task lists and switchers read
// that list.
inline bool listedByWindowManager(quint64 window) {
  const QString list = QString::fromLatin1(xTool("xprop", {"-root", "_NET_CLIENT_LIST"}));
  for (const QRegularExpressionMatch& m : QRegularExpression("0x[0-9a-fA-F]+").globalMatch(list))
    if (m.captured().toULongLong(nullptr, 16) == window) return true;
  return false;
}

// The window holding the keyboard focus (0: none known).
inline quint64 focusedWindow() {
  return xTool("xdotool", {"getwindowfocus"}).trimmed().toULongLong();
}

}  // namespace panel_testing
