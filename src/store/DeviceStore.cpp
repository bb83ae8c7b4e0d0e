/*
 * Tracks the connected devices by comparing each scan with the list before it. A timer call or a
 * Bluetooth change leads to scanDevices, which reads on a background thread and hands the result
 * to devicesFound on the main one. That announces the differences and low batteries, then passes a
 * changed list to the model. The cached Bluetooth answer and its stale flag decide whether a scan
 * asks the service again or reads only USB anew.
 */
#include "store/DeviceStore.h"

#include "l10n/L10n.h"
#include "model/Toast.h"
#include "platform/AppLog.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"

// The list is flat: a valid parent is a device, which has no children.
int DeviceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(devices_.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= devices_.size()) return {};
  const Device& d = devices_.at(index.row());
  switch (role) {
    case IdRole:
      return d.id;
    case Qt::DisplayRole:
    case NameRole:
      return d.name;
    case SymbolRole:
      return d.symbol;
    case BatteryRole:
      return d.battery.value_or(QString());
    case LowestRole:
      return d.lowest.value_or(-1);
    case ArtRole:
      return d.art.value_or(QString());
    default:
      return {};
  }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const {
  return {{IdRole, "id"},           {NameRole, "name"},     {SymbolRole, "symbol"},
          {BatteryRole, "battery"}, {LowestRole, "lowest"}, {ArtRole, "art"}};
}

// A full reset, as no row-by-row difference is worked out; views drop their rows and read them all
// again.
void DeviceListModel::set(const QList<Device>& devices) {
  beginResetModel();
  devices_ = devices;
  endResetModel();
}

DeviceStore::DeviceStore(std::shared_ptr<BluetoothSource> bluetooth, QString usbRoot, AppSettings& settings,
                         Announce announce, QObject* parent)
    : QObject(parent),
      bluetooth_(std::move(bluetooth)),
      usbRoot_(std::move(usbRoot)),
      settings_(settings),
      announce_(std::move(announce)),
      model_(this) {
  if (bluetooth_) connect(bluetooth_.get(), &BluetoothSource::changed, this, &DeviceStore::rescanSoon);
}

void DeviceStore::setDevices(const QList<Device>& devices) {
  devices_ = devices;
  // The model is filled before the signal, so a listener finds the count and the rows in
  // agreement.
  model_.set(devices_);
  Q_EMIT devicesChanged();
}

namespace {
// Scans (one each 5 s) between two asks of a Bluetooth service that signalled nothing.
constexpr int kBluetoothEvery = 12;
}  // namespace

void DeviceStore::scanDevices() {
  if (!settings_.on(ModuleID::devices)) {
    if (!devices_.isEmpty()) setDevices({});
    // Makes the first scan after the module comes back on a silent baseline, so devices connected
    // all along are not announced. Dropping the cached answer makes that scan ask Bluetooth.
    scanned_ = false;
    bluetoothSeen_.reset();
    return;
  }
  // Returns before the flag and counter change, so a change signalled during a running scan stays
  // marked for the next one.
  if (reader_.busy() || !bluetooth_) return;
  // The counter rises only when neither earlier condition holds. After an ask at 0, eleven scans
  // reuse the answer and the twelfth asks, which is 60 s at one scan each 5 s.
  const bool ask = bluetoothStale_ || !bluetoothSeen_ || ++scansSinceBluetooth_ >= kBluetoothEvery;
  if (ask) {
    // A change signalled while this scan runs asks again.
    bluetoothStale_ = false;
    scansSinceBluetooth_ = 0;
  }
  const std::optional<QList<BluetoothDevice>> known = ask ? std::nullopt : bluetoothSeen_;
  auto bluetooth = bluetooth_;
  const QString usbRoot = usbRoot_;
  // The reading step works on copies and a shared pointer, and never touches this store's members
  // from the background thread.
  reader_.start(
      this,
      [bluetooth, usbRoot, known] {
        Scan s;
        s.bluetooth = known ? known : bluetooth->connected();
        // Without a Bluetooth answer the devices stay unset, which devicesFound takes as a failed
        // scan. An empty list would instead announce every device as disconnected.
        if (s.bluetooth) s.devices = Devices::scan(*s.bluetooth, usbRoot);
        return s;
      },
      [this, ask](const Scan& s) {
        if (ask) {
          // Only a fresh answer is stored; a failed one clears the cache and makes the next scan
          // ask again.
          bluetoothSeen_ = s.bluetooth;
          if (!s.bluetooth) bluetoothStale_ = true;
        }
        devicesFound(s.devices);
      });
}

void DeviceStore::rescanSoon() {
  bluetoothStale_ = true;
  scanDevices();
  // A burst of changes leaves one follow-up, two seconds after the last of them.
  Scheduler::instance().cancel(followUp_);
  // Changes at 0, 0.5 and 1 s leave one follow-up at 3 s, since each call cancels the one before.
  followUp_ = Scheduler::instance().after(2.0, this, [this] {
    followUp_ = 0;
    bluetoothStale_ = true;
    scanDevices();
  });
}

void DeviceStore::devicesFound(const std::optional<QList<Device>>& scan) {
  if (!scan) {
    appLog(QStringLiteral("devices.log"), QStringLiteral("device scan failed; the list stays as it was"));
    return;
  }
  // The module may have been switched off while the scan ran.
  if (!settings_.on(ModuleID::devices)) return;
  const QList<Device>& found = *scan;
  auto has = [](const QList<Device>& list, const QString& id) {
    return std::any_of(list.begin(), list.end(), [&](const Device& d) { return d.id == id; });
  };
  // The first reading has nothing to be compared with, so it announces no connections. Low
  // batteries below are announced even then.
  if (scanned_) {
    const QColor tint = settings_.color(ModuleID::devices).value_or(Tints::blue());
    for (const Device& d : found) {
      if (has(devices_, d.id)) continue;
      Toast t;
      t.symbol = d.symbol;
      t.tint = tint;
      t.title = L(QStringLiteral("{0} đã kết nối"), d.name);
      t.subtitle = d.battery ? *d.battery : L(QStringLiteral("Sẵn sàng"));
      t.event = SoundEvent::deviceOn;
      t.art = ToastArt::device(d.art, d.symbol, true);
      announce_(t, false);
    }
    for (const Device& d : devices_) {
      if (has(found, d.id)) continue;
      Toast t;
      t.symbol = d.symbol;
      t.tint = Tints::gray();
      t.title = L(QStringLiteral("{0} đã ngắt kết nối"), d.name);
      t.event = SoundEvent::deviceOff;
      t.art = ToastArt::device(d.art, d.symbol, false);
      announce_(t, false);
    }
  }
  for (const Device& d : found) {
    if (!d.lowest) continue;
    // The gap between 15 and 31 prevents repeated warnings: 15 warns, 20 and then 14 stay silent,
    // 31 clears the mark, and the next 15 warns again. An unknown level changes nothing, and a
    // disconnected device keeps its mark.
    if (*d.lowest <= 15) {
      if (lowDevices_.contains(d.id)) continue;
      lowDevices_.insert(d.id);
      Toast t;
      t.symbol = QStringLiteral("battery.25percent");
      t.tint = Tints::red();
      t.title = L(QStringLiteral("Pin {0} yếu"), d.name);
      t.subtitle = d.battery.value_or(QString());
      t.event = SoundEvent::lowBattery;
      announce_(t, true);
    } else if (*d.lowest >= 31) {
      lowDevices_.remove(d.id);
    }
  }
  scanned_ = true;
  if (found != devices_) setDevices(found);
}
