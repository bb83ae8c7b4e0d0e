#pragma once
#include <QList>
#include <QString>
#include <optional>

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
}  // namespace NetInterfaces

namespace Disk {
// Free bytes available to an unprivileged user on the volume holding `path` (statvfs).
std::optional<qint64> freeBytes(const QString& path);
}  // namespace Disk
