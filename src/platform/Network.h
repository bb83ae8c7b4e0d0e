#pragma once
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <memory>
#include <optional>

// The machine's network path as the network service sees it.
struct NetPath {
  bool online = false;  // a usable route exists
  bool wifi = false;    // the primary connection is Wi-Fi
  bool operator==(const NetPath&) const = default;
};

// Path updates on the main thread (in place of a path monitor), and whether the network service
// itself runs a VPN connection.
class NetworkMonitor : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The current path; nothing until the service has answered once.
  virtual std::optional<NetPath> current() const = 0;
  // A VPN or WireGuard connection of the network service is active.
  virtual bool vpnActive() const { return false; }

  // NetworkManager on the system bus when it answers, else Qt's network information.
  static std::unique_ptr<NetworkMonitor> system(QDBusConnection bus = QDBusConnection::systemBus());

 Q_SIGNALS:
  void pathChanged(const NetPath& path);
};

class DBusProperties;

// NetworkManager: its State and PrimaryConnectionType, and the types of its active connections.
class NMNetworkMonitor : public NetworkMonitor {
  Q_OBJECT
 public:
  explicit NMNetworkMonitor(QDBusConnection bus, QObject* parent = nullptr);
  // Whether NetworkManager answered the first read.
  bool present() const;
  std::optional<NetPath> current() const override;
  bool vpnActive() const override;

 private:
  void followConnections();
  void emitPath();
  QDBusConnection bus_;
  DBusProperties* manager_ = nullptr;
  QHash<QString, DBusProperties*> active_;
  std::optional<NetPath> last_;
};

// Qt's network information backend, for systems without NetworkManager on the bus.
class QtNetworkMonitor : public NetworkMonitor {
  Q_OBJECT
 public:
  explicit QtNetworkMonitor(QObject* parent = nullptr);
  std::optional<NetPath> current() const override;

 private:
  bool loaded_ = false;
};
