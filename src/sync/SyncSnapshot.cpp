// The snapshot of what is running, as the phone sees it.
#include "platform/Clock.h"
#include "settings/AppSettings.h"
#include "sync/SyncHub.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// Decides which list an item's working jobs go to: snapshot() puts them in builds when this is
// true and in runs otherwise. An unset build flag counts as false.
bool isBuild(const WatchItem& item) {
  return item.kind == WatchItem::Kind::dev || item.build.value_or(false);
}
// Percent in steps of 5: times 20, rounded half away from zero, times 5.
qint64 fivePercent(double fraction) {
  // For example 0.37 gives 7.4, then 7, then 35, while 0.38 gives 7.6, then 8, then 40.
  return qint64(std::round(fraction * 20.0)) * 5;
}
}  // namespace

QString SyncHub::stripTimers(const QString& detail) {
  // A remainder or a duration runs up to the next separator, white space included, so
  // "a · ≈ 4s · b" becomes "a· b": the phone shows the text as the island words it.
  static const QRegularExpression live(
      QStringLiteral(R"(\s·\s(\d+:\d{2}(:\d{2})?|≈[^·]*|\d+\s(giây|phút|giờ)[^·]*))"));
  QString out = detail;
  out.replace(live, QString());
  return out;
}

// Lists who is at work, earliest start first, with at most four entries. The stable sort keeps
// runs with equal starts in their incoming order, so the result does not shuffle between calls.
QList<SyncCrew::Member> SyncHub::members(const QList<SyncRun>& runs) {
  QList<SyncRun> sorted = runs;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SyncRun& a, const SyncRun& b) { return a.since < b.since; });
  QList<SyncCrew::Member> out;
  for (const SyncRun& r : sorted) {
    SyncCrew::Member m{r.agent, r.icon};
    if (!out.contains(m)) out << m;
  }
  return out.mid(0, 4);
}

// CPU load is the change in the tick counters since the previous call, kept in lastTicks_, so the
// first call reports no load.
SyncHealth SyncHub::health() {
  SyncHealth h;
  const auto ticks = source_->cpuTicks();
  std::optional<double> load;
  if (ticks && lastTicks_) {
    double sum = 0, idle = 0;
    // The unsigned 32-bit difference stays right when a counter wraps: from 4294967290 to 10 it
    // gives 16.
    for (int i = 0; i < 4; ++i) sum += double(quint32((*ticks)[i] - (*lastTicks_)[i]));
    idle = double(quint32((*ticks)[2] - (*lastTicks_)[2]));
    // Differences of 30, 10, 60 idle and 0 give (100 - 60) / 100 = 0.4, reported as 40. If no
    // counter moved, the load is 0 and the division is skipped.
    load = sum > 0 ? (sum - idle) / sum : 0.0;
  }
  // Stored even when the reading failed, so the call after a failure has no base and reports no
  // load either.
  lastTicks_ = ticks;
  if (const auto b = source_->battery()) {
    h.battery = b->percent;
    h.charging = b->plugged;
  }
  h.thermal = source_->thermalState();
  std::optional<double> hottest;
  // Readings outside 5 to 125 degrees are passed over. If none remains, the temperature stays
  // unset.
  for (double c : source_->temperatures())
    if (c >= 5 && c <= 125 && (!hottest || c > *hottest)) hottest = c;
  if (hottest) h.temp = qint64(std::round(*hottest));
  const QList<int> fans = source_->fanSpeeds();
  if (!fans.isEmpty()) h.fan = *std::max_element(fans.begin(), fans.end());
  if (load) h.cpu = fivePercent(*load);
  if (const auto m = source_->memory()) h.memory = fivePercent(std::clamp(*m, 0.0, 1.0));
  return h;
}

// Follows the build that started first and remembers it between calls. Once no build runs, the
// remembered one is reported as finished for five minutes, then dropped.
std::optional<SyncJob> SyncHub::job(const QList<SyncRun>& builds) {
  const QDateTime now = Clock::instance().now();
  if (!builds.isEmpty()) {
    const SyncRun* f = &builds.first();
    for (const SyncRun& b : builds)
      if (b.since < f->since) f = &b;
    // Refreshed on each call, so the finished job shows the last title and detail seen while it
    // ran.
    followed_ = *f;
    ended_.reset();
    return SyncJob{f->title, stripTimers(f->detail), f->since, QStringLiteral("running"), std::nullopt,
                   f->icon};
  }
  if (followed_) {
    const SyncRun f = *followed_;
    // Cleared so that the end time is taken once, at the first snapshot that finds no builds.
    // Later calls reuse ended_.
    followed_.reset();
    ended_ = SyncJob{f.title, stripTimers(f.detail), f.since, QStringLiteral("done"), now, f.icon};
  }
  if (!ended_) return std::nullopt;
  if (ended_->ended && ended_->ended->msecsTo(now) < 300000) {
    SyncJob copy = *ended_;
    const QDateTime e = *ended_->ended;
    // A ciFailed event less than 30 s before or after the end turns the result into a failure.
    // Only the copy changes, so an event that arrives after the first report still counts on a
    // later call.
    for (const SyncEvent& ev : events_)
      if (ev.kind == QLatin1String("ciFailed") && std::abs(ev.at.msecsTo(e)) < 30000)
        copy.state = QStringLiteral("failed");
    return copy;
  }
  ended_.reset();
  return std::nullopt;
}

