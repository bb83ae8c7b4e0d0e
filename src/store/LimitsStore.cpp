/*
 * Gathers the usage limits of the providers on the watch list, publishes them as rows, and raises
 * a toast when a window reaches a warning step. The slow reads only fill members (claudeUsage_,
 * antigravityLimits_, localModels_) from their callbacks. refreshLimits then builds the rows from
 * those members and the sources, so it can run often without waiting for a query. The model
 * functions at the end work the same way, answering from the last fetched map.
 */
#include "store/LimitsStore.h"

#include "store/Sources.h"
#include "store/ToastStore.h"

#include "agents/ClaudeLimits.h"
#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "settings/AppSettings.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kUsageFresh = 900;     // seconds a usage report stands for Claude's limits
constexpr int kUsageTimeoutMs = 30000;  // the usage query is stopped after this

const QColor kOrange(QStringLiteral("#FF9500"));
const QColor kRed(QStringLiteral("#FF3B30"));

// 0, 5, …, 95, then 99 and 100.
int warnLevel(double used) {
  if (used >= 100) return 100;
  if (used >= 99) return 99;
  // Cuts down to a step of five: 83.9 / 5 is 16.78, cut to 16, which gives 80. In the same way
  // 98.9 gives 95.
  return int(used / 5) * 5;
}

// The percentage cut to a whole number ("83" for 83.9), without a sign for a sliver below zero.
QString wholePercent(double used) {
  // trunc(-0.3) is negative zero, and adding 0.0 turns it into plain zero, which prints without a
  // minus.
  return QString::number(std::trunc(used) + 0.0, 'f', 0);
}

QString timeLeft(const QDateTime& now, const QDateTime& resets) {
  // A reset already past counts as 0 minutes. 5400 seconds make 90 minutes, shown as 1 hour and 30
  // minutes.
  const qint64 minutes = std::max<qint64>(0, now.secsTo(resets)) / 60;
  if (minutes < 60) return L(QStringLiteral("{0} phút"), minutes);
  return L(QStringLiteral("{0} giờ {1} phút"), minutes / 60, minutes % 60);
}

bool watching(const QList<WatchItem>& items, WatchItem::Kind kind) {
  return std::any_of(items.begin(), items.end(),
                     [kind](const WatchItem& i) { return i.enabled && i.kind == kind; });
}
}  // namespace

// The watch list is held by reference, so an edit to it counts from the next refresh without the
// store being told. The table pairs each role name with the getter that fills it.
LimitsStore::LimitsStore(const QList<WatchItem>& items, AppSettings& settings, ToastStore& toasts,
                         Sources sources, QObject* parent)
    : QObject(parent),
      items_(items),
      settings_(settings),
      toasts_(toasts),
      sources_(std::move(sources)),
      limits_({{"name", [](const ProviderLimits& p) { return QVariant(p.name); }},
               {"bundleID", [](const ProviderLimits& p) { return QVariant(p.bundleID); }},
               {"updated", [](const ProviderLimits& p) { return QVariant(p.updated); }},
               {"windows", [](const ProviderLimits& p) { return QVariant(windowsValue(p)); }}},
              this) {}

QVariantList LimitsStore::windowsValue(const ProviderLimits& p) {
  QVariantList windows;
  for (const LimitWindow& w : p.windows)
    windows << QVariantMap{{QStringLiteral("label"), w.label},
                           {QStringLiteral("used"), w.used},
                           {QStringLiteral("resets"), w.resets}};
  return windows;
}

// Gives the same four fields as the roles of the list model, but as plain maps.
QVariantList LimitsStore::limitsValue() const {
  QVariantList out;
  for (const ProviderLimits& p : limits())
    out << QVariantMap{{QStringLiteral("name"), p.name},
                       {QStringLiteral("bundleID"), p.bundleID},
                       {QStringLiteral("updated"), p.updated},
                       {QStringLiteral("windows"), windowsValue(p)}};
  return out;
}

bool LimitsStore::antigravityBusy() const {
  return sources_.limits->antigravityBusy();
}

bool LimitsStore::localModelsBusy() const {
  return sources_.limits->localModelsBusy();
}

// ---- Limits ---------------------------------------------------------------------------------

