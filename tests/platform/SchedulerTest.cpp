#include "platform/Background.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

TEST(FakeScheduler, RunsDueCallbacksInTimeOrderAndDropsDeadContexts) {
  FakeClock clock;
  FakeScheduler sched(&clock);
  QStringList seen;
  auto ctx = std::make_unique<QObject>();
  Scheduler::instance().repeat(1.0, ctx.get(), [&] { seen << "tick"; });
  Scheduler::instance().after(1.5, nullptr, [&] { seen << "once"; });
  const double before = clock.uptime();
  sched.advance(3.0);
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
  EXPECT_FALSE(reader.start(
      &receiver, [] { return 1; }, [](int) {}));
  QElapsedTimer t;
  t.start();
  while (reader.busy() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(reader.busy());
  EXPECT_EQ(got, 42);
  EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}
