/*
 * Mirrors the properties of one remote interface as plain Qt values, with nested maps and arrays
 * unpacked. Construction subscribes and then asks for everything through refresh(); later signals
 * overwrite single entries, and fetch() gets those whose new value was not sent. Updates are
 * announced by changed(), which carries no names, so listeners read again what they need.
 */
#include "platform/linux/DBusPropertyGroup.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Nested containers arrive as QDBusArgument; turn them into plain values.
QVariant plain(const QVariant& v) {
  // A wrapper can hold another wrapper or a container, so the content goes through the same steps
  // again.
  if (v.userType() == qMetaTypeId<QDBusVariant>()) return plain(v.value<QDBusVariant>().variant());
  if (v.userType() != qMetaTypeId<QDBusArgument>()) return v;
  const auto arg = v.value<QDBusArgument>();
  switch (arg.currentType()) {
    case QDBusArgument::MapType: {
      QVariantMap out;
      arg.beginMap();
      // Reading moves a position inside the argument, so each entry must be opened, read and
      // closed in turn. Keys are read as strings, and values go through plain() again, which is
      // how a map within a map is unpacked.
      while (!arg.atEnd()) {
        QString key;
        QVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        out.insert(key, plain(value));
      }
      arg.endMap();
      return out;
    }
    case QDBusArgument::ArrayType: {
      QVariantList out;
      arg.beginArray();
      while (!arg.atEnd()) out.append(plain(arg.asVariant()));
      arg.endArray();
      return out;
    }
    // Only maps and arrays are opened here; a structure is not taken apart.
    default:
      return arg.asVariant();
  }
}
}  // namespace

QVariantMap dbusMap(const QVariant& value) {
  // A value that is not a map gives an empty one.
  return plain(value).toMap();
}

DBusPropertyGroup::DBusPropertyGroup(const QDBusConnection& bus, const QString& service, const QString& path,
                                     const QString& interface, int timeoutMs, QObject* parent)
    : QObject(parent),
      bus_(bus),
      service_(service),
      path_(path),
      interface_(interface),
      timeoutMs_(timeoutMs) {
  // Subscribed before the first GetAll is sent, so a change that happens in between is not missed.
  bus_.connect(service_, path_, kProps, QStringLiteral("PropertiesChanged"), this,
               SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
  refresh();
}

void DBusPropertyGroup::refresh() {
  QDBusMessage msg = QDBusMessage::createMethodCall(service_, path_, kProps, QStringLiteral("GetAll"));
  msg << interface_;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, timeoutMs_), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QVariantMap> reply = *w;
    const bool wasLoaded = loaded_;
    if (reply.isError()) {
      // Only a failure before the first answer sets the flag. After a good load, a failed refresh
      // leaves it false and keeps the old values; after a failed first load it stays true until a
      // refresh succeeds.
      failed_ = !wasLoaded || failed_;
    } else {
      failed_ = false;
      values_.clear();
      const QVariantMap raw = reply.value();
      for (auto it = raw.begin(); it != raw.end(); ++it) values_.insert(it.key(), plain(it.value()));
    }
    loaded_ = true;
    // Emitted once in the object's life, after the values and the failed flag are in place.
    if (!wasLoaded) Q_EMIT loadedChanged();
    Q_EMIT changed();
  });
}

void DBusPropertyGroup::fetch(const QString& name) {
  QDBusMessage msg = QDBusMessage::createMethodCall(service_, path_, kProps, QStringLiteral("Get"));
  msg << interface_ << name;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, timeoutMs_), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    QDBusPendingReply<QDBusVariant> reply = *w;
    if (reply.isError()) {
      // A value known to be out of date is dropped when it cannot be read again, so value() then
      // returns an invalid QVariant.
      values_.remove(name);
    } else {
      values_.insert(name, plain(reply.value().variant()));
    }
    Q_EMIT changed();
  });
}

void DBusPropertyGroup::onPropertiesChanged(const QString& interface, const QVariantMap& changedValues,
                                            const QStringList& invalidated) {
  if (interface != interface_) return;
  for (auto it = changedValues.begin(); it != changedValues.end(); ++it)
    values_.insert(it.key(), plain(it.value()));
  // Each name costs one Get and brings its own changed() later, apart from the one emitted below
  // for values already here.
  for (const QString& name : invalidated) fetch(name);
  if (!changedValues.isEmpty()) Q_EMIT changed();
}
