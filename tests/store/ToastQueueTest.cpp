#include "ModelTestSupport.h"

using ToastQueue = StoreTest;

TEST_F(ToastQueue, ShowsOneAtATimeForItsBaseDuration) {
  Model& m = make();
  m.announce(toast("a"), false);
  m.announce(toast("b"), false);
  m.announce(toast("c"), false);
  EXPECT_EQ(shown(), "a");
  EXPECT_EQ(m.toastQueue().size(), 2);
  scheduler.advance(4.4);
  EXPECT_EQ(shown(), "a");
  scheduler.advance(0.1);
  EXPECT_EQ(shown(), "b");
  scheduler.advance(4.5);
  EXPECT_EQ(shown(), "c");
  scheduler.advance(4.5);
  EXPECT_FALSE(m.toast());
  EXPECT_TRUE(m.toastQueue().isEmpty());
}

// Time asleep is no display time: a toast shown before a suspend is still there for the rest of
// its time after the wake, and so is the grace after the pointer left it.
TEST_F(ToastQueue, TimeAsleepDoesNotCount) {
  Model& m = make();
  m.announce(toast("a"), false);
  m.announce(toast("b"), false);
  scheduler.advance(2.0);
  clock.sleep(3600);
  scheduler.advance(2.4);
  EXPECT_EQ(shown(), "a");
  scheduler.advance(0.1);
  EXPECT_EQ(shown(), "b");

  m.setToastHovered(true);
  scheduler.advance(5.0);
  m.setToastHovered(false);
  scheduler.advance(0.6);
  clock.sleep(600);
  scheduler.advance(0.6);
  EXPECT_EQ(shown(), "b") << "1.2 s awake since the pointer left";
  scheduler.advance(0.6);
  EXPECT_FALSE(m.toast());
}

// A toast with an action (a link, a settings pane) or the countdown's alarm stays as long as a
// sticky one, unless it is compact.
TEST_F(ToastQueue, BaseDurationByKind) {
  enum Extra { none, url, pane, alarm, sound };
  const struct {
    bool sticky, compact;
    Extra extra;
    double seconds;
  } cases[] = {{false, false, none, 4.5},   {false, true, none, 3.0},   {true, false, none, 30.0},
               {true, true, none, 30.0},    {false, false, url, 30.0},  {false, false, pane, 30.0},
               {false, false, alarm, 30.0}, {false, false, sound, 4.5}, {false, true, pane, 3.0}};
  Model& m = make();
  for (const auto& c : cases) {
    Toast t = toast("t", c.sticky, c.compact);
    if (c.extra == url) t.url = QUrl("https://example.org/run/1");
    if (c.extra == pane) t.pane = "overview";
    if (c.extra == alarm) t.event = SoundEvent::timerDone;
    if (c.extra == sound) t.event = SoundEvent::taskDone;
    m.announce(t, false);
    scheduler.advance(c.seconds - 0.05);
    EXPECT_TRUE(m.toast()) << c.seconds << " s, case " << int(&c - cases);
    scheduler.advance(0.1);
    EXPECT_FALSE(m.toast()) << c.seconds << " s, case " << int(&c - cases);
  }
}

TEST_F(ToastQueue, HoverHoldsUntilThePointerHasBeenAwayLongEnough) {
  Model& m = make();
  m.announce(toast("a"), false);
  m.announce(toast("b"), false);
  m.setToastHovered(true);
  scheduler.advance(4.5 + 10.0);  // pointer rests on it long past its time
  EXPECT_EQ(shown(), "a");
  m.setToastHovered(false);
  scheduler.advance(1.4);
  EXPECT_EQ(shown(), "a");
  scheduler.advance(0.45);  // gone 1.5 s to 1.8 s after the pointer left
  EXPECT_EQ(shown(), "b");
}

TEST_F(ToastQueue, PointerReturningWithinTheGraceKeepsTheToast) {
  Model& m = make();
  m.announce(toast("a"), false);
  m.setToastHovered(true);
  scheduler.advance(4.6);
  m.setToastHovered(false);
  scheduler.advance(1.0);
  m.setToastHovered(true);
  scheduler.advance(5.0);
  EXPECT_EQ(shown(), "a");
  m.setToastHovered(false);
  scheduler.advance(2.0);
  EXPECT_FALSE(m.toast());
}

TEST_F(ToastQueue, ClosingEarlyGivesTheNextItsFullTimeAndTheOldTaskEndsQuietly) {
  Model& m = make();
  m.announce(toast("a"), false);
  m.announce(toast("b"), false);
  scheduler.advance(1.0);
  m.showNextToast();  // the close button
  EXPECT_EQ(shown(), "b");
  scheduler.advance(4.0);  // a's task fires at 4.5 and must not touch b
  EXPECT_EQ(shown(), "b");
  scheduler.advance(0.6);
  EXPECT_FALSE(m.toast());
}

TEST_F(ToastQueue, ShowNextWithEmptyQueueHidesTheToast) {
  Model& m = make();
  m.announce(toast("a"), false);
  m.showNextToast();
  EXPECT_FALSE(m.toast());
  EXPECT_EQ(scheduler.pending() >= 1, true);  // the main timer and a's ended task
  scheduler.advance(10);
  EXPECT_FALSE(m.toast());
}

TEST_F(ToastQueue, DropAskToastsRemovesQueuedAndShownAsks) {
  Model& m = make();
  auto withAsk = [](const char* title, const char* id) {
    Toast t = toast(title);
    AgentAsk ask;
    ask.id = QString::fromLatin1(id);
    t.ask = ask;
    return t;
  };
  m.announce(withAsk("shown", "A"), false);
  m.announce(withAsk("q1", "B"), false);
  m.announce(toast("plain"), false);
  m.announce(withAsk("q2", "C"), false);
  m.dropAskToasts({"A", "B", "Z"});
  EXPECT_EQ(shown(), "plain");
  ASSERT_EQ(m.toastQueue().size(), 1);
  EXPECT_EQ(m.toastQueue().first().title, "q2");
}

TEST_F(ToastQueue, AnnounceRelaysSoundsAndNotifiesBeforeQueueing) {
  QStringList calls;
  StoreSources s = recording();
  s.sync = std::make_shared<RecordingSync>(&calls);
  s.attention = std::make_shared<RecordingAttention>(&calls);
  Model& m = make(std::move(s));
  m.announce(toast("first"), true);  // no event: silent, still relayed and queued
  Toast second = toast("second");
  second.event = SoundEvent::taskDone;
  m.announce(second, false);
  EXPECT_EQ(calls, (QStringList{"sync:first", "notify:first", "sync:second", "sound"}));
  EXPECT_EQ(shown(), "first");
  EXPECT_EQ(m.toastQueue().size(), 1);
}
