// The one-second main loop step and its tick-count schedule.
#include "store/Model.h"

#include "agents/ClaudeSession.h"
#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/Clock.h"
#include "platform/ProcessTable.h"
#include "settings/AppSettings.h"
#include "store/ProcessPass.h"

#include <algorithm>

namespace {
// Music players belong to the now-playing module, not to the watch list.
const QStringList kMusicPlayers = {QStringLiteral("com.apple.Music"), QStringLiteral("com.spotify.client")};

bool every(int ticks, int n) {
  return ticks % n == 0;
}
}  // namespace

QVariant Model::loadValue() const {
  if (!load_) return {};
  return QVariantMap{{QStringLiteral("cpu"), load_->cpu}, {QStringLiteral("memory"), load_->memory}};
}

// The counters follow every tick; the published value moves only while the notch is open, so its
// first value after opening covers the last second alone.
void Model::sampleSystemLoad() {
  const QString root = services_.procRoot.isEmpty() ? QStringLiteral("/proc") : services_.procRoot;
  auto counters = SystemLoad::cpuTicks(root);
  if (!counters) return;
  if (expanded_ && lastCPUTicks_) {
    if (auto memory = SystemLoad::memoryFraction(root)) {
      const SystemLoad next{SystemLoad::cpuFraction(*lastCPUTicks_, *counters), *memory};
      if (load_ != next) {
        load_ = next;
        Q_EMIT loadChanged();
      }
    }
  }
  lastCPUTicks_ = std::move(counters);
}

int Model::petPose(const QDateTime& now) const {
  if (!asks_.isEmpty()) return 5;
  if (services_.hasAlerts && services_.hasAlerts()) return 4;
  if (timerEnd_) return 6;
  const int hour = now.toLocalTime().time().hour();
  if (hour == 23 || hour <= 5) return 2;
  return 0;
}

QList<Job> Model::rowsOf(const WatchItem& item, const QDateTime& now) {
  switch (item.kind) {
    case WatchItem::Kind::process:
      if (item.cli == QStringLiteral("agy"))
        return services_.antigravityJobs ? services_.antigravityJobs(now) : QList<Job>{};
      return services_.processItemRows ? services_.processItemRows(item) : QList<Job>{};
    case WatchItem::Kind::app: {
      // An item without a bundle identifier names no application, so it matches none.
      if (!item.bundleID || item.bundleID->isEmpty()) return {};
      if (!services_.runningApps || !services_.processJob) return {};
      QList<Job> rows;
      const auto title = services_.modelTitle ? services_.modelTitle(item) : std::nullopt;
      const auto line = services_.modelLine ? services_.modelLine(item) : std::nullopt;
      const auto busy = services_.modelBusy ? services_.modelBusy(item) : std::nullopt;
      for (const RunningApp& app : services_.runningApps()) {
        if (!item.matchesApp(app)) continue;
        const QString name = title ? *title : (!app.name.isEmpty() ? app.name : item.name);
        rows << services_.processJob(app.pid, name, item.cpuThreshold(),
                                     line ? *line : L(QStringLiteral("Đang mở")), busy);
      }
      return rows;
    }
    case WatchItem::Kind::codex:
      return services_.codexJobs ? services_.codexJobs(now) : QList<Job>{};
    case WatchItem::Kind::claude:
      return services_.claudeJobs ? services_.claudeJobs(now) : QList<Job>{};
    case WatchItem::Kind::dev:
      return {};
  }
  return {};
}

QList<Job> Model::claudeRows(const QDateTime& now) {
  QList<Job> rows;
  // A session counts only while its own process runs; without one there is nothing to read.
  const QSet<qint32> running = pass_->pidsNamed(QStringLiteral("claude"));
  if (running.isEmpty()) return rows;
  for (const ClaudeSession& session : ClaudeSession::all()) {
    if (!running.contains(session.pid)) continue;
    if (usageProc_ && session.pid == *usageProc_) continue;  // the store's own usage query
    const bool busy = session.status == QStringLiteral("busy");
    const double since =
        double(now.toMSecsSinceEpoch()) / 1000.0 - session.statusUpdatedAt.value_or(0) / 1000.0;
    const QString elapsed = ago(since);
    Job job;
    job.id = QString::number(session.pid);
    if (session.name && !session.name->isEmpty())
      job.title = *session.name;
    else
      job.title = Proc::lastComponent(session.cwd.value_or(QString())).value_or(QStringLiteral("Claude"));
    job.working = busy;
    if (busy) {
      const ProcessPass::Tree tree = pass_->tree(session.pid);
      job.detail = tree.top ? QStringLiteral("▶ ") + *tree.top + QStringLiteral(" · ") + elapsed
                            : L(QStringLiteral("Đang làm việc · {0}"), elapsed);
    } else {
      job.detail = L(QStringLiteral("Đang chờ"));
    }
    rows << job;
  }
  return rows;
}

