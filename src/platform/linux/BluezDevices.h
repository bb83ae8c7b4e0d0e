#pragma once
#include <QDBusConnection>
#include <QPair>

#include "platform/Bluetooth.h"

// BlueZ on the given bus (the system bus in the application): GetManagedObjects with a time-out,
// and a change signal for every PropertiesChanged, InterfacesAdded and InterfacesRemoved.
class BluezDevices : public BluetoothSource {
  Q_OBJECT
 public:
  explicit BluezDevices(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
  std::optional<QList<BluetoothDevice>> connected() override;

  // "bluetooth:v004Cp200Ed0100" or "usb:v046DpC52Bd1200": vendor and product ids.
  static std::optional<QPair<quint16, quint16>> modalias(const QString& text);

 private Q_SLOTS:
  void onSignal();
  void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  QDBusConnection bus_;
};
