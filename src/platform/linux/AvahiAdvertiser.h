#pragma once
#include "platform/ServiceAdvertiser.h"

#include <QDBusConnection>
#include <QObject>

// Avahi's EntryGroup over D-Bus (the system bus in the application). Calls are asynchronous with a
// time-out; a missing daemon only means the service is not announced.
class AvahiAdvertiser final : public QObject, public ServiceAdvertiser {
  Q_OBJECT
 public:
  explicit AvahiAdvertiser(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
  ~AvahiAdvertiser() override;
  void advertise(const QString& name, const QString& type, quint16 port) override;
  void withdraw() override;

 Q_SIGNALS:
  // The entry group was committed (for tests and the log).
  void committed(const QString& name);
  // Avahi refused or did not answer (the D-Bus error name).
  void failed(const QString& reason);

 private:
  void freeGroup(const QString& path);
  QDBusConnection bus_;
  QString group_;      // the current entry group's object path
  quint64 round_ = 0;  // advertise/withdraw count: late answers of an older round free their group
};
