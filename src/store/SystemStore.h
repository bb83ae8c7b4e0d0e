#pragma once
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <optional>

#include "model/BatteryState.h"
#include "platform/DownloadsFolder.h"
#include "platform/NetInterfaces.h"
#include "platform/Network.h"
#include "platform/PowerSource.h"
#include "store/Tints.h"

class AppSettings;

// The probes the system checks poll: whether a VPN tunnel is up, the free space of the home volume.
class SystemProbes {
 public:
  virtual ~SystemProbes() = default;
  virtual bool vpnUp() = 0;
  virtual std::optional<qint64> freeDisk() = 0;
};

// Interfaces of the kernel (tun, wg, ppp by name or kind) or a VPN connection of the network
// service; statvfs of the home folder.
class LiveSystemProbes : public SystemProbes {
 public:
  explicit LiveSystemProbes(const NetworkMonitor* network = nullptr) : network_(network) {}
  bool vpnUp() override;
  std::optional<qint64> freeDisk() override;

 private:
  const NetworkMonitor* network_;
  NetInterfaceWatch interfaces_;
};

// Battery, network and VPN changes, finished downloads and free disk space.
// Main thread; each source may be missing, which makes its part do nothing.
class SystemStore : public QObject {
  Q_OBJECT
  // {percent, charging, plugged, symbol} or null.
  Q_PROPERTY(QVariant battery READ batteryValue NOTIFY batteryChanged)
  // null until the first path update.
  Q_PROPERTY(QVariant online READ onlineValue NOTIFY netChanged)
  Q_PROPERTY(QVariant vpn READ vpnValue NOTIFY netChanged)

 public:
  struct Sources {
    PowerSource* power = nullptr;
    NetworkMonitor* network = nullptr;
    DownloadsFolder* downloads = nullptr;
    SystemProbes* probes = nullptr;
  };
  SystemStore(Sources sources, AppSettings& settings, Announce announce, QObject* parent = nullptr);

  // Battery: the module's reading, power toasts on plug changes, one low-battery toast per discharge.
  void updateBattery();
  const std::optional<BatteryState>& battery() const { return battery_; }
  bool lowBatteryWarned() const { return lowBatteryWarned_; }

  // The system checks, every second after the tick; they act on every second call.
  void watchSystem();
  int systemTicks() const { return systemTicks_; }
  void networkChanged(bool online, bool wifi);
  void scanDownloads();
  // The low-disk warning below 10 GB, re-armed above 15 GB; reads the free space when none is given.
  void checkDisk(std::optional<qint64> freeBytes = std::nullopt);
  const std::optional<bool>& netOnline() const { return netOnline_; }
  const std::optional<bool>& vpnOn() const { return vpnOn_; }
  const std::optional<QSet<QString>>& downloadNames() const { return downloadNames_; }
  bool diskWarned() const { return diskWarned_; }

  QVariant batteryValue() const;
  QVariant onlineValue() const { return netOnline_ ? QVariant(*netOnline_) : QVariant(); }
  QVariant vpnValue() const { return vpnOn_ ? QVariant(*vpnOn_) : QVariant(); }

 Q_SIGNALS:
  void batteryChanged();
  void netChanged();

 private:
  void recheck(bool online, bool wifi);
  bool vpnNow();
  Sources sources_;
  AppSettings& settings_;
  Announce announce_;
  std::optional<BatteryState> battery_;
  bool lowBatteryWarned_ = false;
  int systemTicks_ = 0;
  std::optional<bool> netOnline_;
  std::optional<bool> vpnOn_;
  std::optional<QSet<QString>> downloadNames_;
  bool diskWarned_ = false;
};
