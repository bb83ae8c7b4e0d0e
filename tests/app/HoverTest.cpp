/*
 * Drives NotchShell and its HoverController with a fake pointer, screen list and panel, on a clock
 * that moves when a test advances the scheduler. A test places the pointer and reports a mouse
 * event; the controller then schedules opening or closing, and the test advances time to just
 * before or after the delay. NotchState is shared: its signals lead back to the shell, which lays
 * the panel out again and plays sounds. The Hover fixture reports events by hand or lets the shell
 * poll, while HoverEvents adds a second shell whose pointer source announces motion itself.
 */
#include "app/HoverController.h"
#include "app/NotchShell.h"
#include "platform/Pointer.h"
#include "platform/Prefs.h"
#include "store/NotchState.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
using Mouse = HoverController::Mouse;

class FakePointer : public PointerSource {
 public:
  QPointF position() const override { return at; }
  QPointF at{0, 500};
};

class FakeScreens : public ScreenSource {
 public:
  QList<ScreenInfo> screens() const override { return list; }
  // The last screen in the list is the main one; an empty list has none, which the shell must cope
  // with.
  std::optional<int> mainScreen() const override {
    return list.isEmpty() ? std::nullopt : std::optional<int>(int(list.size()) - 1);
  }
  QList<ScreenInfo> list;
};

// Keeps the latest placement and counts the calls, so a test can tell "placed again with equal
// values" from "not placed".
class FakePanel : public PanelSurface {
 public:
  void placePanel(const QRectF& f, QSizeF c, double top) override {
    frame = f;
    content = c;
    islandTop = top;
    ++placed;
  }
  void setPassThrough(bool p) override { passThrough = p; }
  QRectF frame;
  QSizeF content;
  double islandTop = -1;
  int placed = 0;
  bool passThrough = true;
};

// A 1000 x 800 screen with the closed island of 160 x 30 at the top centre: x 416..584, y -4..38.
class Hover : public ::testing::Test {
 protected:
  Hover() {
    ScreenInfo s;
    s.frame = QRectF(0, 0, 1000, 800);
    screens.list = {s};
    state.setClosedSize(QSizeF(160, 30));
    state.setOpenSize(QSizeF(480, 200));
    // Connected after the sizes are set, so the explicit layout at the end of the constructor is
    // the first one. Later changes of state reach the shell through this signal.
    QObject::connect(&state, &NotchState::layoutNeeded, &shell, [this] { shell.layout(); });
    shell.playSound = [this](const QString& e) { sounds << e; };
    shell.dragEnded = [this] { ++dragEnds; };
    QObject::connect(&state, &NotchState::expandedChanged, &shell,
                     [this](bool v) { shell.hover().expandedChanged(v); });
    shell.layout();
  }
  void moveTo(double x, double y, Mouse type = Mouse::Moved) {
    // The position has to be set first: the event carries only its type, and the controller asks
    // the pointer source where the pointer is.
    pointer.at = QPointF(x, y);
    shell.hover().trackMouse(type);
  }
  void onNotch(Mouse type = Mouse::Moved) { moveTo(500, 10, type); }
  // (500, 400) lies outside both the closed island and the open one, which is 200 high at the top
  // of the screen.
  void away(Mouse type = Mouse::Moved) { moveTo(500, 400, type); }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  NotchState state;
  FakePointer pointer;
  FakeScreens screens;
  FakePanel panel;
  // Declared after the objects it is built from, so it is destroyed before them.
  NotchShell shell{state, panel, screens, pointer};
  QStringList sounds;
  int dragEnds = 0;
};
}  // namespace

TEST_F(Hover, LayoutTellsTheStoreTheIslandAndPlacesThePanel) {
  EXPECT_FALSE(state.hasNotch());
  EXPECT_TRUE(state.island());
  EXPECT_EQ(state.islandTop(), 4);
  EXPECT_EQ(state.notch(), QSizeF(12, 30));
  EXPECT_EQ(panel.frame, QRectF(140, 0, 720, 760));
  EXPECT_EQ(panel.content, QSizeF(160, 30));
  // The 160 x 30 island sits at x 420..580, y 4..34. The sensitive area adds 4 at the left, right
  // and bottom, and reaches up to -4, so a pointer pushed against the screen's top edge is still
  // inside.
  EXPECT_EQ(shell.notchRect(), QRectF(416, -4, 168, 42));
}

