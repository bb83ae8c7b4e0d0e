/*
 * Connects the session-bus signal to the onScenario callback, but only for a channel created
 * enabled; deliver() checks that again itself, since it is public and can be called without
 * start().
 */
#include "app/DemoChannel.h"

#include <QDBusConnection>
#include <QDBusMessage>

DemoChannel::DemoChannel(bool enabled, QObject* parent) : QObject(parent), enabled_(enabled) {}

bool DemoChannel::start() {
  if (!enabled_) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  return bus.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                     QString::fromLatin1(kMember), this, SLOT(onSignal(QDBusMessage)));
}

void DemoChannel::onSignal(const QDBusMessage& message) {
  deliver(message.arguments());
}

void DemoChannel::deliver(const QVariantList& arguments) {
  if (!enabled_ || !onScenario) return;
  std::optional<QString> name;
  // Without a leading text argument the callback still runs, with nullopt as the name.
  if (!arguments.isEmpty() && arguments.first().typeId() == QMetaType::QString)
    name = arguments.first().toString();
  onScenario(name);
}
