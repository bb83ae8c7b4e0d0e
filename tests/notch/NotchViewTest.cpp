// The island's view-model end to end: store records in, faces and actions out.
#include "IslandFixture.h"
#include "agents/AgentTools.h"
#include "l10n/L10n.h"
#include "notch/NotchView.h"
#include "platform/Json.h"
#include "platform/Scheduler.h"
#include "settings/AppSettings.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace island;

class IslandView : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings::shared().setDisabled({});
    AppSettings::shared().setModules(ModuleID::allCases());
  }
  // The shared settings outlive the test: the next one finds every module back.
  void TearDown() override { AppSettings::shared().setModules(ModuleID::allCases()); }
  TempHome home;
  RecordingActions actions;
  QDateTime clock = QDateTime::currentDateTimeUtc();
  NotchView view{AppSettings::shared(), actions, [this] { return clock; }};
};

TEST_F(IslandView, PermissionToastAnswersThroughTheStore) {
  Toast t;
  t.title = "Claude";
  t.ask = permission("A");
  view.edit().asks = {*t.ask};
  view.edit().toast = t;
  view.refresh();
  ASSERT_TRUE(view.inlineToast());
  const ToastView tv = view.toast().value<ToastView>();
  ASSERT_EQ(tv.buttons.size(), 3);
  EXPECT_EQ(tv.buttons[1].value<ButtonView>().action, "allow");
  view.toastButton("allow");
  view.toastButton("deny");
  EXPECT_EQ(actions.calls, QStringList({"reply A", "reply A"}));
  EXPECT_EQ(actions.replies, QList<AskReply>({AskReply::allow(), AskReply::deny()}));
  // A tap on the prompt's toast shows the next toast, then opens the island.
  actions.calls.clear();
  view.openToast();
  EXPECT_EQ(actions.calls, QStringList({"next toast", "expanded 1"}));
}

TEST_F(IslandView, OpeningAToastRevealsOrLinksThenMovesOn) {
  Toast t;
  t.title = "Download";
  t.url = QUrl::fromLocalFile("/tmp/Tool.app");
  view.edit().toast = t;
  view.refresh();
  view.openToast();
  t.url = QUrl("https://example.org/run");
  view.edit().toast = t;
  view.refresh();
  view.toastButton("open");
  t.url = QUrl("file:///etc/passwd");
  t.pane = "sounds";
  view.edit().toast = t;
  view.refresh();
  view.openToast();
  view.toastButton("close");
  EXPECT_EQ(actions.calls,
            QStringList({"reveal file:///tmp/Tool.app", "next toast", "link https://example.org/run",
                         "next toast", "settings sounds", "next toast", "next toast"}));
}

TEST_F(IslandView, CardsFollowSectionOrderAndAskCardsAnswer) {
  AppSettings::shared().setModules({ModuleID::ci, ModuleID::agents, ModuleID::calls, ModuleID::timer});
  const WatchItem claude = item("Claude");
  const WatchItem make = item("make", WatchItem::Kind::dev);
  IslandInputs& in = view.edit();
  in.items = {claude, make};
  in.states = {state(claude, 2), state(make, 1)};
  in.asks = {permission("A"), question("Q", {{"Lib?", std::nullopt, {"date-fns", "Luxon"}, false}})};
  in.alerts = {alert("gl-1")};
  in.call = CallInput{"Meet", false, false, clock};
  in.timerEnd = clock.addSecs(60);
  in.timerTotal = 300;
  view.refresh();
  QStringList order;
  for (const QVariant& v : view.cards()) order << v.value<CardView>().kind + ":" + v.value<CardView>().module;
  EXPECT_EQ(order, QStringList({"call:calls", "alert:ci", "item:ci", "ask:agents", "ask:agents",
                                "item:agents", "timer:timer"}));
  EXPECT_FALSE(view.emptyLine());
  EXPECT_EQ(view.timerText(), "1:00");
  EXPECT_EQ(view.cards().last().value<CardView>().detail, L("Hẹn giờ {0} phút", 5));

  view.reply("A", "allow");
  view.reply("A", "pass");
  view.pick("Q", 0, "Luxon");  // one single-choice question: sent at once
  view.reply("missing", "allow");
  EXPECT_EQ(actions.calls, QStringList({"reply A", "reply A", "reply Q"}));
  EXPECT_EQ(actions.replies.last(), AskReply::withAnswers({{"Lib?", "Luxon"}}));

  actions.calls.clear();
  view.openItem(uuidText(claude.id));
  view.openItem(uuidText(make.id));  // build cards open nothing
  view.dismissAlert("gl-1");
  view.openAlert("gl-1");
  view.openJob("file:///var/log/build/make.log");
  view.openJob("https://ci.example.org/jobs/7");
  EXPECT_EQ(actions.calls,
            QStringList({"open item Claude", "dismiss gl-1", "link https://ci.example.org/jobs/gl-1",
                         "open file make.log", "link https://ci.example.org/jobs/7"}));
}

