/*
 * Hands back device, sensor, power, network and probe values that the test assigns. The Bluetooth
 * and temperature doubles guard their values with a mutex, so a test can change them while another
 * thread reads; the other doubles have no locking. Setting a value sends no signal, apart from
 * move() on the network double, so Bluetooth changes need a separate fire().
 */
#pragma once
#include "platform/Bluetooth.h"
#include "platform/Network.h"
#include "platform/PowerSource.h"
#include "platform/Temperatures.h"
#include "store/SystemStore.h"

#include <QMutex>
#include <atomic>

// Test doubles of the device, sensor and system sources, set by the test.

// Answers what the test set; connected() may run on a worker thread.
class FakeBluetooth : public BluetoothSource {
 public:
  void set(std::optional<QList<BluetoothDevice>> devices) {
    QMutexLocker lock(&mutex_);
    devices_ = std::move(devices);
  }
  std::optional<QList<BluetoothDevice>> connected() override {
    QMutexLocker lock(&mutex_);
    // Incremented under the same lock as the data, so concurrent reads are not lost from the
    // count.
    ++reads;
    return devices_;
  }
  void fire() { Q_EMIT changed(); }
  int reads = 0;

 private:
  QMutex mutex_;
  // Starts as an empty list, meaning no devices connected, which differs from nullopt.
  std::optional<QList<BluetoothDevice>> devices_ = QList<BluetoothDevice>{};
};

class FakeTemperatures : public TemperatureSource {
 public:
  void set(QList<TemperatureSensor> s) {
    QMutexLocker lock(&mutex_);
    sensors_ = std::move(s);
  }
  QList<TemperatureSensor> read() const override {
    QMutexLocker lock(&mutex_);
    ++reads;
    return sensors_;
  }
  bool present() const override { return hasInputs; }
  // Mutable, like the mutex, because read() is const yet has to count and lock.
  mutable int reads = 0;
  // Atomic because present() reads it without taking the mutex.
  std::atomic<bool> hasInputs = true;

 private:
  mutable QMutex mutex_;
  QList<TemperatureSensor> sensors_;
};

class FakePower : public PowerSource {
 public:
  std::optional<PowerSupply::BatteryReading> reading;
  std::optional<PowerSupply::BatteryReading> read() override { return reading; }
  void set(int percent, bool plugged, bool charging = false) {
    reading = PowerSupply::BatteryReading{percent, 100, charging, plugged};
  }
};

class FakeNetwork : public NetworkMonitor {
 public:
  std::optional<NetPath> path;
  bool vpn = false;
  std::optional<NetPath> current() const override { return path; }
  bool vpnActive() const override { return vpn; }
  void move(bool online, bool wifi) {
    // Stored before the signal, so a slot that calls current() sees the path it was just told
    // about.
    path = NetPath{online, wifi};
    Q_EMIT pathChanged(*path);
  }
};

class FakeProbes : public SystemProbes {
 public:
  bool vpn = false;
  std::optional<qint64> free;
  bool vpnUp() override { return vpn; }
  std::optional<qint64> freeDisk() override { return free; }
};