TEST_F(Hover, NoScreenLeavesEverythingAsItWas) {
  screens.list.clear();
  const int placed = panel.placed;
  // A marker size: a layout that went ahead would replace it with the computed one.
  state.setNotch(QSizeF(1, 1));
  shell.layout();
  EXPECT_EQ(panel.placed, placed);
  EXPECT_EQ(state.notch(), QSizeF(1, 1));

  // Unlike the fixture's shell, which was laid out once with a screen, this one never had any and
  // so has no notch area at all.
  FakeScreens none;
  NotchShell fresh(state, panel, none, pointer);
  fresh.layout();
  EXPECT_EQ(fresh.notchRect(), std::nullopt);
  pointer.at = QPointF(500, 10);
  fresh.hover().trackMouse(Mouse::Moved);  // no screen known: nothing happens
  EXPECT_EQ(scheduler.pending(), 0);
}

TEST_F(Hover, DebugNoNotchIsReadOnEveryLayout) {
  ScreenInfo s = screens.list[0];
  s.safeTop = 32;
  // The two side areas leave 400..600 free at the top, and with the safe inset of 32 this counts
  // as a real notch. The island then starts at 0 instead of 4.
  s.auxTopLeft = QRectF(0, 0, 400, 32);
  s.auxTopRight = QRectF(600, 0, 400, 32);
  screens.list = {s};
  shell.layout();
  EXPECT_TRUE(state.hasNotch());
  EXPECT_EQ(state.islandTop(), 0);
  Prefs::standard().set("debugNoNotch", true);
  shell.layout();
  EXPECT_FALSE(state.hasNotch());
  EXPECT_EQ(state.notch(), QSizeF(12, 30));
}

TEST_F(Hover, RestingOnTheNotchOpensAfterTheDelayAndLeavingClosesAfterThreeTenths) {
  onNotch();
  EXPECT_FALSE(panel.passThrough);
  // No delay is set here, so the default applies; 0.14 and then 0.16 seconds bracket it. The
  // closing delay is bracketed the same way, by 0.29 and 0.31.
  scheduler.advance(0.14);
  EXPECT_FALSE(state.expanded());
  scheduler.advance(0.02);
  EXPECT_TRUE(state.expanded());
  EXPECT_EQ(sounds, QStringList{"open"});
  EXPECT_EQ(panel.content, QSizeF(480, 200));  // opening lays the panel out again

  away();
  scheduler.advance(0.29);
  EXPECT_TRUE(state.expanded());
  scheduler.advance(0.02);
  EXPECT_FALSE(state.expanded());
  EXPECT_TRUE(panel.passThrough);
  EXPECT_EQ(sounds, (QStringList{"open", "close"}));
}

TEST_F(Hover, LeavingBeforeTheDelayCancelsAndComingBackKeepsItOpen) {
  onNotch();
  away();
  EXPECT_TRUE(panel.passThrough);
  scheduler.advance(1);
  EXPECT_FALSE(state.expanded());

  state.setExpanded(true);
  away();
  scheduler.advance(0.2);
  // Below the closed island, whose area ends at y 38, but within the open one. Only 0.2 seconds
  // have passed, so the pending close is still cancelled in time.
  moveTo(560, 150);  // inside the open notch (480 x 200)
  scheduler.advance(1);
  EXPECT_TRUE(state.expanded());
}

TEST_F(Hover, AZeroDelayStillWaitsForTheNextTurn) {
  shell.hover().setHoverDelay(0);
  onNotch();
  // Even without a delay the opening is scheduled and not done inside the mouse event; advancing
  // by 0 runs what is already due.
  EXPECT_FALSE(state.expanded());
  scheduler.advance(0);
  EXPECT_TRUE(state.expanded());
}

TEST_F(Hover, AShowingToastIsMarkedHoveredButOnlyADragOpens) {
  state.setToastShowing(true);
  onNotch();
  EXPECT_TRUE(state.toastHovered());
  scheduler.advance(1);
  EXPECT_FALSE(state.expanded());
  away();
  EXPECT_FALSE(state.toastHovered());

  // A drag skips the hover delay and opens on the next turn, even over a toast that a plain move
  // leaves closed.
  onNotch(Mouse::LeftDragged);
  scheduler.advance(0);
  EXPECT_TRUE(state.expanded());
}

