#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

// A private bus of its own (dbus-daemon) with one python-dbusmock template on it, as the system
// services the template plays would be. Stopped with the object.
class DBusMock {
 public:
  DBusMock() = default;
  ~DBusMock();
  DBusMock(const DBusMock&) = delete;
  DBusMock& operator=(const DBusMock&) = delete;

  // Starts the bus and the template; false (with why()) when a tool is missing or did not start.
  bool start(const QString& templateName, const QString& busName, const QString& parametersJson = {});
  QString why() const { return why_; }
  const QString& address() const { return address_; }
  // A connection of the test to the private bus.
  QDBusConnection bus() const;

  // One more mock on the same bus: a bare object at `path` owning `busName`, whose interface and
  // properties the test adds through its org.freedesktop.DBus.Mock methods. Its process id, or 0
  // (with why()) when it did not appear.
  qint64 addObject(const QString& busName, const QString& path, const QString& interface);

  // Calls a method on the bus and waits; the reply message (error replies included).
  QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& args = {}) const;

 private:
  QString why_;
  QString address_;
  QString service_;
  QString connection_;
  QProcess daemon_;
  QProcess mock_;
  std::vector<std::unique_ptr<QProcess>> more_;
};

// Runs the event loop until pred() holds or `seconds` pass; the last value of pred().
bool waitFor(const std::function<bool()>& pred, double seconds = 10);
