/*
 * Puts two objects on the session bus under Avahi's well-known name, so D-Bus calls meant for the
 * daemon land here. EntryGroupNew hands back the fixed path where start() exported the group, and
 * calls on that path fill the group's fields, which a test reads directly.
 */
#pragma once
// Avahi's server and one entry group on the test's own session bus: records what is announced.
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>

class FakeAvahiGroup : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.EntryGroup")
 public:
  QString name, type;
  quint16 port = 0;
  bool committed = false;
  int freed = 0;
 public Q_SLOTS:
  void AddService(int, int, uint, const QString& n, const QString& t, const QString&, const QString&,
                  ushort p, const QList<QByteArray>&) {
    name = n;
    type = t;
    port = p;
  }
  void Commit() { committed = true; }
  void Free() {
    ++freed;
    committed = false;
  }
};

class FakeAvahiServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.Server")
 public:
  FakeAvahiGroup group;
  bool start() {
    // QtDBus can demarshal AddService's last argument, a list of byte arrays, only once its type
    // is registered.
    qDBusRegisterMetaType<QList<QByteArray>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name is claimed last, so a client that sees it appear finds both objects in place.
    return bus.registerObject(QStringLiteral("/"), this, QDBusConnection::ExportAllSlots) &&
           bus.registerObject(QStringLiteral("/Client1/EntryGroup1"), &group,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.Avahi"));
  }
 public Q_SLOTS:
  QDBusObjectPath EntryGroupNew() { return QDBusObjectPath(QStringLiteral("/Client1/EntryGroup1")); }
};