TEST_F(Hover, ClickModeOnlyTurnsPassThroughOffButADragStillOpens) {
  shell.hover().setClickMode(true);
  onNotch();
  EXPECT_FALSE(panel.passThrough);
  scheduler.advance(1);
  EXPECT_FALSE(state.expanded());
  onNotch(Mouse::LeftDragged);
  scheduler.advance(0);
  EXPECT_TRUE(state.expanded());
}

TEST_F(Hover, ExpansionPendingWhenThePointerLeavesDoesNothing) {
  onNotch();
  pointer.at = QPointF(500, 400);  // moved away without an event reaching us
  // The position is checked again when the delay runs out, so a stale expansion is dropped.
  scheduler.advance(1);
  EXPECT_FALSE(state.expanded());
}

TEST_F(Hover, DraggingOrPresentingKeepsItOpenUntilReleased) {
  state.setExpanded(true);
  state.setDragging(true);
  away(Mouse::LeftDragged);
  scheduler.advance(1);
  EXPECT_TRUE(state.expanded());

  away(Mouse::LeftUp);  // release outside: cleared on the next turn, then evaluated again
  EXPECT_TRUE(state.dragging());
  scheduler.advance(0);
  EXPECT_FALSE(state.dragging());
  EXPECT_EQ(dragEnds, 1);
  away();
  scheduler.advance(0.31);
  EXPECT_FALSE(state.expanded());

  state.setExpanded(true);
  state.setPresenting(true);
  moveTo(900, 700);
  scheduler.advance(5);
  EXPECT_TRUE(state.expanded());
}

// A fan slider dragged out past the outline holds the open panel as a drag of the island's own does;
// when the slider lets go, a look at the pointer closes it.
TEST_F(Hover, ASliderDragHoldsThePanelOpenPastTheOutline) {
  // The drag is known only through the callback; the state's own dragging flag is never set here.
  // Letting go emits nothing either, hence the mouse event that follows it.
  bool sliding = true;
  shell.heldByDrag = [&] { return sliding; };
  state.setExpanded(true);
  away(Mouse::LeftDragged);
  scheduler.advance(2);
  EXPECT_TRUE(state.expanded());
  sliding = false;
  shell.localMouse(Mouse::Moved);
  scheduler.advance(0.31);
  EXPECT_FALSE(state.expanded());
}

TEST_F(Hover, AReleaseWithoutADragIsIgnored) {
  away(Mouse::LeftUp);
  scheduler.advance(1);
  EXPECT_EQ(dragEnds, 0);
  // Without a drag in progress, the release must not even schedule the step that clears one.
  EXPECT_EQ(scheduler.pending(), 0);
}

TEST_F(Hover, DraggingSetWhileCollapsePendingCancelsIt) {
  state.setExpanded(true);
  away();
  state.setDragging(true);
  // Setting the flag alone is not what is tested: the next drag event finds it set and cancels the
  // close that the first move had started.
  away(Mouse::LeftDragged);
  EXPECT_FALSE(shell.hover().collapsePending());
  scheduler.advance(1);
  EXPECT_TRUE(state.expanded());
}

TEST_F(Hover, RepeatsOfTheOpenFlagPlayNothing) {
  // The state is already closed, so this plays no "close"; the second opening below is likewise a
  // repeat.
  state.setExpanded(false);
  state.setExpanded(true);
  state.setExpanded(true);
  EXPECT_EQ(sounds, QStringList{"open"});
}

TEST_F(Hover, PointerWatchReportsMovesOnly) {
  shell.watchPointer(0.05);
  pointer.at = QPointF(500, 10);
  scheduler.advance(0.05);
  EXPECT_TRUE(shell.hover().expandPending());
  scheduler.advance(0.2);
  EXPECT_TRUE(state.expanded());
  pointer.at = QPointF(500, 400);
  // Up to 0.05 seconds until the next poll notices the move, plus the closing delay of 0.3, makes
  // 0.35, so 0.4 is enough.
  scheduler.advance(0.4);
  EXPECT_FALSE(state.expanded());
}

