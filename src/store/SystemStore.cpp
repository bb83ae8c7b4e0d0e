/*
 * Turns battery, network, VPN, download and disk readings into stored state and toasts. Source
 * signals drive battery, network and download updates, while watchSystem() polls for VPN changes,
 * missed download signals and low disk space. Each part compares a new reading with the remembered
 * one, and for plug, network, VPN and download changes the first reading is only a baseline that
 * raises no toast. Toasts go out through the announce callback, whose second argument is true for
 * low battery, lost network, finished downloads and low disk.
 */
#include "store/SystemStore.h"

#include "l10n/L10n.h"
#include "model/Toast.h"
#include "platform/Clock.h"
#include "platform/NetInterfaces.h"
#include "platform/Paths.h"
#include "platform/Scheduler.h"
#include "sensors/NetInfo.h"
#include "settings/AppSettings.h"

#include <QLocale>
#include <algorithm>

bool LiveSystemProbes::vpnUp() {
  // The network service is asked first; the kernel's interfaces are read only when it reports no
  // VPN. An unreadable interface list counts as no VPN.
  if (network_ && network_->vpnActive()) return true;
  const auto interfaces = interfaces_.read();
  return interfaces && NetInfo::vpnUp(*interfaces);
}

std::optional<qint64> LiveSystemProbes::freeDisk() {
  return Disk::freeBytes(Paths::home());
}

SystemStore::SystemStore(Sources sources, AppSettings& settings, Announce announce, QObject* parent)
    : QObject(parent), sources_(sources), settings_(settings), announce_(std::move(announce)) {
  if (sources_.power) connect(sources_.power, &PowerSource::changed, this, &SystemStore::updateBattery);
  if (sources_.network)
    connect(sources_.network, &NetworkMonitor::pathChanged, this,
            [this](const NetPath& p) { networkChanged(p.online, p.wifi); });
  if (sources_.downloads)
    connect(sources_.downloads, &DownloadsFolder::changed, this, [this] {
      // The setting is looked up at each signal, so switching the module on or off needs no
      // reconnecting.
      if (settings_.on(ModuleID::downloads)) scanDownloads();
    });
}

// ---- Battery ------------------------------------------------------------------------------------

void SystemStore::updateBattery() {
  if (!settings_.on(ModuleID::battery)) {
    // Forgetting the reading makes the first one after switching back on a new baseline, so a plug
    // change made in between raises no toast.
    battery_.reset();
    Q_EMIT batteryChanged();  // written on every call
    return;
  }
  const auto raw = sources_.power ? sources_.power->read() : std::nullopt;
  // A failed read keeps the last known state and emits nothing.
  if (!raw) return;
  const BatteryState r =
      BatteryState::fromCounters(raw->current, raw->maximum, raw->charging, raw->onAdapter);
  const std::optional<BatteryState> previous = battery_;
  // Compared with the stored reading, so battery_ may only be overwritten further down.
  if (previous && previous->plugged != r.plugged) {
    Toast t;
    t.symbol = r.plugged ? QStringLiteral("bolt.fill") : QStringLiteral("powerplug.portrait");
    t.tint = r.plugged ? Tints::green() : Tints::gray();
    t.title = r.plugged ? L(QStringLiteral("Đang sạc")) : L(QStringLiteral("Đã rút sạc"));
    t.subtitle = QString::number(r.percent) + QLatin1Char('%');
    t.event = r.plugged ? SoundEvent::charging : SoundEvent::unplugged;
    t.compact = true;
    t.art = ToastArt::charge(r.percent, r.plugged);
    announce_(t, false);
  }
  if (r.plugged) {
    // Being plugged in re-arms the warning. Unplugged at 21% nothing happens, at 20% it warns
    // once, at 19% it stays quiet; after a spell on the charger it can warn again.
    lowBatteryWarned_ = false;
  } else if (r.percent <= 20 && !lowBatteryWarned_) {
    lowBatteryWarned_ = true;
    Toast t;
    t.symbol = QStringLiteral("battery.25percent");
    t.tint = Tints::red();
    t.title = L(QStringLiteral("Pin yếu"));
    t.subtitle = L(QStringLiteral("Còn {0}%"), r.percent);
    t.event = SoundEvent::lowBattery;
    announce_(t, true);
  }
  // An equal reading emits no signal, so bindings are not re-evaluated for nothing.
  if (previous && *previous == r) return;
  battery_ = r;
  Q_EMIT batteryChanged();
}

