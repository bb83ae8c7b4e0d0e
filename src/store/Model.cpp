/*
 * Builds the small stores over one set of sources, passes their change signals on as the model's
 * own, and starts the one-second timer that calls tick(). Construction runs in a fixed order:
 * stores, connections, stored data, sync, first tick, timer. When the start is put off or the
 * watch list is still to be read, adding the installed agents and local models is left to
 * readStoredLater(). The plain fields kept here signal their own changes, and the calendar
 * dismissals are also saved.
 */
#include "store/Model.h"

#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "store/ProcessPass.h"

#include <QFileInfo>
#include <QTimer>
#include <utility>

// Members are initialised in the order Model.h declares them, and later stores take earlier ones:
// asks_ needs watch_, toasts_ and notch_. Keep that order when adding a store, and read sources_,
// since the parameter has been moved from.
Model::Model(StoreSources sources, QObject* parent, FirstTick first)
    : QObject(parent),
      settings_(&AppSettings::shared()),
      sources_(std::move(sources)),
      notch_(new NotchState(this)),
      toasts_(new ToastStore(*notch_, *settings_, sources_.sync, sources_.attention, this)),
      watch_(new WatchStore(*settings_, *toasts_, sources_.desktop, this)),
      shelf_(new ShelfStore(*notch_, sources_.desktop, this)),
      load_(new LoadStore(sources_.processes->root(), this)),
      asks_(new AskStore(watch_->items(), *settings_, *toasts_, *notch_, sources_.agents, this)),
      ci_(new CiStore(*sources_.processes, sources_.build, *settings_, *toasts_, this)),
      limits_(new LimitsStore(watch_->items(), *settings_, *toasts_,
                              {sources_.limits, sources_.agents, sources_.desktop}, this)) {
  pass_ = sources_.processes.get();
  connect(toasts_, &ToastStore::toastChanged, this, &Model::toastChanged);
  connect(load_, &LoadStore::loadChanged, this, &Model::loadChanged);
  connect(asks_, &AskStore::asksChanged, this, &Model::asksChanged);
  connect(watch_, &WatchStore::itemsChanged, this, &Model::itemsChanged);
  connect(watch_, &WatchStore::statesChanged, this, &Model::statesChanged);
  // An edit to the watch list ticks at once instead of waiting for the timer.
  connect(watch_, &WatchStore::edited, this, &Model::tick);
  connect(ci_, &CiStore::alertsChanged, this, &Model::alertsChanged);
  connect(limits_, &LimitsStore::limitsChanged, this, &Model::limitsChanged);
  connect(notch_, &NotchState::toggled, this, [this](bool open) {
    if (open) track(QStringLiteral("notch_open"));
  });
  loadStored();
  startPending_ = first == FirstTick::afterFirstFrame;
  // The additions belong in a fully read list, so either kind of wait leaves them to
  // readStoredLater().
  if (!watch_->loadPending() && !startPending_) {
    watch_->addInstalledAgents();
    watch_->addInstalledLocalModels();
  }
  sources_.sync->start(*this);
  if (!startPending_) tick();
  // The one-second main timer. The sensor sample and the system checks join it when they land.
  timer_ = Scheduler::instance().repeat(1.0, this, [this] { tick(); });
}

Model::~Model() {
  // The callback captures this and the scheduler is shared, so the timer is stopped here.
  Scheduler::instance().cancel(timer_);
}

void Model::track(const QString& name, const QVariantMap& params) {
  Track::event(name, params);
}

// ---- Plain published fields ----------------------------------------------------------------

void Model::setUpdatePending(bool pending) {
  if (updatePending_ == pending) return;
  updatePending_ = pending;
  Q_EMIT updatePendingChanged();
}

void Model::setBrowserBlocked(const QStringList& bids) {
  if (browserBlocked_ == bids) return;
  browserBlocked_ = bids;
  Q_EMIT browserBlockedChanged();
}

void Model::openMirror() {
  // Recorded even when the mirror is already on; only setMirrorOn() checks for a change.
  Track::event(QStringLiteral("mirror_open"));
  setMirrorOn(true);
}

void Model::setMirrorOn(bool on) {
  if (mirrorOn_ == on) return;
  mirrorOn_ = on;
  Q_EMIT mirrorOnChanged();
}

// ---- Calendar dismissals ----------------------------------------------------------------------

void Model::setDismissedEvents(const QSet<QString>& ids) {
  dismissedEvents_ = ids;
  Q_EMIT dismissedEventsChanged();
  Prefs::standard().set(QString::fromLatin1(kDismissedEvents), QStringList(ids.begin(), ids.end()));
}

void Model::dismiss(const QString& eventId) {
  QSet<QString> ids = dismissedEvents_;
  ids.insert(eventId);
  setDismissedEvents(ids);
}

// What is kept across launches: the watch list, the calendar dismissals and the shelf.
void Model::loadStored() {
  dismissedEvents_.clear();
  if (auto ids = Prefs::standard().stringArray(QString::fromLatin1(kDismissedEvents)))
    dismissedEvents_ = QSet<QString>(ids->begin(), ids->end());
  shelf_->load();
  watch_->load();
}

void Model::readStoredLater() {
  // Cleared before the tick() below, so a call made from there, or a later one, finds no start to
  // run.
  const bool start = std::exchange(startPending_, false);
  if (!watch_->loadPending() && !start) return;
  if (watch_->loadPending()) watch_->finishLoad();
  watch_->addInstalledAgents();
  watch_->addInstalledLocalModels();
  tick();
}

void Model::setModuleSteps(std::shared_ptr<ModuleSteps> steps) {
  // Null falls back to the not-built steps, so sources_.modules is never null after this call.
  sources_.modules = steps ? std::move(steps) : std::make_shared<ModulesNotBuilt>();
}
