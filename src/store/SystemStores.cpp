/*
 * Builds the device, sensor, system and calendar stores from their sources and ties them to the
 * central model. The model's tick enters through runModules() and updateThermals(), while plug()
 * takes the initial readings and starts a separate one-second timer for the sensor sample and the
 * system checks. Two small adapters let the calendar store and the module tick reach the model
 * through narrow interfaces. The model is held by reference throughout, so it must outlive this
 * object.
 */
#include "store/SystemStores.h"

#include "model/CalendarSource.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "store/Model.h"

namespace {
// Keeps no copy: dismissed event ids are read from and written to the model directly.
class ModelDismissals : public Dismissals {
 public:
  explicit ModelDismissals(Model& m) : m_(m) {}
  QSet<QString> dismissed() const override { return m_.dismissedEvents(); }
  void setDismissed(const QSet<QString>& ids) override { m_.setDismissedEvents(ids); }

 private:
  Model& m_;
};
}  // namespace

// Answers the module tick's questions by forwarding to the model or the matching store. The stores
// are looked up at each call, so the host itself holds no state that could go stale.
class SystemStores::Host : public ModuleTickHost {
 public:
  Host(Model& m, SystemStores& s) : m_(m), s_(s) {}
  bool moduleOn(ModuleID module) const override { return m_.settings().on(module); }
  bool hasBattery() const override { return s_.system().battery().has_value(); }
  void updateBattery() override { s_.system().updateBattery(); }
  void scanDevices() override { s_.devices().scanDevices(); }
  bool hasEvents() const override { return !s_.calendar().events().isEmpty(); }
  void clearEvents() override { s_.calendar().setEvents({}); }
  void refreshEvents() override { s_.calendar().refreshEvents(); }
  QList<CalEvent> visibleEvents() const override { return s_.calendar().visibleEvents(); }
  std::optional<QDateTime> timerEnd() const override { return m_.timerEnd(); }
  double timerTotal() const override { return m_.timerTotal(); }
  void clearTimer() override { m_.setTimerEnd(std::nullopt); }
  void announce(const Toast& toast, bool notify) override { m_.announce(toast, notify); }

 private:
  Model& m_;
  SystemStores& s_;
};

SystemStores::SystemStores(Model& model, Sources sources, QObject* parent)
    : QObject(parent), model_(model), sources_(std::move(sources)) {
  AppSettings& settings = model_.settings();
  Announce announce = [&model](const Toast& t, bool notify) { model.announce(t, notify); };
  // Created before the calendar store, which is given a reference to it.
  dismissals_ = std::make_unique<ModelDismissals>(model_);
  devices_ = new DeviceStore(sources_.bluetooth, sources_.usbRoot, settings, announce, this);
  sensors_ = new SensorStore(
      sources_.temperatures, settings, announce,
      [&model] { return SensorStore::busiestJobName(model.states()); }, this);
  // Borrowed pointers: sources_ keeps the ownership, and a source that was not supplied stays
  // null, which switches its part off.
  SystemStore::Sources s;
  s.power = sources_.power.get();
  s.network = sources_.network.get();
  s.downloads = sources_.downloads.get();
  s.probes = sources_.probes.get();
  system_ = new SystemStore(s, settings, announce, this);
  calendar_ = new CalendarStore(sources_.calendar.get(), *dismissals_, settings, this);
  // The tick gets a reference to the host, so the host is made first; it is also declared first,
  // so the tick is destroyed before it.
  host_ = std::make_unique<Host>(model_, *this);
  tick_ = std::make_unique<ModuleTick>(*host_);
}

SystemStores::~SystemStores() {
  // The timer's callback uses this object and its system store, so it is cancelled before either
  // goes away.
  Scheduler::instance().cancel(systemTimer_);
}

void SystemStores::runModules(const QDateTime& now) {
  tick_->run(model_.ticks(), now);
}

void SystemStores::updateThermals(const QDateTime& now) {
  // An unset fanControlled counts as false; calling an empty std::function would throw.
  sensors_->updateThermals(now, model_.expanded(), fanControlled && fanControlled());
}

std::optional<double> SystemStores::brightness() const {
  return sources_.brightness ? sources_.brightness->brightness() : std::nullopt;
}

void SystemStores::plug() {
  // A first tick of the store that ran before these steps were handed in missed them: the first
  // readings are taken now. A store whose first tick waits (for the island's first frame) takes
  // them then.
  if (model_.ticks() > 0) {
    system_->updateBattery();
    devices_->scanDevices();
    calendar_->refreshEvents();
  }
  // Supplies the baseline when the path is already known, without waiting for a change signal. If
  // no path was stored before, this raises no toast.
  if (auto path = sources_.network ? sources_.network->current() : std::nullopt)
    system_->networkChanged(path->online, path->wifi);
  // Made after the store, so this second's tick has run when the sample and the checks come.
  systemTimer_ = Scheduler::instance().repeat(1.0, this, [this] {
    // Looked up at every run, so a sample set after plug() is picked up from the next second on.
    if (sensorSample_) sensorSample_();
    system_->watchSystem();
  });
}
