#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "agents/Limits.h"
#include "model/AgentAsk.h"
#include "model/Job.h"
#include "model/Toast.h"
#include "model/WatchItem.h"
#include "platform/Background.h"
#include "store/FinishedJobs.h"
#include "store/NotchStore.h"
#include "store/StoreServices.h"
#include "watchers/GitHub.h"
#include "watchers/GitLabRunner.h"
#include "watchers/SystemLoad.h"

class AntigravityScanner;
class AppSettings;
class CodexScanner;
class DevScanner;
class FileProgressWatcher;
class GitHubWatcher;
class ProcessPass;

// The application's one central store: what the notch, the menu, the settings window and phone sync
// show, and the one-second main loop. Main thread only. Published fields notify on change.
class Model final : public QObject, public NotchStore {
  Q_OBJECT
  Q_PROPERTY(QList<WatchItem> items READ items WRITE setItems NOTIFY itemsChanged)
  Q_PROPERTY(QList<ItemState> states READ states NOTIFY statesChanged)
  Q_PROPERTY(QList<AgentAsk> asks READ asks NOTIFY asksChanged)
  Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
  Q_PROPERTY(bool updatePending READ updatePending WRITE setUpdatePending NOTIFY updatePendingChanged)
  Q_PROPERTY(QStringList browserBlocked READ browserBlocked NOTIFY browserBlockedChanged)
  Q_PROPERTY(QStringList dismissedEvents READ dismissedEventList NOTIFY dismissedEventsChanged)
  Q_PROPERTY(QDateTime timerEnd READ timerEndValue NOTIFY timerEndChanged)
  Q_PROPERTY(double timerTotal READ timerTotal NOTIFY timerTotalChanged)
  Q_PROPERTY(QList<QUrl> shelf READ shelf WRITE setShelf NOTIFY shelfChanged)
  Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
  Q_PROPERTY(QSizeF notch READ notch WRITE setNotch NOTIFY notchChanged)
  Q_PROPERTY(bool island READ island WRITE setIsland NOTIFY islandChanged)
  Q_PROPERTY(double islandTop READ islandTop WRITE setIslandTop NOTIFY islandTopChanged)
  Q_PROPERTY(bool hasNotch READ hasNotch WRITE setHasNotch NOTIFY hasNotchChanged)
  Q_PROPERTY(bool mirrorOn READ mirrorOn WRITE setMirrorOn NOTIFY mirrorOnChanged)
  // {cpu, memory} as fractions, or null before the first sample while open.
  Q_PROPERTY(QVariant load READ loadValue NOTIFY loadChanged)
  // Usage limits, in the order Claude, Codex, Antigravity: {name, bundleID, updated, windows:
  // [{label, used, resets}]}.
  Q_PROPERTY(QVariantList limits READ limitsValue NOTIFY limitsChanged)
  Q_PROPERTY(QList<JobAlert> alerts READ alerts NOTIFY alertsChanged)

 public:
  // Builds the store: loads what is stored, makes the one-time additions, runs one tick and starts
  // its timers (from Scheduler, so tests drive them).
  // Services handed in here are in place before the first tick.
  explicit Model(StoreServices services = {}, QObject* parent = nullptr);
  ~Model() override;

  StoreServices& services() { return services_; }
  AppSettings& settings() const { return *settings_; }

  // Watch list and activity.
  const QList<WatchItem>& items() const { return items_; }
  void setItems(const QList<WatchItem>& items);  // saves and ticks, also for an equal value
  const QList<ItemState>& states() const { return states_; }
  int ticks() const { return ticks_; }
  void tick();
  // CPU and memory load for the open notch's header meter.
  const std::optional<SystemLoad>& load() const { return load_; }
  QVariant loadValue() const;
  void add(const WatchItem& item);
  void open(const WatchItem& item);

  // Usage limits.
  const QList<ProviderLimits>& limits() const { return limits_; }
  QVariantList limitsValue() const;
  void refreshLimits(const QDateTime& now);
  std::optional<ProviderLimits> claudeNow(const QDateTime& now) const;
  void refreshClaudeUsage();
  // The running usage query's process id, so that Claude's rows skip it.
  const std::optional<qint64>& usageProc() const { return usageProc_; }
  bool usageBusy() const { return usageReader_.busy(); }
  const std::optional<QPair<QDateTime, QList<LimitWindow>>>& claudeUsage() const { return claudeUsage_; }
  void fetchAntigravityLimits();
  bool antigravityBusy() const { return antigravityReader_.busy(); }
  const std::optional<ProviderLimits>& antigravityLimits() const { return antigravityLimits_; }
  void setAntigravityLimits(const std::optional<ProviderLimits>& limits) { antigravityLimits_ = limits; }
  const QSet<QString>& warnedLimits() const { return warnedLimits_; }

