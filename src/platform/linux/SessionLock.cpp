#include "platform/SessionLock.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
}  // namespace

SessionLock::SessionLock(QObject* parent) : QObject(parent) {}
SessionLock::~SessionLock() = default;

void SessionLock::report(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  Q_EMIT lockChanged(locked);
}

void SessionLock::onScreenSaverActive(bool active) {
  report(active);
}
void SessionLock::onSessionLock() {
  report(true);
}
void SessionLock::onSessionUnlock() {
  report(false);
}
void SessionLock::onPrepareForSleep(bool sleeping) {
  if (!sleeping) Q_EMIT woke(QStringLiteral("PrepareForSleep"));
}

bool SessionLock::start() {
  bool any = false;
  QDBusConnection session = QDBusConnection::sessionBus();
  if (session.isConnected()) {
    // Any path: desktops publish the screen saver at /ScreenSaver or /org/freedesktop/ScreenSaver.
    any |= session.connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
                           QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));
  }
  QDBusConnection system = QDBusConnection::systemBus();
  if (system.isConnected()) {
    any |= system.connect(kLogin1, kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this,
                          SLOT(onPrepareForSleep(bool)));
    // Lock and Unlock come from this session's own object, asked for without waiting.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kManager, QStringLiteral("GetSessionByPID"));
    call << quint32(::getpid());
    auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      QDBusPendingReply<QDBusObjectPath> reply = *w;
      if (reply.isError()) return;
      const QString path = reply.value().path();
      QDBusConnection bus = QDBusConnection::systemBus();
      bus.connect(kLogin1, path, kSession, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
      bus.connect(kLogin1, path, kSession, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    });
  }
  return any;
}
