#include "platform/NetInterfaces.h"

#include "platform/Files.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/statvfs.h>
#include <QFileInfo>
#include <QMap>

namespace NetInterfaces {
QString kindOf(const QString& root, const QString& name) {
  const QString dir = root + QLatin1Char('/') + name;
  if (QFileInfo::exists(dir + QStringLiteral("/tun_flags"))) return QStringLiteral("tun");
  if (auto uevent = readRegularFile(dir + QStringLiteral("/uevent"), 4096)) {
    for (const QByteArray& line : uevent->split('\n'))
      if (line.startsWith("DEVTYPE=")) {
        const QByteArray t = line.mid(8).trimmed();
        if (t == "wireguard") return QStringLiteral("wireguard");
        if (t == "ppp") return QStringLiteral("ppp");
      }
  }
  if (auto type = readRegularFile(dir + QStringLiteral("/type"), 64); type && type->trimmed() == "512")
    return QStringLiteral("ppp");
  return {};
}

std::optional<QList<NetInterface>> read(const QString& sysNetRoot) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  QMap<QString, NetInterface> byName;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    const QString name = QString::fromLocal8Bit(a->ifa_name);
    NetInterface& i = byName[name];
    i.name = name;
    if (a->ifa_flags & IFF_UP) i.up = true;
    if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) i.ipv4 = true;
  }
  freeifaddrs(list);
  QList<NetInterface> out;
  for (NetInterface& i : byName) {
    i.kind = kindOf(sysNetRoot, i.name);
    out << i;
  }
  return out;
}
}  // namespace NetInterfaces

namespace Disk {
std::optional<qint64> freeBytes(const QString& path) {
  struct statvfs s {};
  if (statvfs(QFile::encodeName(path).constData(), &s) != 0) return std::nullopt;
  return qint64(s.f_bavail) * qint64(s.f_frsize);
}
}  // namespace Disk
