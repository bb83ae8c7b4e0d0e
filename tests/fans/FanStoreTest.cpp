/*
 * Checks when the store reads fans, how it treats fans missing from a read, and what it does when
 * sensors run hot. StoreRig puts a real FanControl over FakeService and gives the store a reader
 * that returns `next` and counts its runs. Time comes from a fake clock, so ticks land at exact
 * moments. tickAfter returns only once the read it may have started has delivered its result, so
 * set `next` before calling it.
 */
#include "FakeHelper.h"
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "model/Tints.h"
#include "model/Toast.h"
#include "platform/Prefs.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <atomic>

namespace {
// The store over a reader whose answer the test sets; reads are counted.
struct StoreRig {
  StoreRig(bool backend = true) : control(&service, backend) {
    store = std::make_unique<FanStore>(
        &control,
        [this] {
          // The counter is atomic and the list is locked, so the reader may run on another thread
          // than the test.
          ++reads;
          QMutexLocker l(&mutex);
          return next;
        },
        backend);
    QObject::connect(store.get(), &FanStore::announce, [this](const Toast& t) { toasts << t; });
  }
  void setNext(const QList<FanReading>& fans) {
    QMutexLocker l(&mutex);
    next = fans;
  }
  // Lets a started read finish and its result arrive.
  void settle() {
    QDeadlineTimer deadline(20000);
    // Events run at least once even if no read is under way, which delivers anything already
    // queued.
    do QCoreApplication::processEvents();
    while (store->reading() && !deadline.hasExpired());
    // An ASSERT in a helper returns only from the helper; the test itself goes on, marked as
    // failed.
    ASSERT_FALSE(store->reading());
  }
  void tickAfter(double seconds) {
    clock.advance(seconds);
    store->tick(clock.now());
    settle();
  }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakeService service;
  FanControl control;
  // Declared after the controller it points to, so it is destroyed first.
  std::unique_ptr<FanStore> store;
  QMutex mutex;
  QList<FanReading> next{{0, 2000, 1200, 6000, 2000, false}};
  std::atomic<int> reads{0};
  QList<Toast> toasts;
};
}  // namespace

TEST(FanStore, ReadsOnItsCadence) {
  StoreRig r;
  r.tickAfter(0);
  EXPECT_EQ(r.reads, 1) << "the first tick reads";
  // The ticks fall at 1 s and 4 s after the first read, both short of the 5 s cadence; the next
  // one lands exactly on it.
  r.tickAfter(1);
  r.tickAfter(3);
  EXPECT_EQ(r.reads, 1);
  r.tickAfter(1);
  EXPECT_EQ(r.reads, 2) << "every 5 s";
  r.store->setFanPanelOpen(true);
  r.settle();
  EXPECT_EQ(r.reads, 3) << "opening the panel reads at once";
  r.store->setFanPanelOpen(true);
  r.settle();
  EXPECT_EQ(r.reads, 3) << "only when it opens";
  r.tickAfter(1);
  r.tickAfter(1);
  EXPECT_EQ(r.reads, 5) << "every second while the panel shows";
  EXPECT_EQ(r.store->fans().size(), 1);
}

TEST(FanStore, NoBackendNoReads) {
  StoreRig r(false);
  r.tickAfter(0);
  // Even a forced update must not call the reader without a backend.
  r.store->updateFans(r.clock.now(), true);
  EXPECT_EQ(r.reads, 0);
  EXPECT_TRUE(r.store->fans().isEmpty());
}

TEST(FanStore, MissingFansStayShownUntilTheThirdMiss) {
  StoreRig r;
  r.tickAfter(0);
  // An empty read counts as a miss for the known fan. Two misses change nothing on show; the third
  // marks it unavailable, and one good read clears that again.
  r.setNext({});
  r.tickAfter(5);
  r.tickAfter(5);
  EXPECT_EQ(r.store->fans().size(), 1);
  EXPECT_TRUE(r.store->fanUnavailable().isEmpty());
  r.tickAfter(5);
  EXPECT_EQ(r.store->fanUnavailable(), QSet<int>{0});
  r.setNext({{0, 2100, 1200, 6000, 2000, false}});
  r.tickAfter(5);
  EXPECT_TRUE(r.store->fanUnavailable().isEmpty());
  EXPECT_EQ(r.store->fans().first().actual, 2100);
}

TEST(FanStore, OverheatReturnsFansAndWarnsOnceUntilEverySensorIsBelow85) {
  StoreRig r;
  r.store->thermalsRead({{"CPU", 95}});
  EXPECT_TRUE(r.toasts.isEmpty()) << "every fan automatic: nothing to do";
  EXPECT_FALSE(r.store->overheatWarned());
  r.control.setChoices({{0, FanChoice::fixed(3000)}});
  // Exactly 95 is enough to trigger the warning.
  r.store->thermalsRead({{"CPU", 95.0}});
  EXPECT_TRUE(r.control.hot());
  ASSERT_EQ(r.toasts.size(), 1);
  EXPECT_EQ(r.toasts[0].title, L("Quạt đã về tự động vì máy quá nóng"));
  EXPECT_EQ(r.toasts[0].symbol, "thermometer.high");
  EXPECT_EQ(r.toasts[0].tint, Tints::red()) << "the red of every other red toast";
  r.store->thermalsRead({{"CPU", 96}});
  EXPECT_EQ(r.toasts.size(), 1);
  r.tickAfter(0);
  EXPECT_FALSE(r.control.connected()) << "no control step while the warning stands";
  // One sensor at exactly 85 keeps the warning up, however cool the others are.
  r.store->thermalsRead({{"CPU", 84}, {"GPU", 85}});
  EXPECT_TRUE(r.store->overheatWarned());
  r.store->thermalsRead({{"CPU", 84}, {"GPU", 84}});
  EXPECT_FALSE(r.store->overheatWarned());
  EXPECT_FALSE(r.control.hot());
  // An empty list raises no warning and does not keep the next hot reading from raising one.
  r.store->thermalsRead({});
  r.store->thermalsRead({{"CPU", 95}});
  EXPECT_EQ(r.toasts.size(), 2);
}

TEST(FanStore, ReadsAfterAnAcknowledgedCommand) {
  StoreRig r;
  r.tickAfter(0);
  r.clock.advance(10);
  r.store->refreshFansAfterCommand();
  r.settle();
  EXPECT_EQ(r.reads, 2) << "at once";
  r.tickAfter(0.3);
  EXPECT_EQ(r.reads, 2) << "no unforced read within 0.6 s";
  // No tick here: the follow-up read comes from the scheduler.
  r.scheduler.advance(0.6);
  r.settle();
  EXPECT_EQ(r.reads, 3) << "and again 0.6 s later";
}