  // Models loaded by the local runners, by server key ("lmstudio", "ollama").
  void refreshLocalModels();
  bool localModelsBusy() const { return localModelsReader_.busy(); }
  const QHash<QString, QStringList>& localModels() const { return localModels_; }
  std::optional<QString> modelTitle(const WatchItem& item) const;
  std::optional<QString> modelLine(const WatchItem& item) const;
  std::optional<QString> modelBusy(const WatchItem& item) const;
  static std::optional<QString> modelServer(const WatchItem& item);

  // Agent asks.
  const QList<AgentAsk>& asks() const { return asks_; }
  void refreshAsks();
  void reply(const AgentAsk& ask, const AskReply& reply);
  const QSet<QString>& answeredCodex() const { return answeredCodex_; }

  // Toasts.
  void announce(const Toast& toast, bool notify);
  void showNextToast();
  void dropAskToasts(const QSet<QString>& askIds);
  const std::optional<Toast>& toast() const { return toast_; }
  bool hasToast() const { return toast_.has_value(); }
  const QList<Toast>& toastQueue() const { return toastQueue_; }
  bool toastHovered() const { return toastHovered_; }
  void setToastHovered(bool hovered) override { toastHovered_ = hovered; }
  bool toastShowing() const override { return toast_.has_value(); }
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
  const std::optional<QDateTime>& timerEnd() const { return timerEnd_; }
  QDateTime timerEndValue() const { return timerEnd_.value_or(QDateTime()); }
  void setTimerEnd(const std::optional<QDateTime>& end);
  double timerTotal() const { return timerTotal_; }
  void setTimerTotal(double seconds);
  Q_INVOKABLE void startTimer(int minutes);
  Q_INVOKABLE void extendTimer(int minutes);

  // CI alerts: failed GitHub runs first, then failed GitLab runner jobs.
  const QList<JobAlert>& alerts() const { return alerts_; }
  const QList<JobAlert>& runnerAlerts() const { return runnerAlerts_; }
  const QList<JobAlert>& githubAlerts() const { return githubAlerts_; }
  const QList<RunnerJob>& runnerJobs() const { return runnerJobs_; }
  void publishAlerts();
  // Removes the alert everywhere and remembers its id so that it never comes back.
  void dismiss(const JobAlert& alert);
  // Runs that turned completed: toasts, and alerts for failures.
  void githubFinished(const QList<GHRun>& runs);
  // Reads the GitLab runner's logs: running jobs, their ends, failures as alerts.
  void scanRunnerLog();
  // The ci module is off: runner jobs and every alert go.
  void clearCi();
  GitHubWatcher* github() const { return github_; }
  static constexpr const char* kDismissedJobs = "dismissedJobs";

  // File shelf.
  const QList<QUrl>& shelf() const { return shelf_; }
  void setShelf(const QList<QUrl>& shelf);  // saves, also for an equal value
  void addToShelf(const QList<QUrl>& urls);
  Q_INVOKABLE void pickShelfFiles();
  // Files dropped on the notch: each URL reaches the shelf on its own turn of the main loop.
  void receiveDrop(const QList<QUrl>& urls);

  // Notch geometry and pointer interaction.
  // Geometry written by the shell notifies on every assignment, equal values included.
  bool expanded() const override { return expanded_; }
  void setExpanded(bool expanded) override;
  QSizeF notch() const { return notch_; }
  void setNotch(QSizeF size) override;
  bool island() const { return island_; }
  void setIsland(bool on) override;
  double islandTop() const { return islandTop_; }
  void setIslandTop(double top) override;
  bool hasNotch() const { return hasNotch_; }
  void setHasNotch(bool on) override;
  bool mirrorOn() const { return mirrorOn_; }
  void setMirrorOn(bool on);
  QSizeF closedSize() const override { return closedSize_; }
  void setClosedSize(QSizeF size) { closedSize_ = size; }
  QSizeF openSize() const override { return openSize_; }
  void setOpenSize(QSizeF size) { openSize_ = size; }
  bool dragging() const override { return dragging_; }
  void setDragging(bool on) override { dragging_ = on; }
  bool presenting() const override { return presenting_; }
  void setPresenting(bool on) { presenting_ = on; }

  // Callbacks set by the owner.
  std::function<void()> contentSizeChanged = [] {};
  std::function<void()> showSettings = [] {};
  std::function<void()> dragEnded = [] {};
  std::function<void()> presentingEnded = [] {};

