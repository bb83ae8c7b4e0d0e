#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "agents/Limits.h"
#include "model/AgentAsk.h"
#include "model/Job.h"
#include "model/Toast.h"
#include "model/WatchItem.h"
#include "store/AskStore.h"
#include "store/CiStore.h"
#include "store/LimitsStore.h"
#include "store/LoadStore.h"
#include "store/NotchState.h"
#include "store/ShelfStore.h"
#include "store/Sources.h"
#include "store/ToastStore.h"
#include "store/WatchStore.h"
#include "watchers/GitHub.h"
#include "watchers/GitLabRunner.h"

class AppSettings;

// The composition of the small stores (notch, watch list, toasts, asks, CI, limits, load, shelf)
// and the one-second main loop over the sources handed in. Views bind to the small stores; the
// members here forward to them for callers that know the store as one. Main thread only.
class Model final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<WatchItem> items READ items WRITE setItems NOTIFY itemsChanged)
  Q_PROPERTY(QList<ItemState> states READ states NOTIFY statesChanged)
  Q_PROPERTY(QList<AgentAsk> asks READ asks NOTIFY asksChanged)
  Q_PROPERTY(bool updatePending READ updatePending WRITE setUpdatePending NOTIFY updatePendingChanged)
  Q_PROPERTY(QStringList browserBlocked READ browserBlocked NOTIFY browserBlockedChanged)
  Q_PROPERTY(QStringList dismissedEvents READ dismissedEventList NOTIFY dismissedEventsChanged)
  // The small stores the views bind to.
  Q_PROPERTY(NotchState* notchState READ notchState CONSTANT)
  Q_PROPERTY(ToastStore* toastStore READ toastStore CONSTANT)
  Q_PROPERTY(ShelfStore* shelfStore READ shelfStore CONSTANT)
  Q_PROPERTY(LoadStore* loadStore READ loadStore CONSTANT)
  Q_PROPERTY(AskStore* askStore READ askStore CONSTANT)
  Q_PROPERTY(CiStore* ciStore READ ciStore CONSTANT)
  Q_PROPERTY(LimitsStore* limitsStore READ limitsStore CONSTANT)
  Q_PROPERTY(WatchStore* watchStore READ watchStore CONSTANT)
  Q_PROPERTY(bool mirrorOn READ mirrorOn WRITE setMirrorOn NOTIFY mirrorOnChanged)
  // Usage limits, in the order Claude, Codex, Antigravity: {name, bundleID, updated, windows:
  // [{label, used, resets}]}.
  Q_PROPERTY(QVariantList limits READ limitsValue NOTIFY limitsChanged)
  Q_PROPERTY(QList<JobAlert> alerts READ alerts NOTIFY alertsChanged)

 public:
  // When the first tick runs: in the constructor, or once the island's first frame is drawn (the
  // application: the installed agents' look-up and the process scan wait until then).
  enum class FirstTick { now, afterFirstFrame };
  // Builds the store: loads what is stored, makes the one-time additions, runs one tick and starts
  // its timers (from Scheduler, so tests drive them).
  // The sources handed in here are in place before the first tick.
  explicit Model(StoreSources sources = {}, QObject* parent = nullptr, FirstTick first = FirstTick::now);
  ~Model() override;

  const StoreSources& sources() const { return sources_; }
  // The module steps are made after the store (their readers announce through it): handed in
  // here, the "not built" ones stand until then.
  void setModuleSteps(std::shared_ptr<ModuleSteps> steps);
  AppSettings& settings() const { return *settings_; }

  // Watch list and activity.
  WatchStore* watchStore() const { return watch_; }
  const QList<WatchItem>& items() const { return watch_->items(); }
  // Saves and ticks, also for an equal value.
  void setItems(const QList<WatchItem>& items) { watch_->setItems(items); }
  const QList<ItemState>& states() const { return watch_->states(); }
  int ticks() const { return ticks_; }
  void tick();
  // Reads what was stored too large to read before the island's first frame (the watch list),
  // then adds the installed agents and model runners to it, and runs a first tick that waits for
  // the frame. The application calls this once the first frame is drawn; failing that, the next
  // timer tick does. Nothing when nothing waits.
  void readStoredLater();
  // A start put off until the first frame is still to run.
  bool startPending() const { return startPending_; }
  // CPU and memory load for the open notch's header meter.
  LoadStore* loadStore() const { return load_; }
  const std::optional<SystemLoad>& load() const { return load_->load(); }
  QVariant loadValue() const { return load_->value(); }
  void add(const WatchItem& item) { watch_->add(item); }
  void open(const WatchItem& item) { watch_->open(item); }

  // Usage limits and local models.
  LimitsStore* limitsStore() const { return limits_; }
  const QList<ProviderLimits>& limits() const { return limits_->limits(); }
  QVariantList limitsValue() const { return limits_->limitsValue(); }
  void refreshLimits(const QDateTime& now) { limits_->refreshLimits(now); }
  std::optional<ProviderLimits> claudeNow(const QDateTime& now) const { return limits_->claudeNow(now); }
  void refreshClaudeUsage() { limits_->refreshClaudeUsage(); }
  const std::optional<qint64>& usageProc() const { return limits_->usageProc(); }
  bool usageBusy() const { return limits_->usageBusy(); }
  const std::optional<QPair<QDateTime, QList<LimitWindow>>>& claudeUsage() const {
    return limits_->claudeUsage();
  }
  void fetchAntigravityLimits() { limits_->fetchAntigravityLimits(); }
  bool antigravityBusy() const { return limits_->antigravityBusy(); }
  const std::optional<ProviderLimits>& antigravityLimits() const { return limits_->antigravityLimits(); }
  void setAntigravityLimits(const std::optional<ProviderLimits>& l) { limits_->setAntigravityLimits(l); }
  const QSet<QString>& warnedLimits() const { return limits_->warnedLimits(); }
  void refreshLocalModels() { limits_->refreshLocalModels(); }
  bool localModelsBusy() const { return limits_->localModelsBusy(); }
  const QHash<QString, QStringList>& localModels() const { return limits_->localModels(); }
  std::optional<QString> modelTitle(const WatchItem& item) const { return limits_->modelTitle(item); }
  std::optional<QString> modelLine(const WatchItem& item) const { return limits_->modelLine(item); }
  std::optional<QString> modelBusy(const WatchItem& item) const { return limits_->modelBusy(item); }
  static std::optional<QString> modelServer(const WatchItem& item) { return LimitsStore::modelServer(item); }

  // Agent asks.
  AskStore* askStore() const { return asks_; }
  const QList<AgentAsk>& asks() const { return asks_->asks(); }
  void refreshAsks() { asks_->refresh(); }
  void reply(const AgentAsk& ask, const AskReply& reply) { asks_->reply(ask, reply); }
  const QSet<QString>& answeredCodex() const { return asks_->answeredCodex(); }

  // Toasts.
  ToastStore* toastStore() const { return toasts_; }
  void announce(const Toast& toast, bool notify) { toasts_->announce(toast, notify); }
  void showNextToast() { toasts_->showNext(); }
  void dropAskToasts(const QSet<QString>& askIds) { toasts_->dropAskToasts(askIds); }
  const std::optional<Toast>& toast() const { return toasts_->toast(); }
  bool hasToast() const { return toasts_->hasToast(); }
  const QList<Toast>& toastQueue() const { return toasts_->queue(); }
  bool toastHovered() const { return notch_->toastHovered(); }
  void setToastHovered(bool hovered) { notch_->setToastHovered(hovered); }
  bool updatePending() const { return updatePending_; }
  void setUpdatePending(bool pending);

  // Media.
  QStringList browserBlocked() const { return browserBlocked_; }
  void setBrowserBlocked(const QStringList& bids);

  // Calendar dismissals and countdown.
  const QSet<QString>& dismissedEvents() const { return dismissedEvents_; }
  QStringList dismissedEventList() const {
    return QStringList(dismissedEvents_.begin(), dismissedEvents_.end());
  }
  void setDismissedEvents(const QSet<QString>& ids);  // saves, also for an equal value
  void dismiss(const QString& eventId);
  ShelfStore* shelfStore() const { return shelf_; }
  const std::optional<QDateTime>& timerEnd() const { return shelf_->timerEnd(); }
  void setTimerEnd(const std::optional<QDateTime>& end) { shelf_->setTimerEnd(end); }
  double timerTotal() const { return shelf_->timerTotal(); }
  void setTimerTotal(double seconds) { shelf_->setTimerTotal(seconds); }
  void startTimer(int minutes) { shelf_->startTimer(minutes); }
  void extendTimer(int minutes) { shelf_->extendTimer(minutes); }

  // Builds and CI, with the alerts: failed GitHub runs first, then failed GitLab runner jobs.
  CiStore* ciStore() const { return ci_; }
  const QList<JobAlert>& alerts() const { return ci_->alerts(); }
  const QList<JobAlert>& runnerAlerts() const { return ci_->runnerAlerts(); }
  const QList<JobAlert>& githubAlerts() const { return ci_->githubAlerts(); }
  const QList<RunnerJob>& runnerJobs() const { return ci_->runnerJobs(); }
  void publishAlerts() { ci_->publishAlerts(); }
  void dismiss(const JobAlert& alert) { ci_->dismiss(alert); }
  void githubFinished(const QList<GHRun>& runs) { ci_->githubFinished(runs); }
  void scanRunnerLog() { ci_->scanRunnerLog(); }
  void clearCi() { ci_->clear(); }
  bool githubBusy() const { return ci_->githubBusy(); }
  static constexpr const char* kDismissedJobs = CiStore::kDismissedJobs;

  // File shelf.
  const QList<QUrl>& shelf() const { return shelf_->shelf(); }
  void setShelf(const QList<QUrl>& shelf) { shelf_->setShelf(shelf); }
  void addToShelf(const QList<QUrl>& urls) { shelf_->addToShelf(urls); }
  void pickShelfFiles(bool folders = false) { shelf_->pickFiles(folders); }
  void receiveDrop(const QList<QUrl>& urls) { shelf_->receiveDrop(urls); }

  // The notch: geometry, open flag, measured sizes and pointer state live in NotchState; these
  // read and write it.
  NotchState* notchState() const { return notch_; }
  bool expanded() const { return notch_->expanded(); }
  void setExpanded(bool expanded) { notch_->setExpanded(expanded); }
  QSizeF notch() const { return notch_->notch(); }
  bool island() const { return notch_->island(); }
  double islandTop() const { return notch_->islandTop(); }
  bool hasNotch() const { return notch_->hasNotch(); }
  QSizeF closedSize() const { return notch_->closedSize(); }
  QSizeF openSize() const { return notch_->openSize(); }
  bool mirrorOn() const { return mirrorOn_; }
  void setMirrorOn(bool on);
  // The island's mirror button: records "mirror_open", then shows the mirror.
  void openMirror();

  // Callbacks set by the owner.
  std::function<void()> showSettings = [] {};
  std::function<void()> dragEnded = [] {};
  std::function<void()> presentingEnded = [] {};

  // Preference keys of the store.
  static constexpr const char* kItems = WatchStore::kItems;
  static constexpr const char* kDismissedEvents = "dismissedEvents";
  static constexpr const char* kShelf = ShelfStore::kShelf;
  static constexpr const char* kAddedAgents = WatchStore::kAddedAgents;
  static constexpr const char* kAddedLocalModels = WatchStore::kAddedLocalModels;
  // The stored form of a watch list.
  static QByteArray encodeItems(const QList<WatchItem>& items) { return WatchStore::encodeItems(items); }

 Q_SIGNALS:
  void itemsChanged();
  void statesChanged();
  void asksChanged();
  void toastChanged();
  void updatePendingChanged();
  void browserBlockedChanged();
  void dismissedEventsChanged();
  void mirrorOnChanged();
  void loadChanged();
  void limitsChanged();
  void alertsChanged();

 private:
  void track(const QString& name, const QVariantMap& params = {});
  // Persistence.
  void loadStored();
  // Tick steps.
  int petPose(const QDateTime& now) const;
  void readSensors(const QDateTime& now);
  void followRunnerLog(bool ciOn);
  void followMedia();
  QList<ItemState> itemStates(const QList<Job>& buildRows, const QDateTime& now);
  void refreshLimitsOnCadence(const QDateTime& now);
  QList<Job> rowsOf(const WatchItem& item, const QDateTime& now);
  QList<Job> appRows(const WatchItem& item);
  QList<Job> claudeRows(const QDateTime& now);

  AppSettings* settings_ = nullptr;
  StoreSources sources_;

  int ticks_ = 0;
  bool startPending_ = false;

  bool updatePending_ = false;

  QStringList browserBlocked_;

  QSet<QString> dismissedEvents_;

  NotchState* notch_ = nullptr;
  ToastStore* toasts_ = nullptr;
  WatchStore* watch_ = nullptr;
  ShelfStore* shelf_ = nullptr;
  LoadStore* load_ = nullptr;
  AskStore* asks_ = nullptr;
  CiStore* ci_ = nullptr;
  LimitsStore* limits_ = nullptr;
  bool mirrorOn_ = false;

  quint64 timer_ = 0;
  ProcessPass* pass_ = nullptr;  // the sources' process pass
};
