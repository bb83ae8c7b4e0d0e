#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The properties of one remote D-Bus interface kept as typed values: one GetAll at start, then
// every PropertiesChanged signal folds in (invalidated names are fetched again). Fast-moving
// values that a service does not signal (a playback position) are not polled here.
class DBusPropertyGroup : public QObject {
  Q_OBJECT
 public:
  DBusPropertyGroup(const QDBusConnection& bus, const QString& service, const QString& path,
                    const QString& interface, int timeoutMs, QObject* parent = nullptr);

  // True once the first GetAll has answered or failed.
  bool loaded() const { return loaded_; }
  // The first GetAll failed (time-out, no such object, refused).
  bool failed() const { return failed_; }
  const QVariantMap& values() const { return values_; }
  QVariant value(const QString& name) const { return values_.value(name); }
  const QString& service() const { return service_; }

  // Asks the whole group again (after a service restart).
  void refresh();

 Q_SIGNALS:
  void loadedChanged();
  void changed();

 private Q_SLOTS:
  void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

 private:
  void fetch(const QString& name);

  QDBusConnection bus_;
  QString service_, path_, interface_;
  int timeoutMs_;
  bool loaded_ = false;
  bool failed_ = false;
  QVariantMap values_;
};

// A D-Bus dictionary (a{sv}) in a property value, demarshalled into a plain map.
QVariantMap dbusMap(const QVariant& value);
