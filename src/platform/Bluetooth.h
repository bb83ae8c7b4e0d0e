#pragma once
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// One Bluetooth device the system's Bluetooth service knows as connected.
struct BluetoothDevice {
  QString address;
  QString name;                   // the user's alias, else the device's own name
  QString icon;                   // freedesktop icon name the service gives its kind ("input-mouse")
  std::optional<int> battery;     // percent, when the device reports one
  std::optional<quint16> vendor;  // from the device's modalias
  std::optional<quint16> product;
  bool operator==(const BluetoothDevice&) const = default;
};

// The connected Bluetooth devices. connected() blocks (one bus call with a time-out) and may run on
// any thread; changed() fires on the main thread when a device connects, disconnects or its battery
// moves.
class BluetoothSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Nothing when the read failed (time-out, error answer); an empty list when there is no
  // Bluetooth service or no connected device.
  virtual std::optional<QList<BluetoothDevice>> connected() = 0;

 Q_SIGNALS:
  void changed();
};

// BlueZ on the given bus (the system bus in the application).
class BluezDevices : public BluetoothSource {
  Q_OBJECT
 public:
  explicit BluezDevices(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
  std::optional<QList<BluetoothDevice>> connected() override;

  // "bluetooth:v004Cp200Ed0100" or "usb:v046DpC52Bd1200": vendor and product ids.
  static std::optional<QPair<quint16, quint16>> modalias(const QString& text);

 private Q_SLOTS:
  void onSignal();

 private:
  QDBusConnection bus_;
};
