/*
 * Turns the state of agents, media, calendar, timer, limits, calls, sensors and asks into the
 * collapsed island's indicators. build makes the ordered chip list, sides splits it between the
 * two wings using each chip's module, and face works out what one chip shows. The list depends on
 * its inputs alone, including the time passed in as now. face trusts the chip's kind and reads the
 * matching payload, so a chip made elsewhere must fill it as build does. summary works apart from
 * the chips, on the full states.
 */
#include "notch/Chips.h"

#include "agents/AgentTools.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/Json.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

// Each bound belongs to the step above it: brightness 0.5 already shows the large sun, and volume
// 0.34 shows two waves. Mute wins over any volume.
QString LevelInput::symbol() const {
  if (kind == Kind::brightness)
    return value < 0.5 ? QStringLiteral("sun.min.fill") : QStringLiteral("sun.max.fill");
  if (muted || value == 0) return QStringLiteral("speaker.slash.fill");
  if (value < 0.34) return QStringLiteral("speaker.wave.1.fill");
  if (value < 0.67) return QStringLiteral("speaker.wave.2.fill");
  return QStringLiteral("speaker.wave.3.fill");
}

// Agent, event and limit chips take their id from their payload, so several agents or limits can
// stand side by side and a new event gets a new id. The other kinds use a fixed text. An event or
// agent chip without its payload has an empty id.
QString Chip::id() const {
  switch (kind) {
    case Kind::alerts:
      return QStringLiteral("alerts");
    case Kind::media:
      return QStringLiteral("media");
    case Kind::timer:
      return QStringLiteral("timer");
    case Kind::event:
      return event ? event->id : QString();
    case Kind::agent:
      return state ? uuidText(state->item.id) : QString();
    case Kind::call:
      return QStringLiteral("call");
    case Kind::sensor:
      return QStringLiteral("sensor");
    case Kind::ask:
      return QStringLiteral("ask");
    case Kind::limit:
      return QStringLiteral("limit-") + provider + QLatin1Char('-') + window.label;
  }
  return {};
}

ModuleID Chip::module() const {
  switch (kind) {
    case Kind::alerts:
      return ModuleID::ci;
    case Kind::media:
      return ModuleID::media;
    case Kind::timer:
      return ModuleID::timer;
    case Kind::event:
      return ModuleID::calendar;
    case Kind::agent:
      // Must agree with build, which lists build items under ci. sides and agentTint depend on the
      // same split for placement and colour.
      return state && Chips::isBuild(state->item) ? ModuleID::ci : ModuleID::agents;
    case Kind::call:
      return ModuleID::calls;
    case Kind::sensor:
      return ModuleID::privacy;
    case Kind::ask:
      return ModuleID::agents;
    case Kind::limit:
      return ModuleID::limits;
  }
  return ModuleID::agents;
}

