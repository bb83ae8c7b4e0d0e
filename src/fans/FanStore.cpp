/*
 * Reads the fans on a pool thread and publishes the smoothed list on the main thread. A read goes
 * from updateFans to the pool and returns through a queued call to applyRead; reading_ lets one
 * run at a time, and readRequested_ remembers a forced request made meanwhile. An acknowledged
 * command stamps lastCommandAt_, which holds back unforced reads and makes applyRead drop those
 * begun earlier. Heat reported by thermalsRead or by the controller ends in fanOverheated, which
 * latches overheatWarned_ until the sensors cool.
 */
#include "fans/FanStore.h"

#include "fans/FanControl.h"
#include "fans/FanNotch.h"
#include "fans/SimulatedFanService.h"
#include "l10n/L10n.h"
#include "model/Tints.h"
#include "model/Toast.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "settings/Requirement.h"
#include "smc/HwmonSmc.h"
#include "smc/SimulatedSmc.h"
#include "smc/SmcTransport.h"

#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

FanStore::FanStore(FanControl* control, Reader reader, bool backendPresent, QObject* parent)
    : QObject(parent), control_(control), reader_(std::move(reader)), backendPresent_(backendPresent) {
  connect(control_, &FanControl::overheated, this, &FanStore::fanOverheated);
  connect(control_, &FanControl::commandAcknowledged, this, &FanStore::refreshFansAfterCommand);
}

FanStore::Reader FanStore::transportReader(std::shared_ptr<SmcTransport> transport,
                                           std::shared_ptr<QMutex> lock) {
  if (!lock) lock = std::make_shared<QMutex>();
  // The shared pointers captured here keep the transport and its mutex alive for a pool job that
  // outlasts the store.
  return [transport, lock] {
    QMutexLocker locker(lock.get());
    return Fans::read(*transport);
  };
}

FanStore* FanStore::makeDefault(bool simulated, QObject* parent) {
  std::shared_ptr<SmcTransport> transport;
  auto lock = std::make_shared<QMutex>();
  FanService* service = nullptr;
  if (simulated) {
    // The simulated machine answers the helper's commands too, so its fans can be set.
    transport.reset(SimulatedSmc::demo(true));
    service = new SimulatedFanService(transport, lock);
  } else {
    transport = std::make_shared<HwmonSmc>();
    service = new SocketFanService(SocketFanService::defaultSocket());
  }
  const bool present = simulated || Requirement::current().appleSilicon;
  auto* control = new FanControl(service, present);
  auto* store = new FanStore(control, transportReader(transport, lock), present, parent);
  control->setParent(store);
  // The service is no QObject, so nothing else would delete it; destroyed fires after FanControl's
  // own destructor body, which can therefore still use the service.
  QObject::connect(control, &QObject::destroyed, [service] { delete service; });
  return store;
}

void FanStore::setDragging(bool d) {
  if (d == dragging_) return;
  dragging_ = d;
  Q_EMIT draggingChanged();
}

void FanStore::setFanPanelOpen(bool open) {
  if (open == fanPanelOpen_) return;
  fanPanelOpen_ = open;
  Q_EMIT fanPanelOpenChanged();
  // The panel opens on fresh readings.
  if (open) updateFans(Clock::instance().now(), true);
}

void FanStore::updateFans(const QDateTime& now, bool force) {
  if (!backendPresent_) return;
  if (reading_) {
    // An unforced request is simply dropped, since a later tick asks again.
    if (force) readRequested_ = true;
    return;
  }
  if (!force) {
    const double interval = fanPanelOpen_ ? kPanelInterval : kInterval;
    if (lastCommandAt_ && lastCommandAt_->msecsTo(now) < qint64(kAfterCommand * 1000)) return;
    if (fansAt_ && fansAt_->msecsTo(now) < qint64(interval * 1000)) return;
  }
  fansAt_ = now;
  reading_ = true;
  QPointer<FanStore> self(this);
  Reader reader = reader_;
  // The job works on its own copy of the reader and leaves the store alone; the guarded pointer is
  // tested back on the main thread, as the store may be gone by then.
  QThreadPool::globalInstance()->start([self, reader, now] {
    const QList<FanReading> read = reader();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, now, read] {
          if (self) self->applyRead(now, read);
        },
        Qt::QueuedConnection);
  });
}

void FanStore::applyRead(const QDateTime& started, const QList<FanReading>& read) {
  // A read that began before the last acknowledged command may show the old state: dropped.
  if (!lastCommandAt_ || started >= *lastCommandAt_) {
    auto [fans, failures] = FanNotch::keepLastGood(fans_, read, failures_);
    fans_ = fans;
    failures_ = failures;
    Q_EMIT fansChanged();
    QSet<int> unavailable;
    for (auto it = failures_.begin(); it != failures_.end(); ++it)
      if (it.value() >= 3) unavailable.insert(it.key());
    if (unavailable != unavailable_) {
      unavailable_ = unavailable;
      Q_EMIT fanUnavailableChanged();
    }
    // The controller gets the raw read, not the smoothed list, so it never acts on values kept
    // from an earlier read.
    if (!overheatWarned_ && !read.isEmpty()) control_->tick(read, thermals_);
  }
  // Cleared for a dropped read too, or no read would ever start again, and before the repeat
  // below, which would otherwise return at once.
  reading_ = false;
  if (readRequested_) {
    readRequested_ = false;
    updateFans(Clock::instance().now(), true);
  }
}

void FanStore::thermalsRead(const QList<ThermalReading>& readings) {
  thermals_ = readings;
  Q_EMIT thermalsChanged();
  // The two limits form a dead band: 95 trips, 90 changes nothing, and the warning rearms once all
  // sensors are under 85. An empty list does neither.
  const auto hot = [](const ThermalReading& r) { return r.celsius >= kTrip; };
  if (std::any_of(readings.begin(), readings.end(), hot)) {
    fanOverheated();
  } else if (!readings.isEmpty() && std::all_of(readings.begin(), readings.end(),
                                                [](const ThermalReading& r) { return r.celsius < kRearm; })) {
    overheatWarned_ = false;
    control_->setHot(false);
  }
}

void FanStore::fanOverheated() {
  if (!FanChoiceCoding::needsControl(control_->choices()) || overheatWarned_) return;
  // Latched before the controller is called, so an overheated signal raised during those calls
  // returns early.
  overheatWarned_ = true;
  control_->setHot(true);
  control_->restoreAutomaticAndClose();
  Toast toast;
  toast.symbol = QStringLiteral("thermometer.high");
  toast.tint = Tints::red();
  toast.title = L(QStringLiteral("Quạt đã về tự động vì máy quá nóng"));
  toast.event = SoundEvent::warning;
  Q_EMIT announce(toast);
}

void FanStore::refreshFansAfterCommand() {
  const QDateTime now = Clock::instance().now();
  lastCommandAt_ = now;
  // If a read is already running, this queues another, and applyRead discards the running one
  // because it started before the new stamp.
  updateFans(now, true);
  Scheduler::instance().after(kAfterCommand, this, [this] { updateFans(Clock::instance().now(), true); });
}
