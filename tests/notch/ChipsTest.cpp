// The collapsed island's chips: which exist, in which order, on which side, and what they read.
#include "IslandFixture.h"
#include "l10n/L10n.h"
#include "notch/Chips.h"

#include <gtest/gtest.h>

using namespace island;

namespace {
// A fixed UTC instant. The tests give starts, ends and elapsed times as offsets from it, so
// expected texts such as "4:59" do not depend on the machine's clock or time zone.
const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);

// Turns each chip's kind into a short word, so that a failed comparison prints a readable list.
QStringList kinds(const QList<Chip>& chips) {
  // Indexed by the numeric value of Chip::Kind, so the words must stand in the enum's order, with
  // one for each kind. A kind added or moved there needs the same change here, or chips are
  // mislabelled.
  static const char* names[] = {"alerts", "media",  "timer", "event", "agent",
                                "call",   "sensor", "ask",   "limit"};
  QStringList out;
  for (const Chip& c : chips) out << QString::fromLatin1(names[int(c.kind)]);
  return out;
}

// Used where the kind says too little: a limit chip's id also carries its provider and window, as
// in "limit-P0-7d", so the comparison shows which window was chosen.
QStringList ids(const QList<Chip>& chips) {
  QStringList out;
  for (const Chip& c : chips) out << c.id();
  return out;
}

// Starts with every module active, so a chip is missing only because of its own inputs. Tests
// about order or filtering replace activeModules with a shorter list.
ChipInputs base() {
  ChipInputs in;
  in.activeModules = ModuleID::allCases();
  in.now = kNow;
  return in;
}

// Both times are in seconds. startIn counts from kNow and is negative for an event that has begun;
// length counts from the start, not from kNow. So event("over", -600, 300) ended 300 s before
// kNow.
CalEvent event(const QString& id, qint64 startIn, qint64 length, bool allDay = false) {
  CalEvent e;
  e.id = id;
  e.title = id;
  e.start = kNow.addSecs(startIn);
  e.end = e.start.addSecs(length);
  e.allDay = allDay;
  e.color = Qt::blue;
  return e;
}

// `used` is a percentage from 0 to 100. The third value is one hour after kNow in each window, so
// windows differ by label and use alone.
LimitWindow window(const QString& label, double used) {
  return {label, used, kNow.addSecs(3600)};
}
}  // namespace

TEST(Chips, AgentsAreCappedAtFourBuildsAreNot) {
  ChipInputs in = base();
  // Five working agents, one more than the cap. The numbers after item() are its working jobs and,
  // when given, its waiting ones.
  for (int i = 0; i < 5; ++i) in.states << state(item(QStringLiteral("Agent %1").arg(i)), 1);
  in.states << state(item(QStringLiteral("make"), WatchItem::Kind::dev), 1);
  in.states << state(item(QStringLiteral("Studio"), WatchItem::Kind::app, true), 1);
  in.states << state(item(QStringLiteral("Idle")), 0, 2);  // no working job: no chip
  in.activeModules = {ModuleID::agents, ModuleID::ci};
  const QList<Chip> chips = Chips::build(in);
  // Six chips: four of the five agents, then make and Studio, which do not count towards the cap.
  // Index 3 being "Agent 3" shows that the first four are kept in list order and "Agent 4" is
  // dropped.
  EXPECT_EQ(kinds(chips), QStringList({"agent", "agent", "agent", "agent", "agent", "agent"}));
  EXPECT_EQ(chips[3].state->item.name, "Agent 3");
  EXPECT_EQ(chips[4].state->item.name, "make");
  EXPECT_EQ(chips[5].state->item.name, "Studio");
  EXPECT_EQ(chips[5].module(), ModuleID::ci);
  // A chip carries only the working jobs of its item.
  in.states = {state(item("Mixed"), 2, 3)};
  // Two working and three waiting jobs go in, and the chip's copy of the state holds the two.
  EXPECT_EQ(Chips::build(in).first().state->jobs.size(), 2);
}