TEST_F(IslandView, AJobRowShowsItsOwnMarkForAnAppOrASymbolElseTheDot) {
  Badge wrench;
  wrench.symbol = "wrench.fill";
  AppSettings::shared().setToolIcons({{"cargo", wrench}});
  const WatchItem make = item("make", WatchItem::Kind::dev, true);
  ItemState s{make, {job("1"), job("2"), job("3"), job("4")}};
  s.jobs[0].tool = "cargo";  // a tool alone, even one with a badge: the dot
  s.jobs[1].symbol = "hammer.fill";
  s.jobs[1].tool = "cargo";
  s.jobs[3].icon = "org.example.NotInstalled";  // an application that is not there: an empty icon
  view.edit().items = {make};
  view.edit().states = {s};
  view.setExpanded(true);
  view.refresh();
  QStringList kinds;
  QList<bool> dots;
  for (const QVariant& c : view.cards())
    if (c.value<CardView>().kind == "item")
      for (const QVariant& r : c.value<CardView>().rows) {
        kinds << r.value<JobRowView>().icon.value<IconView>().kind;
        dots << r.value<JobRowView>().dot;
      }
  EXPECT_EQ(kinds, QStringList({"none", "badge", "none", "none"}));
  EXPECT_EQ(dots, QList<bool>({true, false, true, false}));
  AppSettings::shared().setToolIcons({});
}

// Every agent's ask shows that agent's item on its card and its chip, as its toast does: the user's
// own item where the list has one, else the agent's preset (Gemini and Cursor have no item kind of
// their own).
TEST_F(IslandView, AnAsksCardAndChipShowItsAgentsItem) {
  const WatchItem claude = item("Claude");
  for (const std::optional<AgentKind> agent :
       {std::optional<AgentKind>(), std::optional(AgentKind::codex), std::optional(AgentKind::gemini),
        std::optional(AgentKind::cursor), std::optional(AgentKind::opencode)}) {
    SCOPED_TRACE(AgentKinds::raw(agent.value_or(AgentKind::claude)).toStdString());
    AgentAsk ask = permission("A");
    ask.agent = agent;
    view.edit().items = {claude};
    view.edit().asks = {ask};
    view.setExpanded(true);
    view.refresh();
    ASSERT_EQ(view.cards().size(), 1);
    const CardView card = view.cards().first().value<CardView>();
    EXPECT_TRUE(card.symbol.isEmpty()) << card.symbol.toStdString();
    const IconView icon = card.icon.value<IconView>();
    EXPECT_NE(icon.kind, "none");
    const auto want = AgentAsks::agentItem(agent.value_or(AgentKind::claude), {claude});
    ASSERT_TRUE(want);
    if (!agent) {
      EXPECT_EQ(want->id, claude.id) << "the user's own item";
    }

    view.setExpanded(false);
    view.refresh();
    ASSERT_EQ(view.chips().size(), 1);
    const ChipView chip = view.chips().first().value<ChipView>();
    EXPECT_EQ(chip.icon.value<IconView>().kind, icon.kind);
    EXPECT_EQ(chip.icon.value<IconView>().app, icon.app);
    EXPECT_EQ(chip.icon.value<IconView>().symbol, icon.symbol);
  }
}

