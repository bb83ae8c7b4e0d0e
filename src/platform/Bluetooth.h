#pragma once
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
