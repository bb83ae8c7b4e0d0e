#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The properties of one interface of one remote object, kept current: one GetAll, then every
// PropertiesChanged of that object and interface. Invalidated names are fetched again with GetAll.
// Main thread; every call has a time-out, so a hung service leaves the group "not loaded".
class DBusProperties : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimeoutMs = 2000;

  DBusProperties(QDBusConnection bus, QString service, QString path, QString interface,
                 QObject* parent = nullptr);

  // Waits for a GetAll; false when the call failed or timed out.
  bool loadNow();

  bool isLoaded() const { return loaded_; }
  const QVariantMap& values() const { return values_; }
  QVariant value(const QString& name) const { return values_.value(name); }
  const QString& path() const { return path_; }

 public Q_SLOTS:
  // Starts the GetAll (again); the answer arrives as loaded() or failed().
  void load();

 Q_SIGNALS:
  void loaded();
  void failed(const QString& error);
  // Names whose values changed (after a load, every name).
  void changed(const QStringList& names);

 private Q_SLOTS:
  void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

 private:
  void apply(const QVariantMap& all);
  QDBusConnection bus_;
  QString service_, path_, interface_;
  QVariantMap values_;
  bool loaded_ = false;
  bool pending_ = false;
};

// D-Bus variants arrive wrapped (QDBusVariant) or as QDBusArgument for containers: unwraps the first.
QVariant dbusValue(const QVariant& v);