// Picks live as long as the ask's card: an ask that goes and comes back starts unpicked.
TEST_F(IslandView, AnAsksPicksGoWithItsCard) {
  const AgentAsk m = question("M", {{"Which?", std::nullopt, {"A", "B"}, true}});
  view.edit().asks = {m};
  view.refresh();
  view.pick("M", 0, "B");
  auto picked = [&] {
    return view.cards().first().value<CardView>().questions.first().value<QuestionView>().picked;
  };
  EXPECT_EQ(picked(), QStringList({"B"}));
  view.edit().asks = {};
  view.refresh();
  view.edit().asks = {m};
  view.refresh();
  EXPECT_TRUE(picked().isEmpty());
}

TEST_F(IslandView, MultiChoicePicksShowOnTheCardAndSendInOptionOrder) {
  view.edit().asks = {question("M", {{"Which?", std::nullopt, {"A", "B", "C"}, true}})};
  view.refresh();
  auto card = [&] { return view.cards().first().value<CardView>(); };
  EXPECT_TRUE(card().sendButton);
  EXPECT_FALSE(card().ready);
  view.send("M");  // not ready: nothing
  view.pick("M", 0, "C");
  view.pick("M", 0, "A");
  EXPECT_TRUE(card().ready);
  EXPECT_EQ(card().questions.first().value<QuestionView>().picked, QStringList({"A", "C"}));
  view.send("M");
  EXPECT_EQ(actions.replies, QList<AskReply>({AskReply::withAnswers({{"Which?", "A, C"}})}));
}

// The event chip and the calendar card count the minutes alike; the card also moves on by itself,
// every 30 s while it shows, when nothing else changes.
TEST_F(IslandView, CalendarCardCountsLikeTheChipAndRefreshesItself) {
  FakeScheduler scheduler;
  Scheduler::setInstance(&scheduler);
  CalEvent e;
  e.id = "review";
  e.title = "Review";
  e.color = Qt::blue;
  auto status = [&] {
    for (const QVariant& c : view.cards())
      if (c.value<CardView>().kind == "events")
        return c.value<CardView>().rows.value(0).value<EventRowView>().status;
    return QString();
  };
  for (const double seconds : {61.0, 270.0, 600.0, 899.5}) {
    SCOPED_TRACE(seconds);
    e.start = clock.addMSecs(qint64(seconds * 1000));
    e.end = e.start.addSecs(1800);
    view.edit().events = {e};
    view.setExpanded(false);
    view.refresh();
    ASSERT_EQ(view.chips().size(), 1);
    const QString chip = view.chips().first().value<ChipView>().text;
    ASSERT_TRUE(chip.endsWith(QChar(0x2032)));
    view.setExpanded(true);
    view.refresh();
    EXPECT_EQ(status(), L("Sắp tới · còn {0}", L("{0} phút", chip.chopped(1).toInt())));
  }

  // Forty minutes ahead there is no chip to wake the island: the card's own refresh moves it on.
  e.start = clock.addSecs(40 * 60);
  e.end = e.start.addSecs(1800);
  view.edit().events = {e};
  view.refresh();
  EXPECT_EQ(status(), L("Sắp tới · còn {0}", L("{0} phút", 41)));
  clock = clock.addSecs(120);
  scheduler.advance(30);
  EXPECT_EQ(status(), L("Sắp tới · còn {0}", L("{0} phút", 39)));
  view.setExpanded(false);
  view.refresh();
  EXPECT_EQ(scheduler.pending(), 0) << "no refresh while the card is away";
  Scheduler::setInstance(nullptr);
}

TEST_F(IslandView, EmptyIslandIsIdleAndSaysNothingRuns) {
  view.setIsland(true);
  view.refresh();
  EXPECT_TRUE(view.idleIsland());
  EXPECT_TRUE(view.emptyLine());
  EXPECT_EQ(view.summary(), L("Không có gì đang chạy"));
  // A running agent makes chips, so the island is not idle and the empty line goes.
  view.edit().states = {state(item("Claude"), 1)};
  view.refresh();
  EXPECT_FALSE(view.idleIsland());
  EXPECT_FALSE(view.emptyLine());
  ASSERT_TRUE(view.single().isValid());  // one chip, automatic: split across the housing
  EXPECT_EQ(view.single().value<ChipView>().kind, "agent");
  // A level shows in place of the chips while collapsed, and is gone while open.
  view.edit().level = LevelInput{LevelInput::Kind::volume, 0.5, false};
  view.refresh();
  EXPECT_EQ(view.level().value<LevelView>().text, "50");
  view.setExpanded(true);
  EXPECT_FALSE(view.level().isValid());
}