QVariant SystemStore::batteryValue() const {
  if (!battery_) return {};
  return QVariantMap{{QStringLiteral("percent"), battery_->percent},
                     {QStringLiteral("charging"), battery_->charging},
                     {QStringLiteral("plugged"), battery_->plugged},
                     {QStringLiteral("symbol"), battery_->symbol()}};
}

// ---- Network, VPN, downloads, disk --------------------------------------------------------------

namespace {
// Counted in calls of watchSystem(), about one minute at one call a second. Keep it even: odd
// calls return early, so an odd value would match only at every second multiple.
constexpr int kDownloadsSafetyTicks = 60;
}  // namespace

bool SystemStore::vpnNow() {
  return sources_.probes && sources_.probes->vpnUp();
}

void SystemStore::watchSystem() {
  ++systemTicks_;
  // Halves the polling rate: calls 2, 4, 6 and so on do the work.
  if (systemTicks_ % 2 == 1) return;
  // Passing the stored online value back leads networkChanged() into its VPN branch, so no
  // connection change is reported and the wifi argument has no effect. Until a first path update
  // has set vpnOn_, the VPN is not polled here.
  if (settings_.on(ModuleID::network) && vpnOn_ && *vpnOn_ != vpnNow())
    networkChanged(netOnline_.value_or(true), true);
  // A watched folder is read when it signals a change; the slow read is there in case one got lost.
  if (!settings_.on(ModuleID::downloads))
    downloadNames_.reset();
  else if (!downloadNames_ || !sources_.downloads || !sources_.downloads->watched() ||
           systemTicks_ % kDownloadsSafetyTicks == 0)
    scanDownloads();
  // True at calls 2, 602, 1202: soon after the start, then about every ten minutes. The remainder
  // must be even to get past the early return.
  if (settings_.on(ModuleID::health) && systemTicks_ % 600 == 2) checkDisk();
}

void SystemStore::networkChanged(bool online, bool wifi) {
  const bool vpn = vpnNow();
  if (!netOnline_) {
    // The first update only sets the baseline.
    netOnline_ = online;
  } else if (!settings_.on(ModuleID::network)) {
    // With the module off the state is still followed, so switching it on does not announce an old
    // change.
    netOnline_ = online;
  } else if (online == *netOnline_) {
    if (vpnOn_ && *vpnOn_ != vpn) {
      Toast t;
      t.symbol = vpn ? QStringLiteral("lock.shield.fill") : QStringLiteral("lock.open.fill");
      t.tint = vpn ? Tints::blue() : Tints::gray();
      t.title = vpn ? L(QStringLiteral("VPN đã bật")) : L(QStringLiteral("VPN đã tắt"));
      t.subtitle = t.title;
      t.event = SoundEvent::netUp;
      t.compact = true;
      announce_(t, false);
    }
  } else {
    // netOnline_ keeps its old value during the two seconds, so a short drop that recovers causes
    // neither a toast nor a changed property.
    Scheduler::instance().after(2.0, this, [this, online, wifi] { recheck(online, wifi); });
  }
  // Stored in every branch; a VPN change that comes together with an online change is therefore
  // recorded without its own toast.
  vpnOn_ = vpn;
  Q_EMIT netChanged();
}