std::optional<ProviderLimits> LimitsStore::claudeNow(const QDateTime& now) const {
  // A usage report is preferred for 900 seconds from the moment it was stored; after that the
  // answer comes from the limits source again.
  if (claudeUsage_ && double(claudeUsage_->first.msecsTo(now)) / 1000.0 < kUsageFresh) {
    // The copy is what gets edited, so the stored report keeps the percentages it was parsed with.
    QList<LimitWindow> windows = claudeUsage_->second;
    for (LimitWindow& w : windows)
      if (!(w.resets > now)) w.used = 0;  // a window that has reset counts as unused
    return claudeProvider(windows, claudeUsage_->first);
  }
  return sources_.limits->claudeLimits(now);
}

// Rebuilds the whole list on each call. With the limits module off the list stays empty, which
// clears the rows and leaves the warning loop nothing to do.
void LimitsStore::refreshLimits(const QDateTime& now) {
  QList<ProviderLimits> next;
  if (settings_.on(ModuleID::limits)) {
    if (watching(items_, WatchItem::Kind::claude))
      if (auto c = claudeNow(now)) next << *c;
    if (watching(items_, WatchItem::Kind::codex))
      if (auto c = sources_.agents->codexLimits(now)) next << *c;
    if (antigravityLimits_) next << *antigravityLimits_;
  }
  // Only a changed list reaches the views. The warnings below run either way, since the threshold
  // may have been lowered while the numbers stood still.
  if (next != limits()) {
    limits_.setRows(next);
    Q_EMIT limitsChanged();
  }

  const double threshold = settings_.limitWarn();
  for (const ProviderLimits& provider : std::as_const(next)) {
    for (const LimitWindow& w : provider.windows) {
      // A percentage that is no number at all says nothing worth a warning.
      if (!std::isfinite(w.used)) continue;
      // The step is compared, not the raw figure: with a threshold of 82, a use of 83.9 counts as
      // 80 and stays quiet until 85.
      const int level = warnLevel(w.used);
      if (level < threshold) continue;
      // The reset time enters the key in whole hours, so a reset that shifts by minutes within one
      // hour does not warn again, while a window with a later reset hour does. The level is in the
      // key too, so 80 and 85 each get their own toast. A jump from 75 to 90 announces 90 alone.
      const qint64 hours = w.resets.toSecsSinceEpoch() / 3600;
      const QString key = provider.name + QLatin1Char('-') + w.label + QLatin1Char('-') +
                          QString::number(hours) + QLatin1Char('-') + QString::number(level);
      if (warnedLimits_.contains(key)) continue;
      warnedLimits_.insert(key);

      const QString reset = w.resetText(now);
      Toast t;
      t.symbol =
          level == 100 ? QStringLiteral("hourglass") : QStringLiteral("gauge.with.dots.needle.100percent");
      // Steps up to 90 are orange; 95, 99 and 100 are red.
      t.tint = level <= 90 ? kOrange : kRed;
      if (level == 100) {
        t.title = L(QStringLiteral("{0} đã hết giới hạn {1}"), provider.name, w.label);
        t.subtitle = L(QStringLiteral("Chờ đến {0} (còn {1})"), reset, timeLeft(now, w.resets));
      } else {
        t.title =
            L(QStringLiteral("{0} đã dùng {1}% giới hạn {2}"), provider.name, wholePercent(w.used), w.label);
        t.subtitle = L(QStringLiteral("Đặt lại lúc {0}"), reset);
      }
      t.event = SoundEvent::limitWarn;
      t.sticky = true;
      toasts_.announce(t, true);
    }
  }
}

void LimitsStore::refreshClaudeUsage() {
  if (usageProc_ || usageReader_.busy()) return;  // one query at a time
  const auto cli = sources_.limits->claudeCli();
  if (!cli) return;
  // The background part copies the program path and a guarded pointer and touches no member
  // itself. The pointer is tested only inside the posted function, which runs on the application's
  // thread.
  QPointer<LimitsStore> self(this);
  const QString program = *cli;
  usageReader_.start(
      this,
      [self, program] {
        ProcessOptions options;
        options.timeoutMs = kUsageTimeoutMs;
        options.workingDirectory = QDir::tempPath();
        options.maxOutputBytes = 1024 * 1024;
        // The pid reaches the store before the output does: both are queued to it in this order.
        // Posted to the application, not to the store, which may be gone when the post lands.
        options.onStarted = [self](qint64 pid) {
          QMetaObject::invokeMethod(
              QCoreApplication::instance(),
              [self, pid] {
                if (self) self->usageProc_ = pid;
              },
              Qt::QueuedConnection);
        };
        const ProcessResult r = runProcess(program, ClaudeUsage::arguments(), options);
        // A query stopped at its time-out still hands over what it had written.
        return r.started ? std::optional(QString::fromUtf8(r.out)) : std::nullopt;
      },
      [this](std::optional<QString> out) {
        // Cleared before the early returns, so a query that failed or gave nothing leaves no
        // process id behind for the rows to skip.
        usageProc_.reset();
        if (!out) return;  // nothing ran, so nothing can be said about its numbers
        const QDateTime now = Clock::instance().now();
        const QList<LimitWindow> windows = ClaudeUsage::parse(*out, now);
        // Without numbers the earlier report stays in place and is used until its 900 seconds are
        // over.
        if (windows.isEmpty()) {
          std::fprintf(stderr, "Quillmaren: claude /usage gave no numbers\n");
          return;
        }
        // The time is taken when the output arrives, so the time the query took does not count
        // against the report's freshness.
        claudeUsage_ = qMakePair(now, windows);
        // Publishes the new numbers, with their warnings, at once instead of at the next refresh.
        refreshLimits(now);
      });
}