namespace Chips {

// The same test as WatchItem::inBuild, so the two must change together.
bool isBuild(const WatchItem& item) {
  return item.kind == WatchItem::Kind::dev || item.build.value_or(false);
}

QList<ItemState> running(const QList<ItemState>& states) {
  QList<ItemState> out;
  for (const ItemState& s : states) {
    // Starts from the item with an empty job list. The job count that face shows for a chip from
    // build therefore covers working jobs only.
    ItemState r{s.item, {}};
    for (const Job& j : s.jobs)
      if (j.working) r.jobs.append(j);
    if (!r.jobs.isEmpty()) out.append(r);
  }
  return out;
}

// A paused player is treated as no player, for both the media chip and the summary.
std::optional<PlayingNow> playingNow(const std::optional<PlayingNow>& np) {
  if (np && np->playing) return np;
  return std::nullopt;
}

std::optional<CalEvent> soonEvent(const QList<CalEvent>& events, const QDateTime& now) {
  const QDateTime soon = now.addSecs(900);
  // The first fitting event in list order wins, not the earliest. A start exactly at now counts,
  // and one exactly 15 minutes away does not. An upcoming event beats a running one: at 10:00 an
  // event at 10:10 is chosen over one lasting until 10:30.
  for (const CalEvent& e : events)
    if (!e.allDay && e.start >= now && e.start < soon) return e;
  for (const CalEvent& e : events)
    if (!e.allDay && e.start <= now && e.end > now) return e;
  return std::nullopt;
}

// 99 and 100 have their own steps, so 99.6 gives 99 and 100 is reported only once the limit is
// really reached. Below that, 97 gives 95.
int bucket(double used) {
  if (used >= 100) return 100;
  if (used >= 99) return 99;
  return int(std::trunc(used / 5)) * 5;
}

QList<LimitWindow> limitsOf(const WatchItem& item, const QList<ProviderLimits>& limits) {
  for (const ProviderLimits& p : limits) {
    if (p.kind != item.kind) continue;
    // Several providers can share the process kind, so there the desktop id must match as well.
    // For other kinds the kind alone identifies the provider.
    if (item.kind == WatchItem::Kind::process && (!item.bundleID || *item.bundleID != p.bundleID)) continue;
    return p.windows;
  }
  return {};
}

// Two passes keep the configured order within each group. build relies on calls leading when it
// places the ask chip.
QList<ModuleID> callsFirst(const QList<ModuleID>& modules) {
  QList<ModuleID> out;
  for (ModuleID m : modules)
    if (m == ModuleID::calls) out.append(m);
  for (ModuleID m : modules)
    if (m != ModuleID::calls) out.append(m);
  return out;
}

QList<Chip> build(const ChipInputs& in) {
  // Asks are held back here too, since they are added further down.
  if (in.lockScreen && !in.lockShowsActivity) return {};
  const QList<ItemState> run = running(in.states);
  QList<Chip> out;
  for (ModuleID m : callsFirst(in.activeModules)) {
    switch (m) {
      case ModuleID::agents: {
        int n = 0;
        for (const ItemState& s : run) {
          // At most four agent chips are shown. Build items are skipped without using up a place,
          // because the ci module lists them.
          if (isBuild(s.item) || n == 4) continue;
          ++n;
          out.append({.kind = Chip::Kind::agent, .state = s});
        }
        break;
      }
      case ModuleID::ci:
        if (in.alerts > 0) out.append({.kind = Chip::Kind::alerts, .count = in.alerts});
        for (const ItemState& s : run)
          if (isBuild(s.item)) out.append({.kind = Chip::Kind::agent, .state = s});
        break;
      case ModuleID::media:
        if (const auto np = playingNow(in.nowPlaying)) out.append({.kind = Chip::Kind::media, .media = np});
        break;
      case ModuleID::calendar:
        if (const auto e = soonEvent(in.visibleEvents, in.now))
          out.append({.kind = Chip::Kind::event, .event = e});
        break;
      case ModuleID::timer:
        if (in.timerEnd) out.append({.kind = Chip::Kind::timer, .timerEnd = *in.timerEnd});
        break;
      case ModuleID::limits:
        for (const ProviderLimits& p : in.limits) {
          std::optional<LimitWindow> worst;
          // One chip per provider, for its fullest window; on a tie the first stays. The warning
          // level is compared with the bucket, so with a level of 83 a use of 84.9 counts as 80
          // and stays hidden until it reaches 85.
          for (const LimitWindow& w : p.windows)
            if (bucket(w.used) >= in.limitWarn && (!worst || w.used > worst->used)) worst = w;
          if (worst) out.append({.kind = Chip::Kind::limit, .provider = p.name, .window = *worst});
        }
        break;
      case ModuleID::calls:
        if (in.call) out.append({.kind = Chip::Kind::call, .call = in.call});
        break;
      case ModuleID::privacy:
        // A call replaces the sensor chip. The test reads the call input, not whether a call chip
        // was added.
        if (!in.call && (!in.sensors.micApps.isEmpty() || in.sensors.camera))
          out.append({.kind = Chip::Kind::sensor, .sensors = in.sensors});
        break;
      default:
        break;
    }
  }
  // Asks depend on the agents module not being disabled, rather than on its being in the active
  // list, so they can appear when the loop above never reached agents.
  if (!in.disabled.contains(ModuleID::agents) && !in.asks.isEmpty()) {
    // The ask goes right behind the leading calls: call, media becomes call, ask, media. Without a
    // call it comes first.
    qsizetype at = 0;
    while (at < out.size() && out[at].kind == Chip::Kind::call) ++at;
    out.insert(at, Chip{.kind = Chip::Kind::ask, .asks = in.asks});
  }
  return out;
}

Sides sides(const QList<Chip>& chips, const std::function<Placement(ModuleID)>& placement) {
  Sides s;
  // A lone chip stays undivided only when its module is placed automatically. With a fixed side it
  // goes to that wing like any other.
  if (chips.size() == 1 && placement(chips.first().module()) == Placement::auto_) {
    s.single = chips.first();
    return s;
  }
  QList<bool> left(chips.size(), false);
  int nl = 0, nr = 0;
  // Fixed chips are counted first, so the automatic ones can even out the sides around them
  // wherever they stand in the list.
  for (qsizetype i = 0; i < chips.size(); ++i) {
    const Placement p = placement(chips[i].module());
    if (p == Placement::left) left[i] = true, ++nl;
    if (p == Placement::right) ++nr;
  }
  for (qsizetype i = 0; i < chips.size(); ++i) {
    if (placement(chips[i].module()) != Placement::auto_) continue;
    // A tie goes left. With one chip fixed right and three automatic, the first two go left and
    // the third right, ending two to two.
    if (nr >= nl)
      left[i] = true, ++nl;
    else
      ++nr;
  }
  // Each side keeps the chip list's order.
  for (qsizetype i = 0; i < chips.size(); ++i) (left[i] ? s.left : s.right).append(chips[i]);
  return s;
}

namespace {
const QColor kRed(255, 69, 58);
const QColor kOrange(255, 159, 10);
const QColor kGreen(48, 209, 88);

// The function itself may be unset, and calling an empty std::function throws, so it is tested
// before its result.
QColor moduleOr(const FaceContext& c, ModuleID m, const QColor& fallback) {
  if (c.moduleColor)
    if (const auto col = c.moduleColor(m)) return *col;
  return fallback;
}

ItemIcons::IconLookups lookups(const FaceContext& c) {
  return {c.hasApp, c.itemTint, c.toolIcons};
}

}  // namespace

// The module's colour beats the item's own tint, and white is the last resort when no tint
// function is given.
QColor agentTint(const ItemState& state, const FaceContext& ctx) {
  const ModuleID m = isBuild(state.item) ? ModuleID::ci : ModuleID::agents;
  if (ctx.moduleColor)
    if (const auto c = ctx.moduleColor(m)) return *c;
  return ctx.itemTint ? ctx.itemTint(state.item) : QColor(Qt::white);
}

// The event, agent, call and ask cases read their payload without a check, so that payload must be
// set and the ask list must not be empty.
Face face(const Chip& chip, const FaceContext& ctx) {
  Face f;
  switch (chip.kind) {
    case Chip::Kind::alerts:
      f.symbol = QStringLiteral("exclamationmark.triangle.fill");
      f.symbolColor = f.textColor = moduleOr(ctx, ModuleID::ci, kRed);
      f.text = chip.count == 1 ? L(QStringLiteral("1 lỗi")) : L(QStringLiteral("{0} lỗi"), chip.count);
      break;
    case Chip::Kind::media: {
      f.symbolColor = moduleOr(ctx, ModuleID::media, kGreen);
      // The lead is the cover over the player's own icon; the bars take the player's tint, worked
      // out as for an application item of the player.
      WatchItem player;
      player.kind = WatchItem::Kind::app;
      if (chip.media) {
        player.name = chip.media->appName;
        player.bundleID = chip.media->source;
        f.artwork = chip.media->artwork;
      }
      f.icon = ItemIcons::item(player, lookups(ctx));
      // The bars take the module's colour first, then the player's tint, then green.
      if (const auto c = ctx.moduleColor ? ctx.moduleColor(ModuleID::media) : std::nullopt) {
        f.textColor = *c;
      } else if (ctx.itemTint && chip.media) {
        f.textColor = ctx.itemTint(player);
      } else {
        f.textColor = kGreen;
      }
      break;
    }
    case Chip::Kind::timer:
      f.symbol = QStringLiteral("timer");
      f.symbolColor = f.textColor = moduleOr(ctx, ModuleID::timer, ctx.accent.value_or(kOrange));
      // Time left until the end, so the value counts down, whereas the call below measures from
      // its start and counts up.
      f.text = mmss(double(ctx.now.msecsTo(chip.timerEnd)) / 1000.0);
      f.ticking = true;
      break;
    case Chip::Kind::event: {
      const CalEvent& e = *chip.event;
      const QColor colour = moduleOr(ctx, ModuleID::calendar, e.color);
      f.symbolColor = colour;
      const bool inProgress = !e.allDay && e.start <= ctx.now && ctx.now < e.end;
      if (inProgress) {
        // The floor of one second keeps a very short event from being divided by almost nothing.
        const double duration = std::max(double(e.start.msecsTo(e.end)) / 1000.0, 1.0);
        double p = double(e.start.msecsTo(ctx.now)) / 1000.0 / duration;
        if (std::isnan(p)) p = 0;
        // The lower bound keeps a sliver of ring visible at the start. One minute into an hour is
        // 0.017 and shows as 0.03, while fifteen minutes gives 0.25.
        f.ring = std::max(0.03, std::clamp(p, 0.0, 1.0));
      } else {
        f.symbol = QStringLiteral("calendar");
      }
      const double toStart = double(ctx.now.msecsTo(e.start)) / 1000.0;
      // Minutes to the start are white. From the start on, the text counts the minutes to the end
      // in the event's colour.
      if (toStart > 0) {
        f.text = QString::number(minutesLeft(toStart)) + QChar(0x2032);
        f.textColor = Qt::white;
      } else {
        f.text = QString::number(minutesLeft(double(ctx.now.msecsTo(e.end)) / 1000.0)) + QChar(0x2032);
        f.textColor = colour;
      }
      break;
    }
    case Chip::Kind::agent: {
      const ItemState& s = *chip.state;
      f.symbolColor = f.textColor = agentTint(s, ctx);
      f.icon = ItemIcons::agent(s, f.symbolColor, lookups(ctx));
      // A ring replaces the number only for a single job that reports progress. Several jobs show
      // their count, even if some report progress.
      if (s.jobs.size() == 1 && s.jobs.first().progress)
        f.ring = s.jobs.first().progress;
      else
        f.text = QString::number(s.jobs.size());
      break;
    }
    case Chip::Kind::call: {
      const CallInput& c = *chip.call;
      f.symbol = c.muted ? QStringLiteral("mic.slash.fill")
                         : (c.video ? QStringLiteral("video.fill") : QStringLiteral("phone.fill"));
      f.symbolScale = 0.75;
      // Muting overrides the module's colour as well as the symbol, and stops the pulse.
      f.symbolColor = f.textColor = c.muted ? kRed : moduleOr(ctx, ModuleID::calls, kGreen);
      f.pulse = !c.muted;
      f.text = mmss(double(c.since.msecsTo(ctx.now)) / 1000.0);
      f.ticking = true;
      break;
    }
    case Chip::Kind::sensor:
      f.sensorMic = !chip.sensors.micApps.isEmpty();
      f.sensorCamera = chip.sensors.camera;
      // With both sensors in use the microphone gives the symbol and colour, while both flags stay
      // set.
      f.symbol = f.sensorMic ? QStringLiteral("mic.fill") : QStringLiteral("video.fill");
      f.symbolScale = 0.7;
      // The microphone in the privacy module's colour; the camera is always green.
      f.symbolColor = f.sensorMic ? moduleOr(ctx, ModuleID::privacy, kOrange) : kGreen;
      f.pulse = true;
      break;
    case Chip::Kind::ask: {
      // The first ask picks the icon, and one that names no agent is taken as claude. If no
      // matching item is found, the raised hand becomes the leading symbol.
      if (const auto item =
              AgentAsks::agentItem(chip.asks.first().agent.value_or(AgentKind::claude), ctx.items)) {
        f.icon = ItemIcons::item(*item, lookups(ctx));
        f.symbolColor = ctx.itemTint ? f.icon.tint : kOrange;
      } else {
        f.symbol = QStringLiteral("hand.raised.fill");
        f.symbolScale = 0.72;
        f.symbolColor = kOrange;
      }
      // Only the hand mark pulses (the mark pulses by itself), not the agent's icon.
      f.raisedHand = true;
      f.text = chip.asks.size() == 1 ? L(QStringLiteral("Chờ bạn"))
                                     : L(QStringLiteral("{0} chờ"), chip.asks.size());
      f.textColor = kOrange;
      break;
    }
    case Chip::Kind::limit: {
      const LimitWindow& w = chip.window;
      f.symbol =
          w.used >= 100 ? QStringLiteral("hourglass") : QStringLiteral("gauge.with.dots.needle.67percent");
      f.symbolScale = 0.75;
      f.symbolColor = f.textColor = w.used >= 95 ? kRed : kOrange;
      // Cut off, not rounded, so 99.9 reads 99% and the display does not claim a full limit early.
      // The colour uses the exact value and turns red from 95.
      const int whole = int(std::trunc(w.used));
      f.text = w.used >= 100 ? QString(L(QStringLiteral("Chờ ")) + w.resetText(ctx.now))
                             : QString(QString::number(whole) + QLatin1Char('%'));
      f.tooltip = L(QStringLiteral("{0} đã dùng {1}% giới hạn {2}"), chip.provider, whole, w.label);
      break;
    }
  }
  return f;
}

QString summary(const QList<ItemState>& states, const std::optional<PlayingNow>& np) {
  int working = 0, total = 0;
  // Counts all jobs of the given states, so waiting ones are the rest: three jobs with one working
  // give "1 đang chạy · 2 đang chờ". A part whose count is zero is left out.
  for (const ItemState& s : states) {
    working += s.working();
    total += int(s.jobs.size());
  }
  QStringList parts;
  if (working > 0) parts << L(QStringLiteral("{0} đang chạy"), working);
  if (working < total) parts << L(QStringLiteral("{0} đang chờ"), total - working);
  if (const auto p = playingNow(np)) parts << QStringLiteral("♪ ") + p->appName;
  return parts.isEmpty() ? L(QStringLiteral("Không có gì đang chạy")) : parts.join(QStringLiteral(" · "));
}

}  // namespace Chips
