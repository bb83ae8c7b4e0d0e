/*
 * Drives the lock panel through locks, unlocks, authentication attempts and wake-ups, with hooks
 * standing in for its window, sounds and toasts. Each test builds a Rig, sends events to the panel
 * and compares what the hooks recorded, in order. The flash and raise timers run when a test
 * advances the fake scheduler. Where a test clears the recorded calls midway, the next comparison
 * covers just the later steps.
 */
#include "l10n/L10n.h"
#include "notch/LockPanel.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace {
// The hooks capture this Rig's address, so it must stay where it was built. The panel is declared
// last and therefore destroyed first, while the lists and flags its hooks use still exist.
struct Rig {
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  // Both settings are read through hooks at the time of the call, so a test can change them after
  // the panel is built.
  bool lockScreen = true;
  bool lockAuth = true;
  QStringList calls;
  QList<Toast> toasts;
  QStringList logLines;
  QStringList panel;  // what the panel's window was asked to do
  std::unique_ptr<LockPanel> lock;

  Rig() {
    L10n::testing = true;
    LockPanel::Hooks h;
    h.lockScreen = [this] { return lockScreen; };
    h.lockAuth = [this] { return lockAuth; };
    h.closeNotch = [this] { calls << "close"; };
    h.startWatch = [this] { calls << "start"; };
    h.stopWatch = [this] { calls << "stop"; };
    // The notify flag becomes part of the recorded name, so one list comparison checks both the
    // order and whether a notification was asked for.
    h.announce = [this](const Toast& t, bool notify) {
      toasts << t;
      calls << (notify ? "toast+notify" : "toast");
    };
    h.playSound = [this](SoundEvent e) { calls << "sound " + e.rawValue(); };
    h.log = [this](const QString& l) { logLines << l; };
    h.makePanel = [this] { panel << "make"; };
    // Answers with the visibility asked for and a fixed rectangle; the panel's log line repeats
    // both, as in "visible true frame 440 0 400 120".
    h.showPanel = [this](bool shown) {
      panel << (shown ? "show" : "hide");
      return std::pair(shown, QRect(440, 0, 400, 120));
    };
    h.raisePanel = [this] { panel << "raise"; };
    lock = std::make_unique<LockPanel>(std::move(h));
  }
};
}  // namespace

TEST(LockPanel, FailuresWhileLockedAreSummedUpAfterUnlock) {
  Rig r;
  r.lock->screenLocked(true);
  EXPECT_EQ(r.calls, QStringList({"start", "close"}));
  EXPECT_TRUE(r.lock->locked());
  EXPECT_EQ(r.lock->alpha(), 1.0);
  r.calls.clear();

  r.lock->attempt(AuthEvent::failed(false));
  r.clock.advance(30);
  r.scheduler.advance(0);
  // Read after the clock moved and just before the second failure, so it is the time the toast's
  // subtitle must name.
  const QDateTime second = r.clock.now();
  r.lock->attempt(AuthEvent::failed(true));
  r.lock->attempt(AuthEvent::success());
  // Two failures and a success give two sounds: the success is silent, and it leaves the count at
  // 2 until the unlock.
  EXPECT_EQ(r.calls, QStringList({"sound authFail", "sound authFail"}));
  EXPECT_EQ(r.lock->failedCount(), 2);
  EXPECT_EQ(r.lock->flash(), "success");
  r.calls.clear();

  r.lock->screenLocked(false);
  EXPECT_EQ(r.calls, QStringList({"stop", "toast+notify"}));
  EXPECT_EQ(r.lock->flash(), "");
  EXPECT_EQ(r.lock->failedCount(), 0);
  EXPECT_EQ(r.lock->alpha(), 0.0);
  ASSERT_EQ(r.toasts.size(), 1);
  EXPECT_EQ(r.toasts[0].title, "2 lần mở khoá sai");
  EXPECT_EQ(r.toasts[0].subtitle, "Lần cuối lúc " +
                                      QLocale().toString(second.toLocalTime().time(), QLocale::ShortFormat) +
                                      " khi máy đang khoá");
  EXPECT_EQ(r.toasts[0].symbol, "lock.trianglebadge.exclamationmark.fill");
  EXPECT_FALSE(r.toasts[0].event.has_value());
  EXPECT_EQ(r.logLines.first(), "locked");
  EXPECT_TRUE(r.logLines.contains("unlocked"));
}

TEST(LockPanel, OneFailureIsSingularAndNoFailureNoToast) {
  Rig r;
  r.lock->screenLocked(true);
  r.lock->screenLocked(false);
  EXPECT_TRUE(r.toasts.isEmpty());
  // The same panel goes through a second lock, so the single toast below can come from this round
  // alone.
  r.lock->screenLocked(true);
  r.lock->attempt(AuthEvent::failed(false));
  r.lock->screenLocked(false);
  ASSERT_EQ(r.toasts.size(), 1);
  EXPECT_EQ(r.toasts[0].title, "1 lần mở khoá sai");
}