void SystemStore::recheck(bool online, bool wifi) {
  const auto path = sources_.network ? sources_.network->current() : std::nullopt;
  if (path && path->online != online) return;  // the change did not last
  // Several updates can each queue a recheck; the first one stores the state and the later ones
  // end here, which keeps it to one toast.
  if (netOnline_ && *netOnline_ == online) return;
  netOnline_ = online;
  Toast t;
  if (online) {
    t.symbol = wifi ? QStringLiteral("wifi") : QStringLiteral("network");
    t.tint = Tints::green();
    t.title = L(QStringLiteral("Đã có mạng lại"));
    t.subtitle = wifi ? L(QStringLiteral("Wi‑Fi đã kết nối")) : L(QStringLiteral("Đã kết nối"));
    t.event = SoundEvent::netUp;
    t.compact = true;
    announce_(t, false);
  } else {
    t.symbol = QStringLiteral("wifi.slash");
    t.tint = Tints::red();
    t.title = L(QStringLiteral("Mất kết nối mạng"));
    t.subtitle = L(QStringLiteral("Kiểm tra Wi‑Fi hoặc dây mạng"));
    t.event = SoundEvent::netDown;
    announce_(t, true);
  }
  Q_EMIT netChanged();
}

void SystemStore::scanDownloads() {
  if (!sources_.downloads) return;
  const auto names = sources_.downloads->names();
  // An unreadable folder keeps the old set; treating it as empty would make every file look new at
  // the next scan.
  if (!names) return;
  const QSet<QString> finished = Downloads::finished(*names);
  if (!downloadNames_) {
    downloadNames_ = finished;
    return;
  }
  QStringList fresh;
  for (const QString& n : finished)
    if (!downloadNames_->contains(n)) fresh << n;
  // Set order is arbitrary; sorting gives the toasts a stable order by name.
  std::sort(fresh.begin(), fresh.end());
  const QDateTime now = Clock::instance().now();
  for (const QString& name : fresh) {
    const auto created = sources_.downloads->created(name);
    // Only files created less than 1800 seconds (30 minutes) ago are announced: 29 minutes passes,
    // 31 does not. This keeps older files that are moved or renamed into the folder quiet.
    if (!created || double(created->msecsTo(now)) / 1000.0 >= 1800) continue;
    Toast t;
    t.symbol = QStringLiteral("arrow.down.circle.fill");
    t.tint = Tints::blue();
    t.title = L(QStringLiteral("Đã tải xong"));
    t.subtitle = name;
    t.event = SoundEvent::downloadDone;
    t.url = QUrl::fromLocalFile(sources_.downloads->path() + QLatin1Char('/') + name);
    t.action = L(QStringLiteral("Mở nơi lưu"));
    announce_(t, true);
  }
  // Replaces the set rather than adding to it, so a name that was deleted and later returns counts
  // as new.
  downloadNames_ = finished;
}

void SystemStore::checkDisk(std::optional<qint64> freeBytes) {
  if (!freeBytes) freeBytes = sources_.probes ? sources_.probes->freeDisk() : std::nullopt;
  if (!freeBytes) return;
  const double gb = double(*freeBytes) / 1e9;
  // The gap between the two limits stops repeated warnings around one value: 9.8 GB warns, 12 GB
  // changes nothing, 15.2 GB re-arms, and the next fall below 10 GB warns again. GB here means
  // 10^9 bytes.
  if (gb < 10 && !diskWarned_) {
    diskWarned_ = true;
    Toast t;
    t.symbol = QStringLiteral("internaldrive.fill");
    t.tint = Tints::orange();
    t.title = L(QStringLiteral("Ổ đĩa sắp đầy"));
    // The figure is written the way the interface language writes numbers.
    const QString figure = L10n::locale().toString(gb, 'f', 1);
    t.subtitle = L10n::text(QStringLiteral("Còn %.1f GB trống"), L10n::current())
                     .replace(QStringLiteral("%.1f"), figure);
    t.event = SoundEvent::warning;
    // Opening reveals the home folder in the file manager, where space is freed.
    t.url = QUrl::fromLocalFile(Paths::home());
    t.action = L(QStringLiteral("Dọn ổ đĩa"));
    announce_(t, true);
  } else if (gb > 15) {
    diskWarned_ = false;
  }
}