TEST_F(IslandView, TheGlowFollowsTheAccentAndIsCyanWithoutOne) {
  AppSettings::shared().setAccent("auto");
  EXPECT_EQ(view.accent(), QColor(Qt::cyan));
  AppSettings::shared().setAccent("custom");
  AppSettings::shared().setCustomAccent("#FF0000");
  EXPECT_EQ(view.accent(), QColor(Qt::red));
  AppSettings::shared().setAccent("auto");
}

TEST_F(IslandView, TheCardToastTakesTheGradientBackgroundsColours) {
  AppSettings::shared().setBackground(NotchBackground::gradient);
  AppSettings::shared().setGradientA("#112233");
  AppSettings::shared().setGradientB("not a colour");
  EXPECT_TRUE(view.cardGradient());
  EXPECT_EQ(view.cardGradientStart(), QColor("#112233"));
  EXPECT_EQ(view.cardGradientEnd(), QColor(Qt::black));
  AppSettings::shared().setBackground(NotchBackground::black);
  EXPECT_FALSE(view.cardGradient());
  AppSettings::shared().setGradientA("#1E1B4B");
  AppSettings::shared().setGradientB("#000000");
}

TEST_F(IslandView, QuickBarActions) {
  view.refresh();
  EXPECT_TRUE(view.presets());
  view.startTimer(25);
  view.openMirror();
  view.pickShelf();
  view.openSettings();
  view.extendTimer(5);
  view.stopTimer();
  view.closeMirror();
  EXPECT_EQ(actions.calls, QStringList({"timer 25", "mirror 1", "pick files", "settings ", "extend 5",
                                        "stop timer", "mirror 0"}));
  view.edit().timerEnd = clock.addSecs(60);
  view.refresh();
  EXPECT_FALSE(view.presets());
}

TEST_F(IslandView, UnchangedInputsDoNotWakeTheViews) {
  view.edit().states = {state(item("Claude"), 1)};
  view.refresh();
  int changes = 0;
  QObject::connect(&view, &NotchView::changed, [&] { ++changes; });
  view.refresh();
  view.setInputs(view.inputs());
  view.refresh();
  EXPECT_EQ(changes, 0);
  view.edit().alerts = {alert("gl-1")};
  view.refresh();
  EXPECT_EQ(changes, 1);
}

TEST_F(IslandView, DropsAndShelfChoices) {
  view.setDropTargeted(true);
  view.refresh();
  ASSERT_EQ(view.cards().size(), 1);  // an empty shelf shows while files hover
  EXPECT_EQ(view.cards().first().value<CardView>().kind, "shelf");
  // Only local files go on the shelf.
  view.dropFiles({QUrl::fromLocalFile("/tmp/a.png"), QUrl("https://example.org/x.png")});
  EXPECT_FALSE(view.dropTargeted());
  view.dropFiles({QUrl("https://example.org/x.png")});
  EXPECT_EQ(actions.calls, QStringList({"drop 1"}));

  actions.calls.clear();
  const QUrl a = QUrl::fromLocalFile("/tmp/a.png"), b = QUrl::fromLocalFile("/tmp/b.png");
  view.edit().shelf = {a, b};
  view.refresh();
  view.shelfToggle(b.toString());
  view.shelfReveal();
  view.shelfRemove();  // the picked file only
  view.shelfSelectAll();
  view.shelfSelectAll();  // all picked: unpick
  view.shelfReveal();     // every file in one window
  EXPECT_EQ(actions.calls, QStringList({"reveal all " + b.toString(), "shelf 1",
                                        "reveal all " + a.toString() + " " + b.toString()}));

  // Every opening of the island starts with nothing picked.
  view.shelfToggle(a.toString());
  view.setExpanded(true);
  view.setExpanded(false);
  view.setExpanded(true);
  actions.calls.clear();
  view.shelfReveal();
  EXPECT_EQ(actions.calls, QStringList({"reveal all " + a.toString() + " " + b.toString()}));
}

