#include "analytics/Track.h"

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
  // The opt-out needs no reading: with or without it, nothing leaves the machine. Not even the
  // preferences are touched, so an event costs no file access on any thread.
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
