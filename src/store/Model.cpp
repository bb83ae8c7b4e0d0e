#include "store/Model.h"

#include "agents/AgentTools.h"
#include "agents/AntigravityScanner.h"
#include "agents/CodexScanner.h"
#include "analytics/Track.h"
#include "l10n/L10n.h"
#include "model/Notifier.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "settings/Sounds.h"
#include "store/ProcessPass.h"
#include "watchers/DevScanner.h"

#include <QFileInfo>
#include <QTimer>

Model::Model(StoreServices services, QObject* parent)
    : QObject(parent), settings_(&AppSettings::shared()), services_(std::move(services)) {
  plugProcessPass();
  plugScanners();
  plugBuildAndCi();
  plugLimits();
  if (!services_.playSound) services_.playSound = [](SoundEvent event) { Sounds::play(event); };
  if (!services_.postNotification)
    services_.postNotification = [](const Toast& toast) { Notifier::post(toast); };
  loadStored();
  addInstalledAgents();
  addInstalledLocalModels();
  if (services_.syncStart) services_.syncStart(*this);
  tick();
  // The one-second main timer. The sensor sample and the system checks join it when they land.
  timer_ = Scheduler::instance().repeat(1.0, this, [this] { tick(); });
}

Model::~Model() {
  Scheduler::instance().cancel(timer_);
}

void Model::plugProcessPass() {
  pass_ = new ProcessPass(services_.procRoot.isEmpty() ? QStringLiteral("/proc") : services_.procRoot, this);
  ProcessPass* pass = pass_;
  if (!services_.beginProcessPass)
    services_.beginProcessPass = [pass](const QDateTime& now) { pass->begin(now); };
  if (!services_.endProcessPass) services_.endProcessPass = [pass] { pass->end(); };
  if (!services_.processItemRows)
    services_.processItemRows = [this, pass](const WatchItem& item) {
      auto text = [&](const std::function<std::optional<QString>(const WatchItem&)>& f) {
        return f ? f(item) : std::nullopt;
      };
      return pass->processItemRows(item, text(services_.modelTitle), text(services_.modelLine),
                                   text(services_.modelBusy));
    };
  if (!services_.processJob)
    services_.processJob = [pass](qint32 pid, const QString& title, double threshold, const QString& idle,
                                  const std::optional<QString>& busy) {
      return pass->job(pid, title, threshold, idle, busy);
    };
  if (!services_.gitlabRunnerRunning)
    services_.gitlabRunnerRunning = [this, pass] {
      // Runner jobs still known get one more read after the runner stopped.
      return !pass->pidsNamed(QStringLiteral("gitlab-runner")).isEmpty() || !runnerJobs_.isEmpty();
    };
  if (!services_.sampleSystemLoad) services_.sampleSystemLoad = [this] { sampleSystemLoad(); };
  if (!services_.announceFinished)
    services_.announceFinished = [this](const QList<ItemState>& states, const QDateTime& now) {
      announceFinished(states, now);
    };
}

void Model::plugScanners() {
  codex_ = std::make_unique<CodexScanner>(Paths::home() + QStringLiteral("/.codex/sessions"));
  antigravity_ = std::make_unique<AntigravityScanner>(Paths::home() +
                                                      QStringLiteral("/.gemini/antigravity/conversations"));
  if (!services_.codexJobs) services_.codexJobs = [this](const QDateTime& now) { return codex_->jobs(now); };
  if (!services_.antigravityJobs)
    services_.antigravityJobs = [this](const QDateTime& now) { return antigravity_->jobs(now); };
  if (!services_.claudeJobs) services_.claudeJobs = [this](const QDateTime& now) { return claudeRows(now); };
  if (!services_.codexQuestions)
    services_.codexQuestions = [this] { return codexQuestions(Clock::instance().now()); };
  if (!services_.codexReply)
    services_.codexReply = [](const QString& thread, const QString& text) {
      AgentAsks::codexReply(thread, text);
    };
  // Bringing Codex forward needs application activation, which this platform does not offer yet.
}