TEST(LockPanel, WakeWhileLockedKeepsFailuresAndStartsNoSecondWatchOfItsOwn) {
  Rig r;
  r.lock->woke("PrepareForSleep");  // unlocked: nothing
  EXPECT_TRUE(r.logLines.isEmpty());
  r.lock->screenLocked(true);
  r.lock->attempt(AuthEvent::failed(false));
  // Drops the calls made by locking itself; the start and close expected below then come from
  // waking.
  r.calls.clear();
  r.lock->woke("PrepareForSleep");
  EXPECT_TRUE(r.logLines.contains("PrepareForSleep while locked"));
  EXPECT_EQ(r.lock->failedCount(), 1);
  // The watch's own start does nothing while its child runs.
  EXPECT_EQ(r.calls, QStringList({"start", "close"}));
}

TEST(LockPanel, FlashLastsFromTheLatestAttempt) {
  Rig r;
  r.lock->screenLocked(true);
  r.lock->attempt(AuthEvent::failed(false));
  r.scheduler.advance(1.0);
  r.lock->attempt(AuthEvent::failed(true));
  r.scheduler.advance(1.0);  // 2.0 s after the first, 1.0 s after the second
  EXPECT_EQ(r.lock->flash(), "touch");
  // Now 2.9 s after the first attempt and 1.9 s after the second. An empty flash here means it
  // lasts at most 1.9 s, so the first attempt's timer would already have cleared "touch" at 2.0 s
  // had the second not replaced it.
  r.scheduler.advance(0.9);
  EXPECT_EQ(r.lock->flash(), "");
}

TEST(LockPanel, SettingsOff) {
  Rig r;
  r.lockScreen = false;
  r.lockAuth = false;
  r.lock->screenLocked(true);
  EXPECT_FALSE(r.lock->panelExists());
  EXPECT_TRUE(r.panel.isEmpty());  // no window made, nothing shown
  // With both settings off, locking asks for the watch to stop instead of start, yet the notch is
  // still closed.
  EXPECT_EQ(r.calls, QStringList({"stop", "close"}));
  r.lock->screenLocked(false);
  EXPECT_TRUE(r.toasts.isEmpty());

  // Switching the lock screen on takes effect at the next lock; attempts are counted with lockAuth.
  r.lockScreen = true;
  r.lockAuth = true;
  r.lock->screenLocked(true);
  EXPECT_TRUE(r.lock->panelExists());
  EXPECT_EQ(r.lock->alpha(), 1.0);
}

TEST(LockPanel, DemonstrationAttemptsFlashAndSoundWithoutCounting) {
  Rig r;
  // Sent without a lock before it: the flash needs no locked screen.
  r.lock->simulate(AuthEvent::success());
  EXPECT_TRUE(r.calls.isEmpty());
  EXPECT_EQ(r.lock->flash(), "success");
  r.lock->simulate(AuthEvent::failed(false));
  EXPECT_EQ(r.calls, QStringList({"sound authFail"}));
  EXPECT_EQ(r.lock->failedCount(), 0);
  r.scheduler.advance(LockPanel::kFlashSeconds);
  EXPECT_EQ(r.lock->flash(), "");
}

// The panel's window is made at the first lock (not at launch, and nothing wakes for it before),
// shown over the desktop while locked (where the locker leaves it visible), raised again every 2 s
// against a locker started later, and hidden at the unlock.
TEST(LockPanel, PanelWindowShowsWhileLockedAndIsRaisedAgain) {
  Rig r;
  r.lock->setUp();
  EXPECT_EQ(r.panel, QStringList());
  EXPECT_EQ(r.scheduler.pending(), 0);
  r.scheduler.advance(LockPanel::kRaiseEvery);
  EXPECT_EQ(r.panel, QStringList());
  r.lock->screenLocked(true);
  EXPECT_EQ(r.panel, QStringList({"make", "show"}));
  EXPECT_EQ(r.logLines.last(), "lock panel alpha 1 visible true frame 440 0 400 120");
  // Advances one interval at a time, and each step must add exactly one "raise".
  r.scheduler.advance(LockPanel::kRaiseEvery);
  r.scheduler.advance(LockPanel::kRaiseEvery);
  EXPECT_EQ(r.panel, QStringList({"make", "show", "raise", "raise"}));
  r.lock->screenLocked(false);
  EXPECT_EQ(r.logLines.last(), "lock panel alpha 0 visible false frame 440 0 400 120");
  // One more interval after the unlock: the list gains the unlock's "hide" but no third "raise".
  r.scheduler.advance(LockPanel::kRaiseEvery);
  EXPECT_EQ(r.panel, QStringList({"make", "show", "raise", "raise", "hide"}));
  EXPECT_EQ(r.scheduler.pending(), 0) << "no raise timer while unlocked";
}
