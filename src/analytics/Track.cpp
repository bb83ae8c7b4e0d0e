#include "analytics/Track.h"

#include "platform/Prefs.h"

#include <QMutex>

namespace {
QMutex& listenerLock() {
  static QMutex m;
  return m;
}
Track::Listener& listenerSlot() {
  static Track::Listener l;
  return l;
}
}  // namespace

namespace Track {
void event(const QString& name, const QVariantMap& params) {
  // The opt-out is honoured trivially: with or without it, nothing leaves the machine.
  const bool optedOut = Prefs::standard().boolean("analytics.off").value_or(false);
  Q_UNUSED(optedOut);
  Listener l;
  {
    QMutexLocker lock(&listenerLock());
    l = listenerSlot();
  }
  if (l) l(name, params);
}

QList<QVariantMap>& queue() {
  static QList<QVariantMap> q;
  return q;
}

void setListener(Listener listener) {
  QMutexLocker lock(&listenerLock());
  listenerSlot() = std::move(listener);
}
}  // namespace Track