void Model::announceFinished(const QList<ItemState>& states, const QDateTime& now) {
  const auto done = finished_.update(states, now, settings_->on(ModuleID::agents),
                                     settings_->on(ModuleID::ci), settings_->doneAfter());
  for (const FinishedJobs::Done& d : done) {
    Toast t;
    t.symbol = QStringLiteral("checkmark.circle.fill");
    t.tint = QColor(QStringLiteral("#34C759"));
    t.title = d.title;
    t.subtitle = d.subtitle;
    t.icon = d.icon;
    t.event = SoundEvent::taskDone;
    t.toPhone = true;
    announce(t, true);
  }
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

void Model::setNotch(QSizeF size) {
  notch_ = size;
  Q_EMIT notchChanged();
}
void Model::setIsland(bool on) {
  island_ = on;
  Q_EMIT islandChanged();
}
void Model::setIslandTop(double top) {
  islandTop_ = top;
  Q_EMIT islandTopChanged();
}
void Model::setHasNotch(bool on) {
  hasNotch_ = on;
  Q_EMIT hasNotchChanged();
}
void Model::setMirrorOn(bool on) {
  if (mirrorOn_ == on) return;
  mirrorOn_ = on;
  Q_EMIT mirrorOnChanged();
}

void Model::setExpanded(bool expanded) {
  const bool previous = expanded_;
  expanded_ = expanded;
  Q_EMIT expandedChanged();
  if (previous == expanded) return;
  if (contentSizeChanged) contentSizeChanged();
  if (expanded && !previous) track(QStringLiteral("notch_open"));
}

// ---- Countdown ------------------------------------------------------------------------------

void Model::setTimerEnd(const std::optional<QDateTime>& end) {
  timerEnd_ = end;
  Q_EMIT timerEndChanged();
}

void Model::setTimerTotal(double seconds) {
  timerTotal_ = seconds;
  Q_EMIT timerTotalChanged();
}

void Model::startTimer(int minutes) {
  track(QStringLiteral("timer_start"), {{QStringLiteral("minutes"), minutes}});
  setTimerTotal(double(qint64(minutes) * 60));
  setTimerEnd(Clock::instance().now().addMSecs(qint64(timerTotal_ * 1000.0)));
}

void Model::extendTimer(int minutes) {
  track(QStringLiteral("timer_extend"), {{QStringLiteral("minutes"), minutes}});
  if (!timerEnd_) {
    startTimer(minutes);
    return;
  }
  const qint64 extra = qint64(minutes) * 60;
  setTimerEnd(timerEnd_->addSecs(extra));
  setTimerTotal(timerTotal_ + double(extra));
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

// ---- File shelf -------------------------------------------------------------------------------

void Model::setShelf(const QList<QUrl>& shelf) {
  shelf_ = shelf;
  Q_EMIT shelfChanged();
  QStringList paths;
  for (const QUrl& url : shelf_) paths << url.toLocalFile();
  Prefs::standard().set(QString::fromLatin1(kShelf), paths);
}

void Model::addToShelf(const QList<QUrl>& urls) {
  track(QStringLiteral("shelf_add"), {{QStringLiteral("count"), int(urls.size())}});
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    if (shelf_.contains(url)) continue;
    QList<QUrl> next = shelf_;
    next << url;
    setShelf(next);
  }
}

void Model::receiveDrop(const QList<QUrl>& urls) {
  // Each dropped item arrives on its own, like separate loads completing.
  for (const QUrl& url : urls)
    QMetaObject::invokeMethod(
        this, [this, url] { addToShelf({url}); }, Qt::QueuedConnection);
}

void Model::pickShelfFiles() {
  setExpanded(false);
  if (!services_.pickFiles) return;
  QPointer<Model> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self || !self->services_.pickFiles) return;
        self->services_.pickFiles(L(QStringLiteral("Thêm vào khay")), [self](QList<QUrl> chosen) {
          if (self && !chosen.isEmpty()) self->addToShelf(chosen);
        });
      },
      Qt::QueuedConnection);
}

// ---- Watch items ------------------------------------------------------------------------------

void Model::setItems(const QList<WatchItem>& items) {
  items_ = items;
  Q_EMIT itemsChanged();
  itemsObserver();
}

void Model::itemsObserver() {
  saveItems();
  tick();
}

void Model::add(const WatchItem& item) {
  WatchItem copy = item;
  copy.id = QUuid::createUuid();
  QList<WatchItem> next = items_;
  next << copy;
  setItems(next);
}

void Model::open(const WatchItem& item) {
  track(QStringLiteral("item_open"), {{QStringLiteral("kind"), WatchItem::kindRaw(item.kind)}});
  if (!item.bundleID || item.bundleID->isEmpty()) return;
  if (services_.openApp) services_.openApp(*item.bundleID);
}
