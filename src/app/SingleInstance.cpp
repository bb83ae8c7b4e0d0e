#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaObject>

SingleInstance::Decision SingleInstance::decide(bool busUp, bool nameOwned, bool otherRunning) {
  if (busUp) return nameOwned ? Decision::Run : Decision::HandOver;
  return otherRunning ? Decision::Leave : Decision::Run;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  if (service_.isEmpty()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QString::fromLatin1(kPath));
  bus.unregisterService(service_);
}

bool SingleInstance::busUp() {
  return QDBusConnection::sessionBus().isConnected();
}

bool SingleInstance::claim(const QString& service) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* iface = bus.interface();
  if (!iface) return false;
  const auto reply = iface->registerService(service, QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return false;
  service_ = service;
  bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots);
  return true;
}

bool SingleInstance::handOver(const QStringList& files, const QString& service, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  auto call = [&](const QString& method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, QString::fromLatin1(kPath),
                                                    QString::fromLatin1(kInterface), method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
  };
  // Files opened with the application are imported; a plain start is a reopen.
  if (!files.isEmpty()) return call(QStringLiteral("OpenFiles"), {files});
  return call(QStringLiteral("ShowSettings"), {});
}

// Both answer at once and act on the next turn, so the caller never waits for a window.
void SingleInstance::ShowSettings() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (onShowSettings) onShowSettings();
      },
      Qt::QueuedConnection);
}

void SingleInstance::OpenFiles(const QStringList& paths) {
  QMetaObject::invokeMethod(
      this,
      [this, paths] {
        if (onOpenFiles) onOpenFiles(paths);
      },
      Qt::QueuedConnection);
}

bool SingleInstance::installUpdate(const QString& service, int timeoutMs) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const QDBusMessage m = QDBusMessage::createMethodCall(
      service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("InstallUpdate"));
  return bus.call(m, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::InstallUpdate() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (onInstallUpdate) onInstallUpdate();
      },
      Qt::QueuedConnection);
}
