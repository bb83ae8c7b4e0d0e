/*
 * Publishes a service through a chain of D-Bus calls, EntryGroupNew, AddService and Commit, each
 * sent from the answer to the one before. The round number captured at the start tells each answer
 * whether a later advertise() or withdraw() has overtaken it. A bus that is not connected ends the
 * attempt without a signal.
 */
#include "platform/linux/AvahiAdvertiser.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Avahi");
const QString kServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kEntryGroup = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
constexpr int kTimeoutMs = 3000;
constexpr int kIfUnspec = -1, kProtoUnspec = -1;
}  // namespace

AvahiAdvertiser::AvahiAdvertiser(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  // Qt can only marshal the list of byte arrays passed to AddService once its type is registered.
  qDBusRegisterMetaType<QList<QByteArray>>();
}

AvahiAdvertiser::~AvahiAdvertiser() {
  if (!group_.isEmpty()) freeGroup(group_);
}

void AvahiAdvertiser::freeGroup(const QString& path) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, path, kEntryGroup, QStringLiteral("Free"));
  bus_.asyncCall(m, kTimeoutMs);
}

void AvahiAdvertiser::withdraw() {
  // Makes the answers still under way stale, including one for a group whose path is not known yet
  // and so cannot be freed here.
  ++round_;
  if (!group_.isEmpty()) freeGroup(group_);
  group_.clear();
}

void AvahiAdvertiser::advertise(const QString& name, const QString& type, quint16 port) {
  withdraw();
  const quint64 round = round_;
  if (!bus_.isConnected()) return;
  QDBusMessage m =
      QDBusMessage::createMethodCall(kService, QStringLiteral("/"), kServer, QStringLiteral("EntryGroupNew"));
  auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m, kTimeoutMs), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, round, name, type, port] {
    w->deleteLater();
    QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      Q_EMIT failed(reply.error().name());
      return;
    }
    const QString path = reply.value().path();
    // Two quick advertise() calls give rounds 1 and 2; the first answer then finds 1 against 2 and
    // frees its own group, which group_ never held.
    if (round != round_) {
      freeGroup(path);
      return;
    }
    group_ = path;
    QDBusMessage add =
        QDBusMessage::createMethodCall(kService, path, kEntryGroup, QStringLiteral("AddService"));
    // The C++ types decide the D-Bus signature, so the flags must stay unsigned and the port 16
    // bits wide.
    add << kIfUnspec << kProtoUnspec << 0u << name << type << QString() << QString()
        << QVariant::fromValue<quint16>(port) << QVariant::fromValue(QList<QByteArray>());
    auto* w2 = new QDBusPendingCallWatcher(bus_.asyncCall(add, kTimeoutMs), this);
    connect(w2, &QDBusPendingCallWatcher::finished, this, [this, w2, round, path, name] {
      w2->deleteLater();
      if (w2->isError()) Q_EMIT failed(w2->error().name() + QStringLiteral(": ") + w2->error().message());
      // An overtaken round just stops: its path was in group_, so withdraw() has already freed it.
      if (w2->isError() || round != round_) return;
      QDBusMessage commit =
          QDBusMessage::createMethodCall(kService, path, kEntryGroup, QStringLiteral("Commit"));
      auto* w3 = new QDBusPendingCallWatcher(bus_.asyncCall(commit, kTimeoutMs), this);
      connect(w3, &QDBusPendingCallWatcher::finished, this, [this, w3, round, name] {
        w3->deleteLater();
        if (w3->isError()) Q_EMIT failed(w3->error().name());
        if (!w3->isError() && round == round_) Q_EMIT committed(name);
      });
    });
  });
}