void Model::tick() {
  const QDateTime now = Clock::instance().now();
  // 1. The pet pose reads asks, alerts and the countdown as they stand before this tick.
  if (services_.setPetPose) services_.setPetPose(petPose(now));

  // 3. Temperatures and fans decide by their own timing whether they read.
  if (services_.updateThermals) services_.updateThermals(now);
  if (services_.updateFans) services_.updateFans(now, false);

  // 4-5. The process table, read once for the whole tick, and the CPU sample gate.
  if (services_.beginProcessPass) services_.beginProcessPass(now);

  // 6. CI runner log, or every CI trace gone while the module is off.
  const bool ciOn = settings_->on(ModuleID::ci);
  if (ciOn) {
    if (every(ticks_, 3) && services_.scanRunnerLog && services_.gitlabRunnerRunning &&
        services_.gitlabRunnerRunning())
      services_.scanRunnerLog();
  } else if (services_.clearCi) {
    services_.clearCi();
  }

  // 7. Now playing.
  if (settings_->on(ModuleID::media)) {
    if (every(ticks_, 2) && services_.refreshNowPlaying) services_.refreshNowPlaying();
  } else if (services_.clearNowPlaying) {
    services_.clearNowPlaying();
  }

  // 8. Battery, devices, calendar, countdown end.
  if (services_.modulesTick) services_.modulesTick(now);

  // 9. Build and CI rows.
  const QList<Job> ci =
      (ciOn && services_.buildAndCiJobs) ? services_.buildAndCiJobs(true, now) : QList<Job>{};
  if (!ciOn && services_.buildAndCiJobs) services_.buildAndCiJobs(false, now);

  // 10. Item states.
  QList<ItemState> next;
  if (!ci.isEmpty()) next << ItemState{buildItem(), ci};
  const ModuleSet& disabled = settings_->disabled();
  for (const WatchItem& item : items_) {
    const ModuleID module = item.inBuild() ? ModuleID::ci : ModuleID::agents;
    if (disabled.contains(module) || !item.enabled) continue;
    if (kMusicPlayers.contains(item.bundleID.value_or(QString()))) continue;
    QList<Job> rows = rowsOf(item, now);
    if (rows.isEmpty()) continue;
    std::stable_partition(rows.begin(), rows.end(), [](const Job& j) { return j.working; });
    next << ItemState{item, rows};
  }

  // 11. CPU bookkeeping carried to the next tick.
  if (services_.endProcessPass) services_.endProcessPass();

  // 12. Publish only on change, then announce what finished.
  if (next != states_) {
    states_ = next;
    Q_EMIT statesChanged();
  }
  if (services_.announceFinished) services_.announceFinished(states_, now);

  // 13. Usage limits.
  if (every(ticks_, 10)) {
    const bool limitsOn = settings_->on(ModuleID::limits);
    auto enabledWith = [&](auto pred) { return std::any_of(items_.begin(), items_.end(), pred); };
    if (limitsOn && every(ticks_, 180) &&
        enabledWith([](const WatchItem& i) { return i.enabled && i.kind == WatchItem::Kind::claude; }) &&
        services_.refreshClaudeUsage)
      services_.refreshClaudeUsage();
    if (every(ticks_, 60)) {
      if (limitsOn &&
          enabledWith([](const WatchItem& i) { return i.enabled && i.cli == QStringLiteral("agy"); })) {
        if (services_.fetchAntigravityLimits) services_.fetchAntigravityLimits();
      } else if (services_.clearAntigravityLimits) {
        services_.clearAntigravityLimits();
      }
    }
    if (services_.refreshLimits) services_.refreshLimits(now);
  }

  // 14. System load.
  if (settings_->systemLoad() && services_.sampleSystemLoad) services_.sampleSystemLoad();

  // 15-17.
  refreshAsks();
  if (services_.syncPublish) services_.syncPublish();
  if (every(ticks_, 30) && services_.refreshLocalModels) services_.refreshLocalModels();

  ++ticks_;
}