TEST_F(IslandView, LockScreenCopyShowsItsExtrasAndShakesOnFailure) {
  Toast t;
  t.title = "Build xong";
  view.edit().toast = t;
  view.edit().battery = BatteryState{64, false, false};
  view.setLockScreen(true);
  view.refresh();
  // No toast on the lock screen; the padlock alone counts as something to show.
  EXPECT_FALSE(view.inlineToast());
  EXPECT_FALSE(view.cardToast());
  ASSERT_EQ(view.leftExtras().size(), 1);
  EXPECT_EQ(view.leftExtras()[0].value<ExtraView>().kind, "lock");
  EXPECT_TRUE(view.hasCollapsed());
  EXPECT_TRUE(view.failedAt().isEmpty());

  // A failed attempt: the red padlock with its text, and a time that shakes the notch.
  view.edit().authFlash = AuthEvent::failed(false);
  view.edit().authFlashAt = clock;
  view.refresh();
  const ExtraView lock = view.leftExtras()[0].value<ExtraView>();
  EXPECT_EQ(lock.text, L("Sai mật khẩu"));
  EXPECT_EQ(lock.color, QColor(255, 69, 58));
  EXPECT_FALSE(view.failedAt().isEmpty());
  // A success shakes nothing; outside the lock screen there is no padlock and no shake.
  view.edit().authFlash = AuthEvent::success();
  view.refresh();
  EXPECT_TRUE(view.failedAt().isEmpty());
  view.edit().authFlash = AuthEvent::failed(true);
  view.setLockScreen(false);
  view.refresh();
  EXPECT_TRUE(view.failedAt().isEmpty());
  EXPECT_TRUE(view.leftExtras().isEmpty());
  EXPECT_TRUE(view.inlineToast());
}

TEST_F(IslandView, LayoutKeyFollowsWhatChangesTheSize) {
  const WatchItem claude = item("Claude");
  view.edit().states = {state(claude, 2)};
  view.refresh();
  const QStringList before = view.layoutKey(clock);
  EXPECT_EQ(before.first(), uuidText(claude.id) + "2");
  // A job's progress or title does not change it; a new working job does.
  view.edit().states[0].jobs[0].title = "renamed";
  view.edit().states[0].jobs[0].progress = 0.5;
  EXPECT_EQ(view.layoutKey(clock), before);
  view.edit().states = {state(claude, 3)};
  EXPECT_NE(view.layoutKey(clock), before);

  // A toast arriving moves the outline with the opening curve, its going with the closing one.
  Toast t;
  t.title = "Build xong";
  view.edit().toast = t;
  view.refresh();
  EXPECT_EQ(view.curve(), "open");
  view.edit().toast.reset();
  view.refresh();
  EXPECT_EQ(view.curve(), "close");
  view.setExpanded(true);
  EXPECT_EQ(view.curve(), "open");  // known before the next refresh
  view.refresh();
  EXPECT_EQ(view.curve(), "open");
}

TEST_F(IslandView, PlayingMediaMakeAChipSoTheEmptyLineGoes) {
  view.setExpanded(true);
  PlayingNow np;
  np.title = "Midnight City";
  np.appName = "Music";
  struct Case {
    const char* name;
    bool playing;
    bool emptyLine;
  };
  // Only playing media give a chip; a paused player leaves nothing collapsed, so the line stays.
  for (const Case& c : {Case{"playing", true, false}, Case{"paused", false, true}}) {
    SCOPED_TRACE(c.name);
    np.playing = c.playing;
    view.edit().nowPlaying = np;
    view.refresh();
    EXPECT_EQ(view.hasCollapsed(), c.playing);
    EXPECT_EQ(view.emptyLine(), c.emptyLine);
  }
}

// The texts the island works out follow a language change without any other change.
TEST_F(IslandView, TextsFollowTheLanguage) {
  L10n::testing = false;  // translated, whatever ran before
  L10n::setChoice("vi");
  view.edit().shelf = {QUrl::fromLocalFile("/home/u/a.pdf")};
  view.setExpanded(true);
  view.refresh();
  auto shelfTitle = [&] {
    for (const QVariant& c : view.cards())
      if (c.value<CardView>().kind == "shelf") return c.value<CardView>().title;
    return QString();
  };
  ASSERT_EQ(shelfTitle(), "Khay file");
  L10n::setChoice("en");
  QCoreApplication::processEvents();
  EXPECT_EQ(shelfTitle(), "File Shelf");
  L10n::setChoice("");
}
