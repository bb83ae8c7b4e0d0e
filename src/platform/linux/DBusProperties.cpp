/*
 * Keeps a local copy of the properties of one remote interface. The constructor only subscribes to
 * changes; the first values come from load(), which does not block, or loadNow(), which does. Both
 * end in apply(), which replaces the whole copy, while change signals overwrite single entries in
 * it.
 */
#include "platform/linux/DBusProperties.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kPropertiesIface = QStringLiteral("org.freedesktop.DBus.Properties");
}

// Takes off one wrapper at most and returns a plain value as it is, so callers need not know which
// kind they hold.
QVariant dbusValue(const QVariant& v) {
  if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
    return v.value<QDBusVariant>().variant();
  return v;
}

DBusProperties::DBusProperties(QDBusConnection bus, QString service, QString path, QString interface,
                               QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)) {
  bus_.connect(service_, path_, kPropertiesIface, QStringLiteral("PropertiesChanged"), this,
               SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
}

void DBusProperties::load() {
  // While a GetAll is under way no second one is sent. Without a bus, failed() is emitted from
  // inside this call, before it returns.
  if (pending_ || !bus_.isConnected()) {
    if (!bus_.isConnected()) Q_EMIT failed(QStringLiteral("no bus"));
    return;
  }
  pending_ = true;
  QDBusMessage msg =
      QDBusMessage::createMethodCall(service_, path_, kPropertiesIface, QStringLiteral("GetAll"));
  msg << interface_;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, kTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    // Cleared before any signal goes out, so a slot on loaded() or failed() can call load() again.
    pending_ = false;
    QDBusPendingReply<QVariantMap> reply = *w;
    if (reply.isError()) {
      Q_EMIT failed(reply.error().message());
      return;
    }
    apply(reply.value());
  });
}

bool DBusProperties::loadNow() {
  if (!bus_.isConnected()) return false;
  QDBusMessage msg =
      QDBusMessage::createMethodCall(service_, path_, kPropertiesIface, QStringLiteral("GetAll"));
  msg << interface_;
  const QDBusMessage answer = bus_.call(msg, QDBus::Block, kTimeoutMs);
  if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
  const QVariant first = answer.arguments().constFirst();
  QVariantMap all;
  // The untyped message may still hold the map in marshalled form; the typed reply in load() does
  // this step itself.
  if (first.userType() == qMetaTypeId<QDBusArgument>())
    first.value<QDBusArgument>() >> all;
  else
    all = first.toMap();
  apply(all);
  return true;
}

void DBusProperties::apply(const QVariantMap& all) {
  // Emptied first, so that properties the service no longer reports disappear.
  values_.clear();
  for (auto it = all.begin(); it != all.end(); ++it) values_.insert(it.key(), dbusValue(it.value()));
  loaded_ = true;
  Q_EMIT loaded();
  Q_EMIT changed(values_.keys());
}

void DBusProperties::onPropertiesChanged(const QString& interface, const QVariantMap& changedValues,
                                         const QStringList& invalidated) {
  if (interface != interface_) return;
  QStringList names;
  for (auto it = changedValues.begin(); it != changedValues.end(); ++it) {
    values_.insert(it.key(), dbusValue(it.value()));
    names << it.key();
  }
  if (!names.isEmpty()) Q_EMIT changed(names);
  // These names came without values. The old ones stay readable until the new answer replaces the
  // group.
  if (!invalidated.isEmpty()) load();
}