namespace {
// A pointer whose window system reports motion, as the X server's raw events do.
class MotionPointer : public PointerSource {
 public:
  QPointF position() const override {
    // Counting inside the const getter, through a mutable field, lets tests measure how often the
    // shell looks at the pointer.
    ++reads;
    return at;
  }
  bool watchMotion(QObject*, std::function<void()> moved) override {
    motion = std::move(moved);
    // True tells the shell that motion will be reported, so it need not poll all the time.
    return true;
  }
  void moveTo(double x, double y) {
    at = QPointF(x, y);
    // Called after the position is stored, because the callback may read it at once. watchMotion()
    // must have run before, since calling an empty std::function throws.
    motion();
  }
  QPointF at{500, 400};
  mutable int reads = 0;
  std::function<void()> motion;
};

// Both shells share the state and the panel, but only evShell is given a moving pointer and told
// to watch it; the base shell's pointer stays where it started, away from the island.
class HoverEvents : public Hover {
 protected:
  HoverEvents() {
    QObject::connect(&state, &NotchState::layoutNeeded, &evShell, [this] { evShell.layout(); });
    QObject::connect(&state, &NotchState::expandedChanged, &evShell,
                     [this](bool v) { evShell.hover().expandedChanged(v); });
    evShell.layout();
    evShell.watchPointer(0.05);
  }
  MotionPointer motion;
  NotchShell evShell{state, panel, screens, motion};
};
}  // namespace

TEST_F(HoverEvents, FarAwayNothingPollsAndMotionOpensAndClosesAsBefore) {
  ASSERT_TRUE(evShell.pointerEvents());
  EXPECT_FALSE(evShell.pointerPolling());
  // Far away the pointer is only looked at with the one-second tick (for warps).
  const int reads = motion.reads;
  scheduler.advance(10);
  EXPECT_LE(motion.reads, reads + 10);
  // The single pending entry is the one-second tick; a running poll would add another.
  EXPECT_EQ(scheduler.pending(), 1);

  motion.moveTo(500, 10);
  EXPECT_TRUE(evShell.hover().expandPending());
  EXPECT_TRUE(evShell.pointerPolling()) << "within reach of the island the position is polled";
  scheduler.advance(0.2);
  EXPECT_TRUE(state.expanded());

  motion.moveTo(500, 700);
  scheduler.advance(0.4);
  EXPECT_FALSE(state.expanded());
  EXPECT_FALSE(evShell.pointerPolling());
}

TEST_F(HoverEvents, NearTheIslandPollingSeesWarpsAndStopsOnceThePointerRests) {
  // 16 to the left of the sensitive area and 22 below it.
  motion.moveTo(400, 60);  // just outside the island, within reach
  ASSERT_TRUE(evShell.pointerPolling());
  motion.at = QPointF(500, 10);  // moved without a motion event
  scheduler.advance(0.3);
  EXPECT_TRUE(state.expanded());
  // Polling ends once the pointer has rested long enough, although the island stays open. From
  // then on, motion events and the tick have to notice a departure.
  scheduler.advance(NotchShell::kSettle + 0.1);
  EXPECT_FALSE(evShell.pointerPolling());
  EXPECT_TRUE(state.expanded());
  const int reads = motion.reads;
  scheduler.advance(5);
  EXPECT_LE(motion.reads, reads + 5);  // the one-second look only
}

TEST_F(HoverEvents, ABurstOfMotionIsReadAtMostOncePerInterval) {
  const int start = motion.reads;
  motion.moveTo(100, 700);
  // Measured rather than assumed, so the burst is held to the cost of one move however many reads
  // that takes.
  const int one = motion.reads - start;  // what a single move costs
  scheduler.advance(0.5);
  const int before = motion.reads;
  for (int i = 1; i <= 100; ++i) motion.moveTo(100 + i, 700);
  EXPECT_LE(motion.reads - before, one);
  const int burst = motion.reads;
  // Without this trailing read, a burst that ends on the island would go unnoticed until the next
  // tick.
  scheduler.advance(0.05);  // the burst's last position is still read
  EXPECT_GT(motion.reads, burst);
  EXPECT_EQ(motion.at, QPointF(200, 700));
  EXPECT_FALSE(evShell.pointerPolling());
}

TEST_F(HoverEvents, AWarpOntoTheIslandIsSeenWithTheTick) {
  motion.at = QPointF(500, 10);  // no motion reported
  scheduler.advance(1.2);
  // The tick notices the pointer within one second, and the hover delay may have run out by 1.2,
  // so either state is right here.
  EXPECT_TRUE(evShell.hover().expandPending() || state.expanded());
  scheduler.advance(0.3);
  EXPECT_TRUE(state.expanded());
  EXPECT_TRUE(evShell.pointerPolling());
}
