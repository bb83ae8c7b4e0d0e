#pragma once
#include <QDBusConnection>
#include <QHash>
#include <memory>

#include "platform/Network.h"

class DBusProperties;

// NetworkManager on the bus when it answers, else the kernel's routing table.
std::unique_ptr<NetworkMonitor> systemNetworkMonitor(QDBusConnection bus = QDBusConnection::systemBus());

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

// The kernel's routing table over rtnetlink, for systems without NetworkManager on the bus: online
// while a default route is up, Wi-Fi when the best one leaves through a wireless interface.
class RouteNetworkMonitor : public NetworkMonitor {
  Q_OBJECT
 public:
  explicit RouteNetworkMonitor(QObject* parent = nullptr);
  ~RouteNetworkMonitor() override;
  std::optional<NetPath> current() const override { return last_; }

  // The interface of the best (lowest metric) default route in a route dump, 0 for one whose
  // interface is not named, nothing when the dump holds no usable default route. Reading stops at
  // a malformed message.
  static std::optional<int> defaultRouteInterface(const char* data, size_t size);

 private:
  void refresh();
  int events_ = -1;
  std::optional<NetPath> last_;
};
