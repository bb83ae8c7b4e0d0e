/*
 * Follows the desktop's colour scheme over D-Bus without blocking the interface. The constructor
 * subscribes to the portal's change signal and then asks for the current value; both answers go
 * through unwrap and darkFrom into set, which announces real changes. Without a session bus, or
 * when the read fails, the value stays as it was, at first light.
 */
#include "ui/settings/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants, depending on its version.
std::optional<uint> unwrap(QVariant v) {
  // A doubly wrapped 1 takes two passes to reach the plain number. The limit of three passes
  // bounds the loop, and the exact type check ends it at the first value that is not a variant.
  for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
    v = v.value<QDBusVariant>().variant();
  bool ok = false;
  const uint u = v.toUInt(&ok);
  // A value that is no number becomes nullopt, which darkFrom treats as light.
  return ok ? std::optional<uint>(u) : std::nullopt;
}
}  // namespace

ColorScheme::ColorScheme(QObject* parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The slot is matched by its types' names: QDBusVariant must be known by name before the first
  // connection, or the change signal is never delivered.
  qRegisterMetaType<QDBusVariant>();
  // Subscribing comes before the read, so a change made while the read is under way is not missed.
  if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                   SLOT(settingChanged(QString, QString, QDBusVariant))))
    qWarning("colour scheme: cannot follow the portal's changes: %s", qPrintable(bus.lastError().message()));
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  m << kNamespace << kKey;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m, kPortalTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<QVariant> reply = *w;
    // The watcher is still emitting its signal here, so it must not be deleted at once. The reply
    // already has its own handle on the call.
    w->deleteLater();
    if (!reply.isError()) set(darkFrom(unwrap(reply.value())));
  });
}

// The portal sends this signal for other settings too, hence the check of both namespace and key.
void ColorScheme::settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
  if (ns == kNamespace && key == kKey) set(darkFrom(unwrap(value.variant())));
}

void ColorScheme::set(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  Q_EMIT darkChanged();
}
