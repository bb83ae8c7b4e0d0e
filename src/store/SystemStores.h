#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "model/CalendarSource.h"
#include "platform/Backlight.h"
#include "store/CalendarStore.h"
#include "store/DeviceStore.h"
#include "store/ModuleTick.h"
#include "store/SensorStore.h"
#include "store/Sources.h"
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

  // Reads battery, devices and calendar once, and starts the 1 s system checks. The store's tick
  // reaches the steps below through the module steps the composition root hands it.
  void plug();
  // The microphone and camera sample of every second: it runs after the store's tick and before
  // the system checks (the sensors' reader is made later, with the panel).
  void setSensorSample(std::function<void()> sample) { sensorSample_ = std::move(sample); }
  // The per-module step of the tick (battery, devices, calendar, countdown end).
  void runModules(const QDateTime& now);
  // Temperatures, read by their own timing.
  void updateThermals(const QDateTime& now);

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
  std::function<void()> sensorSample_;
};

// The tick's module steps that belong to the system stores: their modules and the temperatures.
// Fans and now playing are not theirs. The stores may be gone first.
class SystemSteps : public ModuleSteps {
 public:
  explicit SystemSteps(SystemStores* stores) : stores_(stores) {}
  void thermals(const QDateTime& now) override {
    if (stores_) stores_->updateThermals(now);
  }
  void fans(const QDateTime&, bool) override {}
  void refreshNowPlaying() override {}
  void clearNowPlaying() override {}
  void modules(const QDateTime& now) override {
    if (stores_) stores_->runModules(now);
  }

 private:
  QPointer<SystemStores> stores_;
};
