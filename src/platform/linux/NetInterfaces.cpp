/*
 * Lists the network interfaces with a kind read from sysfs, and caches that list until the kernel
 * announces a link or address change. Each read() of the watch first empties the netlink socket,
 * then decides between the cached list and a new call of the reader. Free disk space is a separate
 * helper at the end.
 */
#include "platform/NetInterfaces.h"

#include "platform/Files.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QFileInfo>
#include <QMap>
#include <cerrno>

namespace NetInterfaces {
// The tun_flags file is tested first, so it wins over whatever DEVTYPE says. An empty string means
// that no kind was recognised, which is also the result when the folder does not exist.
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
    // getifaddrs gives an entry per address, so an interface with one IPv4 and two IPv6 addresses
    // comes up several times. The map folds these into one, and the flags are only ever raised, so
    // a later entry cannot undo an earlier one.
    NetInterface& i = byName[name];
    i.name = name;
    if (a->ifa_flags & IFF_UP) i.up = true;
    // ifa_addr is null for an interface without an address.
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

bool isChange(const char* data, size_t length) {
  auto* h = reinterpret_cast<const nlmsghdr*>(data);
  auto left = static_cast<unsigned int>(length);
  for (; NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
    switch (h->nlmsg_type) {
      case RTM_NEWLINK:
      case RTM_DELLINK:
      case RTM_NEWADDR:
      case RTM_DELADDR:
        return true;
      default:
        break;
    }
  }
  return false;
}
}  // namespace NetInterfaces

namespace {
int openRouteSocket() {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

NetInterfaceWatch::NetInterfaceWatch(Reader reader, int safetySeconds)
    : NetInterfaceWatch(openRouteSocket(), std::move(reader), safetySeconds) {}

NetInterfaceWatch::NetInterfaceWatch(int fd, Reader reader, int safetySeconds)
    : fd_(fd),
      reader_(reader ? std::move(reader) : Reader([] { return NetInterfaces::read(); })),
      safety_(safetySeconds) {
  if (fd_ >= 0) ready_ = std::make_unique<ReadyFd>(fd_);
}

NetInterfaceWatch::~NetInterfaceWatch() {
  // ready_ was built on fd_, so it goes before the descriptor is closed.
  ready_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool NetInterfaceWatch::drain() {
  bool changed = false;
  alignas(nlmsghdr) char buf[8192];
  const bool unread = ready_ && ready_->take();
  while (unread && fd_ >= 0) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      // The rest of the queue is still read after a change was found, so that old announcements do
      // not trigger another read later.
      changed = NetInterfaces::isChange(buf, size_t(n)) || changed;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Announcements were dropped: something may have changed.
    if (n < 0 && errno == ENOBUFS) {
      changed = true;
      continue;
    }
    // The socket broke: reading each time from now on.
    ready_.reset();
    ::close(fd_);
    fd_ = -1;
  }
  return changed;
}

std::optional<QList<NetInterface>> NetInterfaceWatch::read() {
  const auto now = std::chrono::steady_clock::now();
  // Drained before the reader runs: a change announced during the read stays queued and makes the
  // next call read again.
  const bool changed = drain();
  if (fresh_ && fd_ >= 0 && !changed && now - readAt_ < safety_) return last_;
  last_ = reader_();
  // A failed read is asked again next time.
  fresh_ = last_.has_value();
  readAt_ = now;
  ++reads_;
  return last_;
}

namespace Disk {
std::optional<qint64> freeBytes(const QString& path) {
  struct statvfs s {};
  if (statvfs(QFile::encodeName(path).constData(), &s) != 0) return std::nullopt;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000.
  return qint64(s.f_bavail) * qint64(s.f_frsize);
}
}  // namespace Disk
