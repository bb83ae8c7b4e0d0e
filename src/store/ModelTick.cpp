// The one-second main loop step and its tick-count schedule.
#include "store/Model.h"

#include "agents/ClaudeSession.h"
#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/Clock.h"
#include "platform/ProcessTable.h"
#include "sensors/NowPlaying.h"
#include "settings/AppSettings.h"
#include "store/ProcessPass.h"

#include <algorithm>

namespace {
bool every(int ticks, int n) {
  return ticks % n == 0;
}
}  // namespace

int Model::petPose(const QDateTime& now) const {
  if (!asks_->asks().isEmpty()) return 5;
  if (!ci_->alerts().isEmpty()) return 4;
  if (shelf_->timerEnd()) return 6;
  const int hour = now.toLocalTime().time().hour();
  if (hour == 23 || hour <= 5) return 2;
  return 0;
}

QList<Job> Model::rowsOf(const WatchItem& item, const QDateTime& now) {
  switch (item.kind) {
    case WatchItem::Kind::process:
      if (item.cli == QStringLiteral("agy")) return sources_.agents->antigravityRows(now);
      return pass_->processItemRows(item, modelTitle(item), modelLine(item), modelBusy(item));
    case WatchItem::Kind::app:
      return appRows(item);
    case WatchItem::Kind::codex:
      return sources_.agents->codexRows(now);
    case WatchItem::Kind::claude:
      return claudeRows(now);
    case WatchItem::Kind::dev:
      return {};
  }
  return {};
}

QList<Job> Model::appRows(const WatchItem& item) {
  // Ids compare as they are: an item without one follows the applications without one.
  QList<Job> rows;
  const auto title = modelTitle(item);
  const auto line = modelLine(item);
  const auto busy = modelBusy(item);
  for (const RunningApp& app : sources_.desktop->runningApps()) {
    if (!item.matchesApp(app)) continue;
    const QString name = title ? *title : (!app.name.isEmpty() ? app.name : item.name);
    rows << pass_->job(app.pid, name, item.cpuThreshold(), line ? *line : L(QStringLiteral("Đang mở")), busy);
  }
  return rows;
}

QList<Job> Model::claudeRows(const QDateTime& now) {
  QList<Job> rows;
  // A session counts only while its own process runs; without one there is nothing to read.
  const QSet<qint32> running = pass_->pidsNamed(QStringLiteral("claude"));
  if (running.isEmpty()) return rows;
  for (const ClaudeSession& session : sources_.agents->claudeSessions()) {
    if (!running.contains(session.pid)) continue;
    if (limits_->usageProc() && session.pid == *limits_->usageProc())
      continue;  // the store's own usage query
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

// The one-second step, in order. The pet pose reads asks, alerts and the countdown as they stood
// before this tick; the process table is read once for every row in between begin and end.
void Model::tick() {
  // The first frame was not reported in time: a second is enough to have drawn it.
  if (startPending_ || (ticks_ > 0 && watch_->loadPending())) return readStoredLater();
  const Clock::Pin pin;
  const QDateTime now = Clock::instance().now();
  const bool ciOn = settings_->on(ModuleID::ci);
  sources_.desktop->setPetPose(petPose(now));
  readSensors(now);
  pass_->begin(now);
  followRunnerLog(ciOn);
  followMedia();
  sources_.modules->modules(now);  // battery, devices, calendar, countdown end
  const QList<ItemState> next = itemStates(ci_->rows(ciOn, now, ticks_), now);
  pass_->end();
  watch_->publish(next, now);
  refreshLimitsOnCadence(now);
  if (settings_->systemLoad()) load_->sample(notch_->expanded());
  refreshAsks();
  sources_.sync->publish();
  if (every(ticks_, 30)) limits_->refreshLocalModels();
  ++ticks_;
}

// Temperatures and fans decide by their own timing whether they read.
void Model::readSensors(const QDateTime& now) {
  sources_.modules->thermals(now);
  sources_.modules->fans(now, false);
}

// The runner log every third tick, or every CI trace gone while the module is off.
void Model::followRunnerLog(bool ciOn) {
  if (!ciOn)
    ci_->clear();
  else if (every(ticks_, 3) && ci_->runnerRunning())
    ci_->scanRunnerLog();
}

void Model::followMedia() {
  if (!settings_->on(ModuleID::media))
    sources_.modules->clearNowPlaying();
  else if (every(ticks_, 2))
    sources_.modules->refreshNowPlaying();
}

// The build item first (when it has rows), then every enabled item of an enabled module that has
// rows, working rows first.
QList<ItemState> Model::itemStates(const QList<Job>& buildRows, const QDateTime& now) {
  QList<ItemState> next;
  if (!buildRows.isEmpty()) next << ItemState{buildItem(), buildRows};
  const ModuleSet& disabled = settings_->disabled();
  for (const WatchItem& item : watch_->items()) {
    const ModuleID module = item.inBuild() ? ModuleID::ci : ModuleID::agents;
    if (disabled.contains(module) || !item.enabled) continue;
    // Music players belong to the now-playing module, not to the watch list.
    if (MediaSources::players().contains(item.bundleID.value_or(QString()))) continue;
    QList<Job> rows = rowsOf(item, now);
    if (rows.isEmpty()) continue;
    std::stable_partition(rows.begin(), rows.end(), [](const Job& j) { return j.working; });
    next << ItemState{item, rows};
  }
  return next;
}

// Every tenth tick: Claude's usage query every 180th, Antigravity's server every 60th (or its
// limits dropped), then the limits from what is known.
void Model::refreshLimitsOnCadence(const QDateTime& now) {
  if (!every(ticks_, 10)) return;
  const bool limitsOn = settings_->on(ModuleID::limits);
  const QList<WatchItem>& items = watch_->items();
  auto watched = [&](auto pred) { return std::any_of(items.begin(), items.end(), pred); };
  if (limitsOn && every(ticks_, 180) &&
      watched([](const WatchItem& i) { return i.enabled && i.kind == WatchItem::Kind::claude; }))
    limits_->refreshClaudeUsage();
  if (every(ticks_, 60)) {
    if (limitsOn && watched([](const WatchItem& i) { return i.enabled && i.cli == QStringLiteral("agy"); }))
      limits_->fetchAntigravityLimits();
    else
      limits_->setAntigravityLimits(std::nullopt);
  }
  limits_->refreshLimits(now);
}
