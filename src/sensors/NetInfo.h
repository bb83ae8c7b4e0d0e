#pragma once
#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>

#include "platform/NetInterfaces.h"

namespace NetInfo {
// A tunnel is up: an interface that is up with an IPv4 address and is a VPN by name ("utun",
// "ipsec", "ppp", "tun", "wg") or by kind (tun, wireguard, ppp).
bool vpnUp(const QList<NetInterface>& interfaces);
}  // namespace NetInfo

namespace Downloads {
// Extensions of unfinished downloads, lower case.
const QStringList& partial();
// The names that count as finished: not hidden, not carrying a partial extension.
QSet<QString> finished(const QStringList& names);
// The built-in checks of finished names; the first failure, or nothing.
std::optional<QString> selfTestFailure();
}  // namespace Downloads