// Gathers everything for one snapshot and updates the state kept between snapshots: since_,
// lastTicks_, followed_ and ended_. The clock is read once here, so jobs first seen together share
// one start time.
SyncSnapshot SyncHub::snapshot() {
  const QDateTime now = Clock::instance().now();
  const QList<ItemState> states = source_->states();
  const QList<WatchItem> items = source_->items();
  SyncSnapshot s;

  for (const ItemState& st : states) {
    if (isBuild(st.item)) continue;
    // Stays empty when no agent's watch item has this item's id; the run is still listed, with the
    // item's icon.
    std::optional<AgentKind> agent;
    for (AgentKind k : AgentKinds::all()) {
      const auto item = source_->agentItem(k, items);
      if (item && item->id == st.item.id) {
        agent = k;
        break;
      }
    }
    for (const Job& j : st.jobs)
      if (j.working) s.runs << SyncRun{j.id, agent, j.title, j.detail, since_.value(j.id, now), st.item.icon};
  }
  // The first sighting fixes the start time. Without this, each snapshot would report the run as
  // starting now.
  for (const SyncRun& r : s.runs)
    if (!since_.contains(r.id) || since_.value(r.id) != r.since) since_.insert(r.id, r.since);

  for (const SyncSource::LimitWindow& w : source_->limits()) {
    // The fraction is cut off, so 79.9 shows as 79, and a value that is not finite becomes 0.
    const double used = std::isfinite(w.used) ? std::trunc(w.used) : 0.0;
    // Rounded to the nearest minute: a reset at 12:00:29 becomes 12:00, one at 12:00:31 becomes
    // 12:01.
    const double minutes = std::round(double(w.resets.toMSecsSinceEpoch()) / 60000.0);
    s.limits << SyncLimit{w.provider, w.label, used,
                          QDateTime::fromMSecsSinceEpoch(qint64(minutes) * 60000, Qt::UTC)};
  }

  const BadgeMap& toolIcons = settings_->toolIcons();
  for (const ItemState& st : states) {
    if (!isBuild(st.item)) continue;
    for (const Job& j : st.jobs) {
      if (!j.working) continue;
      // The item's icon is the fallback; a tool with an icon in the settings overrides it for that
      // job.
      std::optional<Badge> icon = st.item.icon;
      if (j.tool && toolIcons.contains(*j.tool)) icon = toolIcons.value(*j.tool);
      s.builds << SyncRun{j.id, std::nullopt, j.title, j.detail, since_.value(j.id, now), icon};
    }
  }
  for (const SyncRun& r : s.builds)
    if (!since_.contains(r.id) || since_.value(r.id) != r.since) since_.insert(r.id, r.since);
  QSet<QString> ids;
  for (const SyncRun& r : s.runs) ids.insert(r.id);
  for (const SyncRun& r : s.builds) ids.insert(r.id);
  // Forgets jobs that no longer work, so an id that comes back later gets a new start. It needs
  // the ids of both lists, or running builds would lose their start times.
  since_.removeIf([&](const QHash<QString, QDateTime>::iterator it) { return !ids.contains(it.key()); });

  for (const AgentAsk& a : source_->asks()) {
    AgentAsk copy = a;
    // An ask that names no agent takes the icon of the claude item.
    const auto item = source_->agentItem(a.agent.value_or(AgentKind::claude), items);
    copy.icon = item ? item->icon : std::nullopt;
    s.asks << copy;
  }
  s.mac = computerName();
  // A constant rather than the current time, so this field does not make two otherwise equal
  // snapshots differ.
  s.at = distantPast();
  s.health = health();
  s.events = events_;
  s.job = job(s.builds);
  s.notch = SyncNotch::of(*settings_);
  // The crew is headed by the run that started first. Its count covers all the runs, while its
  // members are deduplicated and capped by members().
  if (!s.runs.isEmpty()) {
    const SyncRun* e = &s.runs.first();
    for (const SyncRun& r : s.runs)
      if (r.since < e->since) e = &r;
    s.crew = SyncCrew{s.runs.size(), e->title, stripTimers(e->detail), e->since,
                      e->agent,      e->icon,  members(s.runs)};
  }
  return s;
}
