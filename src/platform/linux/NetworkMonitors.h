#pragma once
#include <QDBusConnection>
#include <QHash>
#include <memory>

#include "platform/Network.h"

class DBusProperties;

// NetworkManager on the bus when it answers, else Qt's network information.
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

// Qt's network information backend, for systems without NetworkManager on the bus.
class QtNetworkMonitor : public NetworkMonitor {
  Q_OBJECT
 public:
  explicit QtNetworkMonitor(QObject* parent = nullptr);
  std::optional<NetPath> current() const override;

 private:
  bool loaded_ = false;
};