  // Preference keys of the store.
  static constexpr const char* kItems = "items";
  static constexpr const char* kDismissedEvents = "dismissedEvents";
  static constexpr const char* kShelf = "shelf";
  static constexpr const char* kAddedAgents = "addedAgents";
  static constexpr const char* kAddedLocalModels = "addedLocalModels";
  // The stored form of a watch list.
  static QByteArray encodeItems(const QList<WatchItem>& items);

 Q_SIGNALS:
  void itemsChanged();
  void statesChanged();
  void asksChanged();
  void toastChanged();
  void updatePendingChanged();
  void browserBlockedChanged();
  void dismissedEventsChanged();
  void timerEndChanged();
  void timerTotalChanged();
  void shelfChanged();
  void expandedChanged();
  void notchChanged();
  void islandChanged();
  void islandTopChanged();
  void hasNotchChanged();
  void mirrorOnChanged();
  void loadChanged();
  void limitsChanged();
  void alertsChanged();

 private:
  void track(const QString& name, const QVariantMap& params = {});
  // Persistence.
  void loadStored();
  void addInstalledAgents();
  void addInstalledLocalModels();
  void saveItems();
  void itemsObserver();
  void plugProcessPass();
  void plugScanners();
  void plugBuildAndCi();
  void plugLimits();
  QList<Job> buildAndCiJobs(bool ciOn, const QDateTime& now);
  QList<Job> selfHostedJobs(int ticks);
  void announceFinished(const QList<ItemState>& states, const QDateTime& now);
  // Toast display task.
  void startDisplayTask(const Toast& toast);
  void holdToast(const QUuid& id, double lastHovered);
  // Tick steps.
  int petPose(const QDateTime& now) const;
  QList<Job> rowsOf(const WatchItem& item, const QDateTime& now);
  QList<Job> claudeRows(const QDateTime& now);
  QList<AgentAsk> codexQuestions(const QDateTime& now);
  QString askTitle(const AgentAsk& ask) const;
  void sampleSystemLoad();

  AppSettings* settings_ = nullptr;
  StoreServices services_;

  QList<WatchItem> items_;
  QList<ItemState> states_;
  int ticks_ = 0;
  std::optional<SystemLoad> load_;
  std::optional<std::vector<uint32_t>> lastCPUTicks_;

  QList<AgentAsk> asks_;
  QSet<QString> answeredCodex_;

  std::optional<Toast> toast_;
  QList<Toast> toastQueue_;
  bool toastHovered_ = false;
  bool updatePending_ = false;

  QStringList browserBlocked_;

  QSet<QString> dismissedEvents_;
  std::optional<QDateTime> timerEnd_;
  double timerTotal_ = 0;

  QList<QUrl> shelf_;

  bool expanded_ = false;
  QSizeF notch_ = QSizeF(200, 32);
  bool island_ = false;
  double islandTop_ = 0;
  bool hasNotch_ = true;
  bool mirrorOn_ = false;
  QSizeF closedSize_ = QSizeF(200, 32);
  QSizeF openSize_ = QSizeF(200, 32);
  bool dragging_ = false;
  bool presenting_ = false;

  quint64 timer_ = 0;
  ProcessPass* pass_ = nullptr;
  // Agent session scanners: their caches live as long as the store.
  std::unique_ptr<CodexScanner> codex_;
  std::unique_ptr<AntigravityScanner> antigravity_;
  std::unique_ptr<DevScanner> dev_;
  FileProgressWatcher* files_ = nullptr;
  GitHubWatcher* github_ = nullptr;

  // CI: self-hosted runner workers, the GitLab runner log and the alert lists.
  struct GHWorker {
    Job job;
    std::optional<QString> log;
  };
  QMap<qint32, GHWorker> ghWorkers_;
  struct RunnerLogEntry {
    QDateTime at;
    RunnerLogParse parsed;
  };
  QHash<QString, RunnerLogEntry> runnerLogCache_;
  QList<RunnerJob> runnerJobs_;
  QList<JobAlert> runnerAlerts_;
  QList<JobAlert> githubAlerts_;
  QList<JobAlert> alerts_;
  FinishedJobs finished_;

  QList<ProviderLimits> limits_;
  QSet<QString> warnedLimits_;
  std::optional<qint64> usageProc_;
  std::optional<QPair<QDateTime, QList<LimitWindow>>> claudeUsage_;
  std::optional<ProviderLimits> antigravityLimits_;
  BackgroundReader<QString> usageReader_;
  BackgroundReader<std::optional<ProviderLimits>> antigravityReader_;
  QHash<QString, QStringList> localModels_;
  BackgroundReader<QHash<QString, QStringList>> localModelsReader_;
};
