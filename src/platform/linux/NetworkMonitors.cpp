#include "platform/linux/NetworkMonitors.h"

#include "platform/linux/DBusProperties.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QNetworkInformation>

namespace {
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
constexpr uint kConnectedSite = 60;  // a default route exists (60 site, 70 global)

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
  if (nm->present()) return nm;
  return std::make_unique<QtNetworkMonitor>();
}

NMNetworkMonitor::NMNetworkMonitor(QDBusConnection bus, QObject* parent)
    : NetworkMonitor(parent), bus_(std::move(bus)) {
  manager_ =
      new DBusProperties(bus_, kService, QStringLiteral("/org/freedesktop/NetworkManager"), kService, this);
  connect(manager_, &DBusProperties::changed, this, [this](const QStringList& names) {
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
    if (c->value(QStringLiteral("Vpn")).toBool() || type == QStringLiteral("vpn") ||
        type == QStringLiteral("wireguard"))
      return true;
  }
  return false;
}

void NMNetworkMonitor::followConnections() {
  const QStringList paths = objectPaths(manager_->value(QStringLiteral("ActiveConnections")));
  for (auto it = active_.begin(); it != active_.end();) {
    if (!paths.contains(it.key())) {
      it.value()->deleteLater();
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

QtNetworkMonitor::QtNetworkMonitor(QObject* parent) : NetworkMonitor(parent) {
  loaded_ = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  if (!loaded_) return;
  QNetworkInformation* info = QNetworkInformation::instance();
  auto update = [this] {
    if (auto p = current()) Q_EMIT pathChanged(*p);
  };
  connect(info, &QNetworkInformation::reachabilityChanged, this, update);
  connect(info, &QNetworkInformation::transportMediumChanged, this, update);
}

std::optional<NetPath> QtNetworkMonitor::current() const {
  if (!loaded_ || !QNetworkInformation::instance()) return std::nullopt;
  const QNetworkInformation* info = QNetworkInformation::instance();
  if (info->reachability() == QNetworkInformation::Reachability::Unknown) return std::nullopt;
  NetPath p;
  p.online = info->reachability() == QNetworkInformation::Reachability::Online ||
             info->reachability() == QNetworkInformation::Reachability::Site;
  p.wifi = info->transportMedium() == QNetworkInformation::TransportMedium::WiFi;
  return p;
}
