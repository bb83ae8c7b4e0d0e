/*
 * Sits between the central store and the phone sync hub, passing calls both ways and keeping
 * almost no data of its own. The store drives the hub through the port (start, record, publish),
 * and the hub reads back through the source methods, which fetch the current value from the model
 * or the machine stores on each call. Starting hands over the model; until then the model's lists
 * are empty and phone commands are dropped. The machine stores arrive separately, and a missing
 * one gives an empty reading.
 */
#include "store/SyncStore.h"

#include "agents/AgentTools.h"
#include "analytics/Track.h"
#include "fans/FanStore.h"
#include "model/Presets.h"
#include "platform/Presence.h"
#include "platform/SecretStore.h"
#include "platform/linux/AvahiAdvertiser.h"
#include "sprites/SpriteLibrary.h"
#include "store/Model.h"
#include "store/SensorStore.h"
#include "store/SystemStore.h"
#include "watchers/SystemLoad.h"

#include <QSysInfo>

namespace {
// Not owned: forApp() hands ownership to its caller, and the destructor clears this pointer.
SyncStore* appStore = nullptr;
}

SyncStore::SyncStore(SyncHub::Deps deps, QObject* parent)
    : QObject(parent), hub_(std::make_unique<SyncHub>(std::move(deps))) {}

std::unique_ptr<SyncStore> SyncStore::forApp() {
  // The hub's deps take a raw pointer, so the advertiser is created first and then moved into the
  // store. There it is declared before the hub, which makes the hub go first on destruction and
  // keeps its pointer valid to the end.
  auto advertiser = std::make_unique<AvahiAdvertiser>();
  SyncHub::Deps deps;
  deps.advertiser = advertiser.get();
  deps.secrets = SecretStore::system();
  deps.readLater = true;  // the keyring is asked once the island is drawn
  deps.presence = &Presence::system();
  deps.knownSprite = [](const QString& id) { return SpriteLibrary::entry(id).has_value(); };
  auto store = std::make_unique<SyncStore>(std::move(deps));
  store->advertiser_ = std::move(advertiser);
  setApp(store.get());
  return store;
}

SyncStore::~SyncStore() {
  // Only the registered instance clears the pointer; destroying another store, such as one built
  // directly, leaves app() as it was.
  if (appStore == this) appStore = nullptr;
}

SyncStore* SyncStore::app() {
  return appStore;
}
void SyncStore::setApp(SyncStore* store) {
  appStore = store;
}

namespace {
// The store's side of the hub: started with the store, told of every toast, published every tick.
class HubPort final : public PhoneSync {
 public:
  explicit HubPort(SyncStore* store) : store_(store) {}
  void start(Model& model) override {
    if (store_) store_->startWith(model);
  }
  void record(const Toast& toast) override {
    if (store_) store_->hub().record(toast);
  }
  void publish() override {
    if (store_) store_->hub().publish();
  }

 private:
  // Becomes null when the store is destroyed, so a port that is still held elsewhere turns its
  // three calls into no-ops.
  QPointer<SyncStore> store_;
};
}  // namespace

std::shared_ptr<PhoneSync> SyncStore::port() {
  return std::make_shared<HubPort>(this);
}

void SyncStore::startWith(Model& model) {
  // Set before the hub starts, because the hub receives this object as its source and may read
  // states or items during the start.
  model_ = &model;
  hub_->start(this);
}

QList<ItemState> SyncStore::states() const {
  return model_ ? model_->states() : QList<ItemState>();
}
QList<WatchItem> SyncStore::items() const {
  return model_ ? model_->items() : QList<WatchItem>();
}
QList<SyncSource::LimitWindow> SyncStore::limits() const {
  QList<LimitWindow> out;
  if (!model_) return out;
  // Flattens providers into one list: a provider with two windows gives two entries, both carrying
  // its name.
  for (const ProviderLimits& p : model_->limits())
    for (const ::LimitWindow& w : p.windows) out << LimitWindow{p.name, w.label, w.used, w.resets};
  return out;
}
QList<AgentAsk> SyncStore::asks() const {
  return model_ ? model_->asks() : QList<AgentAsk>();
}
void SyncStore::setMachine(SystemStore* system, SensorStore* sensors, FanStore* fans) {
  system_ = system;
  sensors_ = sensors;
  fans_ = fans;
}

std::optional<BatteryState> SyncStore::battery() const {
  return system_ ? system_->battery() : std::nullopt;
}
QList<double> SyncStore::temperatures() const {
  QList<double> out;
  if (sensors_)
    for (const ThermalReading& r : sensors_->thermals()) out << r.celsius;
  return out;
}
QList<int> SyncStore::fanSpeeds() const {
  QList<int> out;
  if (fans_)
    for (const FanReading& f : fans_->fans()) out << f.actual;
  return out;
}
std::optional<SyncSource::Ticks> SyncStore::cpuTicks() const {
  const auto t = SystemLoad::cpuTicks();
  // The four counters are read by position, so a shorter sample counts as no sample; further
  // counters are ignored.
  if (!t || t->size() < 4) return std::nullopt;
  return Ticks{(*t)[0], (*t)[1], (*t)[2], (*t)[3]};
}
std::optional<double> SyncStore::memory() const {
  return SystemLoad::memoryFraction();
}
// The sensors' thermal state (nominal where nothing reports one).
int SyncStore::thermalState() const {
  return sensors_ ? int(sensors_->thermalState()) : 0;
}
QString SyncStore::hostName() const {
  return QSysInfo::machineHostName();
}
std::optional<WatchItem> SyncStore::agentItem(AgentKind kind, const QList<WatchItem>& items) const {
  const QList<PresetGroup>& groups = presetGroups();
  // Only the first preset group is searched for the agent, and first() on an empty list is not
  // allowed, hence the check.
  if (groups.isEmpty()) return std::nullopt;
  return AgentAsks::agentItem(kind, groups.first().items, items);
}
void SyncStore::reply(const AgentAsk& ask, const AskReply& reply) {
  if (model_) model_->reply(ask, reply);
}
void SyncStore::startTimer(int minutes) {
  if (model_) model_->startTimer(minutes);
}
void SyncStore::stopTimer() {
  if (model_) model_->setTimerEnd(std::nullopt);
}
void SyncStore::track(const QString& event) {
  Track::event(event);
}