TEST(Chips, OrderCallsFirstThenAskThenModules) {
  // agentsOff does not shorten `modules`: it puts agents into the disabled set while they stay in
  // the active list, so a row can tell the two settings apart.
  struct Case {
    const char* name;
    QList<ModuleID> modules;
    bool call, ask, agentsOff, camera;
    QStringList expected;
  };
  // Module chips follow the order of `modules`, but the call chip does not: in the first row calls
  // stand second, after media, and the call still leads. In the "agents off" row the agent chip
  // stays, since it goes by the active list, while the ask chip goes by the disabled set.
  const Case cases[] = {
      {"call leads, ask after it",
       {ModuleID::media, ModuleID::calls, ModuleID::agents},
       true,
       true,
       false,
       false,
       {"call", "ask", "media", "agent"}},
      {"ask at the front without a call",
       {ModuleID::media, ModuleID::agents},
       false,
       true,
       false,
       false,
       {"ask", "media", "agent"}},
      {"agents off: no ask chip",
       {ModuleID::media, ModuleID::agents},
       false,
       true,
       true,
       false,
       {"media", "agent"}},
      {"a call hides the sensor chip",
       {ModuleID::calls, ModuleID::privacy},
       true,
       false,
       false,
       true,
       {"call"}},
      {"camera alone shows the sensor chip",
       {ModuleID::calls, ModuleID::privacy},
       false,
       false,
       false,
       true,
       {"sensor"}},
      {"ask alone", {ModuleID::agents}, false, true, false, false, {"ask", "agent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChipInputs in = base();
    in.activeModules = c.modules;
    // Each row gets a working agent and a playing track, whatever its modules. The two privacy
    // rows expect neither chip, which shows that an input without its active module adds nothing.
    in.states = {state(item("Claude"), 1)};
    in.nowPlaying = PlayingNow{.title = "Song", .appName = "Player", .playing = true};
    if (c.call) in.call = CallInput{"Meet", false, false, kNow};
    if (c.ask) in.asks = {permission("A")};
    if (c.agentsOff) in.disabled = {ModuleID::agents};
    in.sensors.camera = c.camera;
    EXPECT_EQ(kinds(Chips::build(in)), c.expected);
  }
  // A permission request with no agent state at all: the ask chip comes from `asks` and does not
  // need a working agent in the list.
  ChipInputs only = base();
  only.activeModules = {ModuleID::agents};
  only.asks = {permission("A")};
  EXPECT_EQ(kinds(Chips::build(only)), QStringList({"ask"}));
}

TEST(Chips, AlertsMediaTimerAndLockScreen) {
  ChipInputs in = base();
  in.alerts = 2;
  // Paused, so no media chip is expected although the media module is active.
  in.nowPlaying = PlayingNow{.title = "Song", .playing = false};
  in.timerEnd = kNow.addSecs(-5);  // past, still shown until the store clears it
  const QList<Chip> chips = Chips::build(in);
  EXPECT_EQ(kinds(chips), QStringList({"alerts", "timer"}));
  // Two alerts share one chip, which carries their number.
  EXPECT_EQ(chips.first().count, 2);

  // The lock screen checks keep the alerts and the timer from above and add a working agent, so
  // the empty result comes from the setting and not from a lack of inputs.
  in.states = {state(item("Claude"), 1)};
  in.lockScreen = true;
  in.lockShowsActivity = false;
  EXPECT_TRUE(Chips::build(in).isEmpty());
  // With the setting on, the same inputs give their chips again. The agent leads here because
  // activeModules is still the full list from base().
  in.lockShowsActivity = true;
  EXPECT_EQ(kinds(Chips::build(in)), QStringList({"agent", "alerts", "timer"}));
}

TEST(Chips, LimitBucketsPickTheWorstWindow) {
  // A bucket is the highest step reached, never rounded up: 84.9 gives 80 and 99.5 gives 99, so
  // 100 is kept for a limit that is fully used.
  EXPECT_EQ(Chips::bucket(84.9), 80);
  EXPECT_EQ(Chips::bucket(97), 95);
  EXPECT_EQ(Chips::bucket(99.5), 99);
  EXPECT_EQ(Chips::bucket(100), 100);
  EXPECT_EQ(Chips::bucket(79.9), 75);
  // The outer list holds providers and the inner one each provider's windows. A provider gives at
  // most one chip, for its most used window.
  struct Case {
    const char* name;
    QList<QList<LimitWindow>> providers;
    QStringList expected;
  };
  const Case cases[] = {
      {"79.9 no, 80 yes", {{window("5h", 79.9), window("7d", 80)}}, {"limit-P0-7d"}},
      {"the worst of one provider", {{window("5h", 99.5), window("7d", 100)}}, {"limit-P0-7d"}},
      {"ties: the first window", {{window("5h", 85), window("7d", 85)}}, {"limit-P0-5h"}},
      {"all below: none", {{window("5h", 10), window("7d", 79)}}, {}},
      {"two providers, store order",
       {{window("5h", 90)}, {window("7d", 95)}},
       {"limit-P0-5h", "limit-P1-7d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChipInputs in = base();
    in.activeModules = {ModuleID::limits};
    // Providers are named P0, P1 and so on by position, so the expected ids show both which
    // provider a chip is for and that the input order is kept.
    for (int i = 0; i < c.providers.size(); ++i)
      in.limits << ProviderLimits{
          WatchItem::Kind::claude, QStringLiteral("P%1").arg(i), {}, c.providers[i], kNow};
    EXPECT_EQ(ids(Chips::build(in)), c.expected);
  }
}

TEST(Chips, SoonEventPrefersStartingWithinFifteenMinutes) {
  struct Case {
    const char* name;
    QList<CalEvent> events;
    QString expected;
  };
  // The soon range includes its start and excludes its end: 0 s counts, 900 s does not. A soon
  // event wins even over a running one: "now" began 600 s ago and has 3000 s left, yet "soon", 600
  // s ahead, is chosen.
  const Case cases[] = {
      {"starting in 10 min beats in progress", {event("now", -600, 3600), event("soon", 600, 600)}, "soon"},
      {"exactly 900 s is not soon", {event("later", 900, 600)}, ""},
      {"starting exactly now counts", {event("now", 0, 600)}, "now"},
      {"in progress", {event("running", -60, 600)}, "running"},
      {"all-day events never", {event("day", -60, 86400, true)}, ""},
      {"ended", {event("over", -600, 300)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result may hold no event, so it is turned into text before the comparison and is not
    // dereferenced when empty.
    const auto e = Chips::soonEvent(c.events, kNow);
    EXPECT_EQ(e ? e->id : QString(), c.expected);
  }
}

TEST(Chips, SidesBalanceByCountAndKeepChipOrder) {
  // The kind is enough here, since the placement callback is asked by module and the module
  // follows from the kind.
  auto chip = [](Chip::Kind k) { return Chip{.kind = k}; };
  const Chip timer = chip(Chip::Kind::timer), alerts = chip(Chip::Kind::alerts),
             call = chip(Chip::Kind::call);
  // Gives every module the same placement. The inner lambda keeps its own copy of p because it is
  // called after all() has returned.
  auto all = [](Placement p) { return [p](ModuleID) { return p; }; };
  // One automatic chip is split across the housing.
  Chips::Sides s = Chips::sides({timer}, all(Placement::auto_));
  // A split chip is held in `single` and in neither list, so code that reads only left and right
  // would lose it.
  ASSERT_TRUE(s.single);
  EXPECT_TRUE(s.left.isEmpty() && s.right.isEmpty());
  // One fixed chip stays whole on its side.
  s = Chips::sides({timer}, all(Placement::right));
  EXPECT_FALSE(s.single);
  EXPECT_EQ(ids(s.right), QStringList({"timer"}));
  // A, B, C automatic: A and C left, B right.
  s = Chips::sides({timer, alerts, call}, all(Placement::auto_));
  // Each automatic chip goes to the side with fewer chips, and a tie goes left: timer left at 0 to
  // 0, alerts right at 1 to 0, call left at 1 to 1.
  EXPECT_EQ(ids(s.left), QStringList({"timer", "call"}));
  EXPECT_EQ(ids(s.right), QStringList({"alerts"}));
  // A fixed right, B and C automatic: B, C left, in chip order.
  s = Chips::sides({timer, alerts, call},
                   [](ModuleID m) { return m == ModuleID::timer ? Placement::right : Placement::auto_; });
  // The fixed timer counts before the automatic chips are placed: alerts goes left at 0 to 1, then
  // call left at the 1 to 1 tie.
  EXPECT_EQ(ids(s.left), QStringList({"alerts", "call"}));
  EXPECT_EQ(ids(s.right), QStringList({"timer"}));
  // Mixed fixed and automatic chips keep chip order within a side: the call, fixed left, counts
  // first, so the timer goes right and the alerts chip (a tie) left, before the call.
  s = Chips::sides({timer, alerts, call},
                   [](ModuleID m) { return m == ModuleID::calls ? Placement::left : Placement::auto_; });
  EXPECT_EQ(ids(s.left), QStringList({"alerts", "call"}));
  EXPECT_EQ(ids(s.right), QStringList({"timer"}));
}

TEST(Chips, FacesReadTheirValues) {
  Chips::FaceContext ctx;
  ctx.now = kNow;
  ctx.itemTint = [](const WatchItem&) { return QColor(Qt::cyan); };
  struct Case {
    const char* name;
    Chip chip;
    QString text;
    QString symbol;
  };
  // A single job with known progress. The face then shows a ring in place of the job count, so its
  // text in the table below is empty.
  ItemState progress = state(item("Claude"), 1);
  progress.jobs[0].progress = 0.4;
  // Rounding differs by kind. A timer shows whole seconds left and stops at 0:00. Event minutes
  // round up: 90 s to the start reads 2, and so do the 61 s left of a 600 s event begun 539 s ago.
  // A limit drops its fraction, 85.7 to 85%. A call counts up from its start, 65 s to 1:05.
  const Case cases[] = {
      {"one alert", {.kind = Chip::Kind::alerts, .count = 1}, L("1 lỗi"), "exclamationmark.triangle.fill"},
      {"two alerts",
       {.kind = Chip::Kind::alerts, .count = 2},
       L("{0} lỗi", 2),
       "exclamationmark.triangle.fill"},
      {"timer", {.kind = Chip::Kind::timer, .timerEnd = kNow.addSecs(299)}, "4:59", "timer"},
      {"timer passed", {.kind = Chip::Kind::timer, .timerEnd = kNow.addSecs(-3)}, "0:00", "timer"},
      {"event starts in 90 s",
       {.kind = Chip::Kind::event, .event = event("e", 90, 600)},
       QString("2") + QChar(0x2032),
       "calendar"},
      {"event running, 61 s left",
       {.kind = Chip::Kind::event, .event = event("e", -539, 600)},
       QString("2") + QChar(0x2032),
       ""},
      {"agent count", {.kind = Chip::Kind::agent, .state = state(item("Claude"), 3)}, "3", ""},
      {"agent ring", {.kind = Chip::Kind::agent, .state = progress}, "", ""},
      // An ask shows its agent's item (its preset when the list has none), not a symbol.
      {"one ask", {.kind = Chip::Kind::ask, .asks = {permission("A")}}, L("Chờ bạn"), ""},
      {"two asks",
       {.kind = Chip::Kind::ask, .asks = {permission("A"), permission("B")}},
       L("{0} chờ", 2),
       ""},
      {"limit 85",
       {.kind = Chip::Kind::limit, .provider = "Claude", .window = window("5h", 85.7)},
       "85%",
       "gauge.with.dots.needle.67percent"},
      {"muted call",
       {.kind = Chip::Kind::call, .call = CallInput{"Meet", true, false, kNow.addSecs(-65)}},
       "1:05",
       "mic.slash.fill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chips::Face f = Chips::face(c.chip, ctx);
    EXPECT_EQ(f.text, c.text);
    EXPECT_EQ(f.symbol, c.symbol);
  }
  EXPECT_DOUBLE_EQ(*Chips::face({.kind = Chip::Kind::agent, .state = progress}, ctx).ring, 0.4);

  // Leading symbols as shares of the icon size: 12.8 pt of 16 for alerts and the timer, 12 for calls
  // and limits, 11.2 for the sensors.
  const struct {
    const char* name;
    Chip chip;
    double scale;
  } sizes[] = {
      {"alerts", {.kind = Chip::Kind::alerts, .count = 1}, 0.8},
      {"timer", {.kind = Chip::Kind::timer, .timerEnd = kNow.addSecs(60)}, 0.8},
      {"event", {.kind = Chip::Kind::event, .event = event("e", 90, 600)}, 0.8},
      {"call", {.kind = Chip::Kind::call, .call = CallInput{"Meet", false, false, kNow}}, 0.75},
      {"limit", {.kind = Chip::Kind::limit, .provider = "Claude", .window = window("5h", 50)}, 0.75},
      {"sensor", {.kind = Chip::Kind::sensor, .sensors = {{"Meet"}, true}}, 0.7},
  };
  // The limit row is only 50 percent used, for which build() would make no chip; face() draws the
  // chip it is given and does not apply that threshold.
  for (const auto& c : sizes) EXPECT_DOUBLE_EQ(Chips::face(c.chip, ctx).symbolScale, c.scale) << c.name;

  // Only the ask's hand mark pulses, not the agent's icon under it.
  const Chips::Face asking = Chips::face({.kind = Chip::Kind::ask, .asks = {permission("A")}}, ctx);
  EXPECT_TRUE(asking.raisedHand);
  EXPECT_FALSE(asking.pulse);
  // The microphone takes the privacy module's colour.
  Chips::FaceContext privacy = ctx;
  // Returning nullopt for other modules means "no colour of its own", so the face keeps its
  // default for them.
  privacy.moduleColor = [](ModuleID m) {
    return m == ModuleID::privacy ? std::optional<QColor>(Qt::blue) : std::nullopt;
  };
  EXPECT_EQ(Chips::face({.kind = Chip::Kind::sensor, .sensors = {{"Meet"}, false}}, privacy).symbolColor,
            QColor(Qt::blue));
  // The media lead is the cover over the player's own application icon, never a music note.
  Chips::FaceContext apps = ctx;
  // Knows this one id only, so the icon can be found only by looking up the player's `source`, not
  // its appName.
  apps.hasApp = [](const QString& id) { return id == "org.example.Player"; };
  const PlayingNow covered{.source = "org.example.Player",
                           .appName = "Player",
                           .playing = true,
                           .artwork = QUrl("file:///covers/a.png")};
  const Chips::Face media = Chips::face({.kind = Chip::Kind::media, .media = covered}, apps);
  EXPECT_TRUE(media.symbol.isEmpty());
  EXPECT_EQ(media.icon.kind, ItemIcons::IconLook::Kind::app);
  EXPECT_EQ(media.icon.app, "org.example.Player");
  EXPECT_EQ(media.artwork, QUrl("file:///covers/a.png"));
  const Chips::Face full =
      Chips::face({.kind = Chip::Kind::limit, .provider = "Claude", .window = window("7d", 100)}, ctx);
  // At 100 percent the gauge and the percentage give way to an hourglass and a waiting text. Only
  // the start of that text is checked, as the rest depends on the window.
  EXPECT_EQ(full.symbol, "hourglass");
  EXPECT_TRUE(full.text.startsWith(L("Chờ ")));
  EXPECT_EQ(full.textColor, QColor(255, 69, 58));
  // The equaliser bars take the media colour, else the tint of the player as an application item.
  const PlayingNow np{.source = "org.example.Player", .appName = "Player", .playing = true};
  WatchItem seen;
  Chips::FaceContext tinted = ctx;
  // Records the item that face() builds for the player: kind app, bundleID from `source`, name
  // from `appName`. `seen` is captured by reference, so the face call has to come before the
  // checks on it.
  tinted.itemTint = [&seen](const WatchItem& w) {
    seen = w;
    return QColor(Qt::magenta);
  };
  EXPECT_EQ(Chips::face({.kind = Chip::Kind::media, .media = np}, tinted).textColor, QColor(Qt::magenta));
  EXPECT_EQ(seen.kind, WatchItem::Kind::app);
  EXPECT_EQ(seen.bundleID, QString("org.example.Player"));
  EXPECT_EQ(seen.name, "Player");
  // itemTint still answers magenta, so yellow below proves that the media module's colour comes
  // first.
  tinted.moduleColor = [](ModuleID m) {
    return m == ModuleID::media ? std::optional<QColor>(Qt::yellow) : std::nullopt;
  };
  EXPECT_EQ(Chips::face({.kind = Chip::Kind::media, .media = np}, tinted).textColor, QColor(Qt::yellow));
  // A just-started event still shows a short arc.
  EXPECT_DOUBLE_EQ(*Chips::face({.kind = Chip::Kind::event, .event = event("e", 0, 3600)}, ctx).ring, 0.03);
}

TEST(Chips, SummaryCountsWorkingWaitingAndPlaying) {
  const PlayingNow playing{.appName = "Player", .playing = true};
  const PlayingNow paused{.appName = "Player", .playing = false};
  // The parts stand in a fixed order, running, waiting, playing, joined by " · ".
  EXPECT_EQ(Chips::summary({state(item("A"), 3, 1)}, playing),
            L("{0} đang chạy", 3) + " · " + L("{0} đang chờ", 1) + " · ♪ Player");
  // A paused player adds no part, and with no parts left the idle text is used.
  EXPECT_EQ(Chips::summary({}, paused), L("Không có gì đang chạy"));
  // A count of zero is left out together with its separator, so the text starts with the waiting
  // part.
  EXPECT_EQ(Chips::summary({state(item("A"), 0, 2)}, std::nullopt), L("{0} đang chờ", 2));
}

TEST(Chips, LimitsBelongByKindAndDesktopId) {
  WatchItem proc = item("Tool", WatchItem::Kind::process);
  // Each provider has one window with its own label, so the label alone tells which provider was
  // matched.
  const QList<ProviderLimits> limits{{WatchItem::Kind::process, "X", "x.desktop", {window("5h", 1)}, kNow},
                                     {WatchItem::Kind::claude, "Claude", "", {window("7d", 2)}, kNow}};
  EXPECT_TRUE(Chips::limitsOf(proc, limits).isEmpty());  // no desktop id: nothing
  proc.bundleID = "x.desktop";
  EXPECT_EQ(Chips::limitsOf(proc, limits).first().label, "5h");
  // The claude entry has no desktop id and is found by its kind alone; the id matters for items of
  // kind process.
  EXPECT_EQ(Chips::limitsOf(item("Claude"), limits).first().label, "7d");
}