// The answer is only stored; it reaches the rows with the next refreshLimits. An answer without
// limits removes the earlier ones.
void LimitsStore::fetchAntigravityLimits() {
  sources_.limits->fetchAntigravity(
      Clock::instance().now(), this,
      [this](std::optional<ProviderLimits> limits) { antigravityLimits_ = std::move(limits); });
}

// ---- Local models ---------------------------------------------------------------------------

std::optional<QString> LimitsStore::modelServer(const WatchItem& item) {
  // The application id is tested before the process name, so an item that matches both counts as
  // LM Studio.
  const QString bundle = item.bundleID.value_or(QString());
  // LM Studio's desktop-file id here, or its identifier elsewhere.
  if (bundle == QLatin1String("ai.elementlabs.lmstudio") || bundle == QLatin1String(LinuxApp::lmStudio))
    return QStringLiteral("lmstudio");
  if (item.process == QLatin1String("ollama")) return QStringLiteral("ollama");
  return std::nullopt;
}

void LimitsStore::refreshLocalModels() {
  QSet<QString> keys;
  QList<WatchItem> studios;
  for (const WatchItem& i : std::as_const(items_)) {
    if (!i.enabled) continue;
    const auto key = modelServer(i);
    if (!key) continue;
    keys.insert(*key);
    if (*key == QLatin1String("lmstudio")) studios << i;
  }
  // Nothing is asked when no enabled item is a local runner or while an earlier fetch is still
  // out; the map then stays as it was.
  if (keys.isEmpty() || sources_.limits->localModelsBusy()) return;

  // The running applications are the store's own view; the tool is started only while one of
  // them is LM Studio.
  bool studioRunning = false;
  if (keys.contains(QStringLiteral("lmstudio"))) {
    for (const RunningApp& app : sources_.desktop->runningApps())
      for (const WatchItem& i : std::as_const(studios))
        studioRunning =
            studioRunning || i.matchesApp(app) || app.desktopId == QStringLiteral("ai.elementlabs.lmstudio");
  }
  // The callback replaces the whole map, so a runner absent from the new answer loses the names it
  // had before.
  sources_.limits->fetchLocalModels(
      studioRunning, keys.contains(QStringLiteral("ollama")), this,
      [this](QHash<QString, QStringList> models) { localModels_ = std::move(models); });
}

// None means either that the item is no local runner or that no model is known to be loaded.
// modelLine tells the two apart.
std::optional<QString> LimitsStore::modelTitle(const WatchItem& item) const {
  const auto key = modelServer(item);
  if (!key) return std::nullopt;
  const QStringList names = localModels_.value(*key);
  if (names.isEmpty()) return std::nullopt;
  return names.join(QStringLiteral(", "));
}

// Rests on modelTitle, so a runner counts as running exactly when it has a loaded model to name.
std::optional<QString> LimitsStore::modelBusy(const WatchItem& item) const {
  if (!modelTitle(item)) return std::nullopt;
  return L(QStringLiteral("Đang chạy"));
}

// Unlike modelTitle, a runner with an empty list still gets a text saying that no model is loaded.
// That is also the answer before the first fetch.
std::optional<QString> LimitsStore::modelLine(const WatchItem& item) const {
  const auto key = modelServer(item);
  if (!key) return std::nullopt;
  const QStringList names = localModels_.value(*key);
  if (names.isEmpty()) return L(QStringLiteral("Chưa nạp model"));
  return L(QStringLiteral("Đã nạp ")) + names.join(QStringLiteral(", "));
}
