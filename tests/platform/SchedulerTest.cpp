/*
 * Covers timed callbacks, background reads and pinned time. The fake scheduler moves only when
 * advanced, so its test needs no waiting. The reader and the real scheduler deliver through the
 * event loop, so their tests pump events until the result shows or a time limit passes.
 */
#include "platform/Background.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <optional>
#include <thread>

TEST(FakeScheduler, RunsDueCallbacksInTimeOrderAndDropsDeadContexts) {
  FakeClock clock;
  FakeScheduler sched(&clock);
  QStringList seen;
  auto ctx = std::make_unique<QObject>();
  Scheduler::instance().repeat(1.0, ctx.get(), [&] { seen << "tick"; });
  Scheduler::instance().after(1.5, nullptr, [&] { seen << "once"; });
  const double before = clock.uptime();
  sched.advance(3.0);
  // The callbacks fall due at 1, 1.5, 2 and 3 seconds; one due exactly at the end of the advance
  // still runs.
  EXPECT_EQ(seen, (QStringList{"tick", "once", "tick", "tick"}));
  EXPECT_DOUBLE_EQ(clock.uptime() - before, 3.0);
  ctx.reset();
  sched.advance(2.0);
  EXPECT_EQ(seen.size(), 4);
}

TEST(BackgroundReader, OneReadAtATimeAndResultOnMainThread) {
  BackgroundReader<int> reader;
  QObject receiver;
  int got = 0;
  QThread* doneThread = nullptr;
  ASSERT_TRUE(reader.start(
      &receiver, [] { return 42; },
      [&](int v) {
        got = v;
        doneThread = QThread::currentThread();
      }));
  // No events have been processed since the first start, so its result is still undelivered and
  // the reader must refuse, however quickly the read ended.
  EXPECT_FALSE(reader.start(
      &receiver, [] { return 1; }, [](int) {}));
  QElapsedTimer t;
  t.start();
  while (reader.busy() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(reader.busy());
  EXPECT_EQ(got, 42);
  EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}

TEST(ClockPin, OneTickSeesOneTimeOnItsThreadOnly) {
  Clock& system = Clock::instance();
  std::optional<QDateTime> pinned, inner, otherThread;
  {
    const Clock::Pin pin;
    pinned = system.now();
    // Real time has to move on, or equal readings would prove nothing about the pin.
    QThread::msleep(20);
    {
      const Clock::Pin nested;  // an inner pin keeps the outer time and does not end it
    }
    inner = system.now();
    std::thread([&] { otherThread = Clock::instance().now(); }).join();
  }
  EXPECT_EQ(*inner, *pinned);
  EXPECT_GE(pinned->msecsTo(*otherThread), 20);
  QThread::msleep(20);
  // Both sleeps count, 20 + 20 ms, so the clock has returned to real time rather than resuming
  // from the pinned one.
  EXPECT_GE(pinned->msecsTo(system.now()), 40);

  // Readings go through Clock::instance() from here on, because system still refers to the clock
  // that was replaced.
  FakeClock fake;  // a replacement clock answers as it will
  const QDateTime before = Clock::instance().now();
  const Clock::Pin pin;
  fake.advance(5);
  EXPECT_EQ(before.secsTo(Clock::instance().now()), 5);
}

// The application's own scheduler: repeats of one second share a timer and run in the order they
// were added; an entry whose context is gone does not run.
TEST(SystemScheduler, OneSecondRepeatsShareARoundInOrder) {
  Scheduler& s = Scheduler::instance();
  QStringList seen;
  QObject ctx;
  auto gone = std::make_unique<QObject>();
  std::vector<Scheduler::Handle> handles;
  handles.push_back(s.repeat(1.0, &ctx, [&] { seen << "first"; }));
  handles.push_back(s.repeat(1.0, gone.get(), [&] { seen << "gone"; }));
  handles.push_back(s.repeat(1.0, &ctx, [&] { seen << "answer"; }));
  // The object goes before any events are processed, so its entry is already waiting when the
  // round comes.
  gone.reset();
  QElapsedTimer waited;
  waited.start();
  // The entry added last ends the wait: once it has run, the earlier ones have had their turn.
  while (!seen.contains("answer") && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  // The callbacks hold references to seen, so they are cancelled before it goes out of scope.
  for (Scheduler::Handle h : handles) s.cancel(h);
  EXPECT_EQ(seen, (QStringList{"first", "answer"}));
}
