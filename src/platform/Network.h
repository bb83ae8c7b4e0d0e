#pragma once
#include <QObject>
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

 Q_SIGNALS:
  void pathChanged(const NetPath& path);
};
