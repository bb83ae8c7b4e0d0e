/*
 * Tells whether the machine is online and on Wi-Fi, from NetworkManager over D-Bus or else from
 * the kernel's routes. Either monitor builds a NetPath, compares it with last_ and emits
 * pathChanged only when it differs. The first follows property changes and holds one property
 * object per active connection. The second takes netlink messages as a mere wake-up and fetches
 * the whole routing table again over a separate socket.
 */
#include "platform/linux/NetworkMonitors.h"

#include "platform/linux/DBusProperties.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QFile>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>

namespace {
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
constexpr uint kConnectedSite = 60;  // a default route exists (60 site, 70 global)

// The property can arrive still marshalled, as a QDBusArgument, or already converted to a list.
// Any other variant, an invalid one included, gives an empty list.
QStringList objectPaths(const QVariant& v) {
  QStringList out;
  if (v.userType() == qMetaTypeId<QDBusArgument>()) {
    QList<QDBusObjectPath> paths;
    v.value<QDBusArgument>() >> paths;
    for (const auto& p : paths) out << p.path();
  } else if (v.canConvert<QList<QDBusObjectPath>>()) {
    for (const auto& p : v.value<QList<QDBusObjectPath>>()) out << p.path();
  }
  return out;
}
}  // namespace

std::unique_ptr<NetworkMonitor> systemNetworkMonitor(QDBusConnection bus) {
  auto nm = std::make_unique<NMNetworkMonitor>(bus);
  // The constructor has already tried a first read, so the answer is known here; without one the
  // monitor is dropped for the routing table.
  if (nm->present()) return nm;
  return std::make_unique<RouteNetworkMonitor>();
}

NMNetworkMonitor::NMNetworkMonitor(QDBusConnection bus, QObject* parent)
    : NetworkMonitor(parent), bus_(std::move(bus)) {
  manager_ =
      new DBusProperties(bus_, kService, QStringLiteral("/org/freedesktop/NetworkManager"), kService, this);
  connect(manager_, &DBusProperties::changed, this, [this](const QStringList& names) {
    // The connection set is brought up to date before the signal, so a receiver that calls
    // vpnActive() does not meet connections that are gone.
    if (names.contains(QStringLiteral("ActiveConnections"))) followConnections();
    emitPath();
  });
  // NetworkManager also announces changes with its own older signal on the manager interface.
  bus_.connect(kService, QStringLiteral("/org/freedesktop/NetworkManager"), kService,
               QStringLiteral("StateChanged"), manager_, SLOT(load()));
  if (manager_->loadNow()) followConnections();
}

bool NMNetworkMonitor::present() const {
  return manager_->isLoaded();
}

std::optional<NetPath> NMNetworkMonitor::current() const {
  if (!manager_->isLoaded()) return std::nullopt;
  NetPath p;
  p.online = manager_->value(QStringLiteral("State")).toUInt() >= kConnectedSite;
  p.wifi = manager_->value(QStringLiteral("PrimaryConnectionType")).toString() ==
           QStringLiteral("802-11-wireless");
  return p;
}

bool NMNetworkMonitor::vpnActive() const {
  for (DBusProperties* c : active_) {
    const QString type = c->value(QStringLiteral("Type")).toString();
    // NetworkManager treats WireGuard as a connection type of its own, not as a VPN plugin, so the
    // type is checked beside the Vpn flag.
    if (c->value(QStringLiteral("Vpn")).toBool() || type == QStringLiteral("vpn") ||
        type == QStringLiteral("wireguard"))
      return true;
  }
  return false;
}

// Updates the set by difference, so that connections that stay keep their loaded properties. Going
// from A, B to B, C releases A, leaves B alone, and creates and loads C.
void NMNetworkMonitor::followConnections() {
  const QStringList paths = objectPaths(manager_->value(QStringLiteral("ActiveConnections")));
  for (auto it = active_.begin(); it != active_.end();) {
    if (!paths.contains(it.key())) {
      it.value()->deleteLater();
      // erase returns the next entry, so only the other branch steps forward.
      it = active_.erase(it);
    } else {
      ++it;
    }
  }
  for (const QString& path : paths) {
    if (active_.contains(path)) continue;
    auto* c = new DBusProperties(bus_, kService, path, kActiveIface, this);
    active_.insert(path, c);
    c->load();
  }
}

void NMNetworkMonitor::emitPath() {
  const auto path = current();
  if (!path || path == last_) return;
  last_ = path;
  Q_EMIT pathChanged(*path);
}

namespace {
// One full route dump from the kernel, or nothing when it cannot be had within a short wait.
std::optional<QByteArray> dumpRoutes() {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return std::nullopt;
  const timeval wait{2, 0};  // the kernel answers at once; never hang on it
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  struct {
    nlmsghdr header;
    rtmsg route;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  // AF_UNSPEC asks for the IPv4 and IPv6 routes in one dump.
  request.route.rtm_family = AF_UNSPEC;
  std::optional<QByteArray> out;
  if (::send(fd, &request, request.header.nlmsg_len, 0) == ssize_t(request.header.nlmsg_len)) {
    QByteArray all;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      // A timeout or error leaves the result empty even when some messages came in: a half-read
      // table could lack the default route and look like being offline.
      if (n <= 0) break;
      all.append(buffer, n);
      bool done = false;
      auto len = size_t(n);
      for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len))
        if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) done = true;
      if (done) {
        out = all;
        break;
      }
    }
  }
  ::close(fd);
  return out;
}

