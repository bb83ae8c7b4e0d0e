#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every warning Qt prints (QML errors included) from start() to stop(), still passed on to the
// handler before. The offscreen platform's own note that it cannot mask windows is no view's fault
// and is left out.
namespace QmlWarnings {
inline QStringList& list() {
  static QStringList warnings;
  return warnings;
}
inline QtMessageHandler& previous() {
  static QtMessageHandler handler = nullptr;
  return handler;
}
inline void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  const bool platform = msg.contains(QLatin1String("does not support setting window masks"));
  if (type != QtDebugMsg && type != QtInfoMsg && !platform) list() << msg;
  if (previous()) previous()(type, ctx, msg);
}
inline void start() {
  list().clear();
  previous() = qInstallMessageHandler(collect);
}
inline void stop() {
  qInstallMessageHandler(previous());
}
}  // namespace QmlWarnings
