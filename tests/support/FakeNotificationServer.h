#pragma once
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Plays the desktop's notification service on the session bus, on a connection of its own, and
// records every Notify call it receives.
class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString appName;
    uint replacesId;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
  };

  FakeNotificationServer();
  ~FakeNotificationServer() override;
  // False when there is no session bus or the name is taken.
  bool start();
  // Runs the event loop until `count` calls arrived or a few seconds passed.
  bool waitForCalls(int count);

  QList<Call> calls;
  QStringList capabilities{QStringLiteral("body")};

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
  QStringList GetCapabilities();

 private:
  QDBusConnection bus_;
  bool registered_ = false;
  uint next_ = 1;
};
