#pragma once
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ReadyFd.h"

// One network interface as the kernel lists it.
struct NetInterface {
  QString name;
  bool up = false;
  bool ipv4 = false;  // carries an IPv4 address
  QString kind;       // "tun", "wireguard", "ppp", or empty for anything else
  bool operator==(const NetInterface&) const = default;
};

namespace NetInterfaces {
// getifaddrs, with the kind of each interface from /sys/class/net (root injectable). Nothing when
// the interface list cannot be read.
std::optional<QList<NetInterface>> read(const QString& sysNetRoot = QStringLiteral("/sys/class/net"));
// The kind from an interface's sysfs folder: tun_flags for tun/tap, DEVTYPE in uevent, or the ARP
// hardware type of PPP (512).
QString kindOf(const QString& sysNetRoot, const QString& name);
// Whether a batch of rtnetlink messages tells of a link or address that came, went or changed.
bool isChange(const char* data, size_t length);
}  // namespace NetInterfaces

// The interface list, read again only after the kernel announced a link or address change on a
// netlink socket (or lost announcements), and at the latest after `safetySeconds`; without the
// socket every call reads. Announcements are read once the event loop has seen them come. Main
// thread.
class NetInterfaceWatch {
 public:
  using Reader = std::function<std::optional<QList<NetInterface>>()>;
  // Listens on a new rtnetlink socket; `reader` defaults to NetInterfaces::read().
  explicit NetInterfaceWatch(Reader reader = {}, int safetySeconds = 30);
  // Listens on `fd` (taken over) instead: a socket that carries rtnetlink messages.
  NetInterfaceWatch(int fd, Reader reader, int safetySeconds);
  ~NetInterfaceWatch();
  NetInterfaceWatch(const NetInterfaceWatch&) = delete;
  NetInterfaceWatch& operator=(const NetInterfaceWatch&) = delete;
  std::optional<QList<NetInterface>> read();
  int reads() const { return reads_; }

 private:
  // Reads every waiting message; true when one tells of a change.
  bool drain();
  int fd_ = -1;
  std::unique_ptr<ReadyFd> ready_;
  Reader reader_;
  std::chrono::seconds safety_;
  bool fresh_ = false;
  std::optional<QList<NetInterface>> last_;
  std::chrono::steady_clock::time_point readAt_;
  int reads_ = 0;
};

namespace Disk {
// Free bytes available to an unprivileged user on the volume holding `path` (statvfs).
std::optional<qint64> freeBytes(const QString& path);
}  // namespace Disk
