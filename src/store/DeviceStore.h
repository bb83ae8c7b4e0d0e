#pragma once
#include <QAbstractListModel>
#include <QObject>
#include <QSet>
#include <memory>
#include <optional>

#include "platform/Background.h"
#include "sensors/Devices.h"
#include "store/Tints.h"

class AppSettings;

// The connected devices as a list for the devices card: roles id, name, symbol, battery (text or
// empty), lowest (percent, -1 when unknown), art (key or empty).
class DeviceListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, SymbolRole, BatteryRole, LowestRole, ArtRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void set(const QList<Device>& devices);

 private:
  QList<Device> devices_;
};

// Connected Bluetooth and USB devices: scans in the background, announces connections,
// disconnections and low batteries, and publishes the list. Main thread.
class DeviceStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(DeviceListModel* devices READ deviceModel CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY devicesChanged)

 public:
  DeviceStore(std::shared_ptr<BluetoothSource> bluetooth, QString usbRoot, AppSettings& settings,
              Announce announce, QObject* parent = nullptr);

  // Starts a scan unless one runs; with the devices module off, empties the list instead. The
  // Bluetooth service is asked after it signalled a change (or after a failed answer), and once a
  // minute of scans regardless; the USB devices, which signal nothing, are read by every scan.
  void scanDevices();
  // A scan now and another 2 s later: the output device or the Bluetooth devices changed.
  void rescanSoon();
  // Applies one scan result (nothing: the scan failed, and nothing changes).
  void devicesFound(const std::optional<QList<Device>>& scan);

  const QList<Device>& devices() const { return devices_; }
  DeviceListModel* deviceModel() { return &model_; }
  int count() const { return int(devices_.size()); }
  bool busy() const { return reader_.busy(); }
  bool scanned() const { return scanned_; }
  const QSet<QString>& lowDevices() const { return lowDevices_; }

 Q_SIGNALS:
  void devicesChanged();

 private:
  void setDevices(const QList<Device>& devices);
  std::shared_ptr<BluetoothSource> bluetooth_;
  QString usbRoot_;
  AppSettings& settings_;
  Announce announce_;
  QList<Device> devices_;
  DeviceListModel model_;
  bool scanned_ = false;
  QSet<QString> lowDevices_;
  struct Scan {
    std::optional<QList<BluetoothDevice>> bluetooth;
    std::optional<QList<Device>> devices;
  };
  BackgroundReader<Scan> reader_;
  quint64 followUp_ = 0;                                 // the pending scan two seconds after a change
  std::optional<QList<BluetoothDevice>> bluetoothSeen_;  // the service's last answer
  bool bluetoothStale_ = true;
  int scansSinceBluetooth_ = 0;
};
