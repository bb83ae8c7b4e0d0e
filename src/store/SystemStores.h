#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "model/CalendarSource.h"
#include "platform/Backlight.h"
#include "store/CalendarStore.h"
#include "store/DeviceStore.h"
#include "store/ModuleTick.h"
#include "store/SensorStore.h"
#include "store/SystemStore.h"

class Model;

// Devices, temperatures, battery, levels, network, downloads, disk and calendar next to the central
// store: made from their sources, plugged into its tick by plug(). Main thread.
class SystemStores : public QObject {
  Q_OBJECT
 public:
  struct Sources {
    std::shared_ptr<BluetoothSource> bluetooth;
    QString usbRoot = UsbDevices::defaultRoot();
    std::shared_ptr<TemperatureSource> temperatures;
    std::unique_ptr<PowerSource> power;
    std::unique_ptr<NetworkMonitor> network;
    std::unique_ptr<DownloadsFolder> downloads;
    std::unique_ptr<BrightnessSource> brightness;
    std::unique_ptr<SystemProbes> probes;
    std::unique_ptr<CalendarSource> calendar;
  };

  SystemStores(Model& model, Sources sources, QObject* parent = nullptr);
  ~SystemStores() override;

  // Sets the store's per-module step and temperature step, reads battery, devices and calendar once,
  // and starts the 1 s system checks.
  void plug();

  DeviceStore& devices() { return *devices_; }
  SensorStore& sensors() { return *sensors_; }
  SystemStore& system() { return *system_; }
  CalendarStore& calendar() { return *calendar_; }
  ModuleTick& moduleTick() { return *tick_; }
  const std::shared_ptr<TemperatureSource>& temperatureSource() const { return sources_.temperatures; }
  // The display's brightness for the 0.15 s level sample (the audio store's), when it can be read.
  std::optional<double> brightness() const;

  // Whether a fan is under the user's control (temperatures are then read every 5 s); the fan code
  // sets it.
  std::function<bool()> fanControlled;

 private:
  class Host;
  Model& model_;
  Sources sources_;
  std::unique_ptr<Dismissals> dismissals_;
  DeviceStore* devices_ = nullptr;
  SensorStore* sensors_ = nullptr;
  SystemStore* system_ = nullptr;
  CalendarStore* calendar_ = nullptr;
  std::unique_ptr<Host> host_;
  std::unique_ptr<ModuleTick> tick_;
  quint64 systemTimer_ = 0;
};