bool wireless(int ifindex) {
  char name[IF_NAMESIZE] = {};
  // Index 0 stands for a route that names no interface. The lookup also fails when the interface
  // vanished after the dump was taken.
  if (ifindex <= 0 || !::if_indextoname(unsigned(ifindex), name)) return false;
  const QString dir = QStringLiteral("/sys/class/net/%1/").arg(QString::fromLocal8Bit(name));
  return QFile::exists(dir + QStringLiteral("wireless")) || QFile::exists(dir + QStringLiteral("phy80211"));
}
}  // namespace

std::optional<int> RouteNetworkMonitor::defaultRouteInterface(const char* data, size_t size) {
  std::optional<int> best;
  quint32 bestMetric = 0;
  // The buffer is copied so that the netlink macros read aligned headers whatever the caller gave.
  QByteArray copy(data, qsizetype(size));
  auto len = size_t(copy.size());
  for (auto* h = reinterpret_cast<const nlmsghdr*>(copy.constData()); NLMSG_OK(h, len);
       h = NLMSG_NEXT(h, len)) {
    if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) break;
    if (h->nlmsg_type != RTM_NEWROUTE || h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) continue;
    const auto* r = static_cast<const rtmsg*>(NLMSG_DATA(h));
    // A destination length of 0 is what makes a route the default one. Blackhole and unreachable
    // defaults have other types and lead nowhere.
    if (r->rtm_dst_len != 0 || r->rtm_type != RTN_UNICAST || (r->rtm_flags & RTNH_F_LINKDOWN)) continue;
    // This header field has only 8 bits, so the RTA_TABLE attribute replaces it when present.
    quint32 table = r->rtm_table;
    // A route without a priority attribute keeps metric 0, which no other route can beat.
    quint32 metric = 0;
    int oif = 0;
    auto attrLen = int(RTM_PAYLOAD(h));
    for (auto* a = RTM_RTA(r); RTA_OK(a, attrLen); a = RTA_NEXT(a, attrLen)) {
      const auto payload = RTA_PAYLOAD(a);
      if (a->rta_type == RTA_TABLE && payload >= sizeof(quint32)) {
        table = *static_cast<const quint32*>(RTA_DATA(a));
      } else if (a->rta_type == RTA_PRIORITY && payload >= sizeof(quint32)) {
        metric = *static_cast<const quint32*>(RTA_DATA(a));
      } else if (a->rta_type == RTA_OIF && payload >= sizeof(int)) {
        oif = *static_cast<const int*>(RTA_DATA(a));
      } else if (a->rta_type == RTA_MULTIPATH && payload >= sizeof(rtnexthop) && oif == 0) {
        // A multipath route lists its interfaces as next hops; the first one stands for the route
        // unless an interface was already named.
        oif = static_cast<const rtnexthop*>(RTA_DATA(a))->rtnh_ifindex;
      }
    }
    if (table != RT_TABLE_MAIN) continue;
    // Only a strictly lower metric replaces the best so far: with 600, 100 and 100 in that order,
    // the second route is returned.
    if (!best || metric < bestMetric) {
      best = oif;
      bestMetric = metric;
    }
  }
  return best;
}

RouteNetworkMonitor::RouteNetworkMonitor(QObject* parent) : NetworkMonitor(parent) {
  events_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (events_ >= 0) {
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Link events are needed as well as route events, because a route can stay in the table while
    // its link goes down.
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(events_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(events_);
      events_ = -1;
    }
  }
  if (events_ >= 0) {
    auto* notifier = new QSocketNotifier(events_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      // A burst of changes is read whole, then the table is read once; an overrun just reads it.
      char sink[8192];
      for (;;) {
        const ssize_t n = ::recv(events_, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && (errno == EINTR || errno == ENOBUFS))) continue;
        break;
      }
      refresh();
    });
  }
  // Read once at construction, so that current() has an answer before the first event, and also
  // when no event socket could be opened.
  refresh();
}

RouteNetworkMonitor::~RouteNetworkMonitor() {
  if (events_ >= 0) ::close(events_);
}

void RouteNetworkMonitor::refresh() {
  const auto dump = dumpRoutes();
  if (!dump) return;  // keep what was known
  const auto oif = defaultRouteInterface(dump->constData(), size_t(dump->size()));
  // No route gives offline and no Wi-Fi; index 0 gives online without Wi-Fi.
  const NetPath path{oif.has_value(), oif && wireless(*oif)};
  if (last_ == path) return;
  last_ = path;
  Q_EMIT pathChanged(path);
}
