/*
 * Follows GitHubWatcher from a push to the end of its runs, with a fake API and a clock moved by
 * hand. pushed() reads the checkout's .git files and notes branch and time; poll() asks for the
 * runs and then for the jobs of unfinished ones on a pool thread, and its result arrives through
 * this thread's event loop. State is therefore checked only after events have been processed and
 * busy() has cleared. The expected times are sums of the clock.advance() calls before them.
 */
#include "l10n/L10n.h"
#include "support/FakeClock.h"
#include "watchers/GitHubWatcher.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {
// Answers by API path, set by the test on the main thread and read by the poll on the pool.
struct FakeApi {
  // Guards both answers and asked, which the two threads share.
  QMutex lock;
  QHash<QString, QByteArray> answers;
  QStringList asked;

  void set(const QString& path, const QByteArray& json) {
    QMutexLocker l(&lock);
    answers.insert(path, json);
  }
  QStringList paths() {
    QMutexLocker l(&lock);
    return asked;
  }
  // The returned function keeps a pointer to this object, so the FakeApi must outlive the watcher
  // that calls it.
  GitHubWatcher::Fetch fetch() {
    return [this](const QString& path) -> std::optional<QJsonValue> {
      QMutexLocker l(&lock);
      // Noted before the lookup, so paths() also lists requests that go on to fail.
      asked << path;
      // A path without an answer acts as a failed request, which the watcher must not take for an
      // empty list.
      if (!answers.contains(path)) return std::nullopt;
      return QJsonValue(QJsonDocument::fromJson(answers.value(path)).object());
    };
  }
};

// A null conclusion becomes JSON null, as for a run that has not finished. Qt::ISODate leaves out
// milliseconds, so start times come back in whole seconds.
QByteArray run(qint64 id, const char* status, const char* conclusion, const QDateTime& started,
               const char* repo = "acme/app") {
  return QByteArray("{\"id\":") + QByteArray::number(id) +
         ",\"name\":\"CI\",\"display_title\":\"t\",\"status\":\"" + status +
         "\",\"conclusion\":" + (conclusion ? QByteArray("\"") + conclusion + "\"" : QByteArray("null")) +
         ",\"html_url\":\"https://github.com/" + repo + "/actions/runs/" + QByteArray::number(id) +
         "\",\"run_started_at\":\"" + started.toString(Qt::ISODate).toUtf8() +
         "\",\"repository\":{\"full_name\":\"" + repo + "\"}}";
}
QByteArray runs(const QList<QByteArray>& list) {
  return "{\"workflow_runs\":[" + list.join(',') + "]}";
}
}  // namespace

class GitHubWatching : public ::testing::Test {
 protected:
  // The flag is process-wide and the detail texts are compared word for word, so it is set before
  // each test and reset in TearDown(). A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    L10n::testing = true;
    ASSERT_TRUE(home.isValid());
    checkout = home.path() + "/app";
    QDir().mkpath(checkout + "/.git");
    QDir().mkpath(checkout + "/src");
    writeGit("feat/x");
  }
  void TearDown() override { L10n::testing = false; }

  // Opening with WriteOnly empties the files, so a second call replaces the branch. Both are
  // flushed and closed when the function returns, before a test calls pushed().
  void writeGit(const QByteArray& branch) {
    QFile config(checkout + "/.git/config");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[remote \"origin\"]\n\turl = git@github.com:acme/app.git\n");
    QFile head(checkout + "/.git/HEAD");
    ASSERT_TRUE(head.open(QIODevice::WriteOnly));
    head.write("ref: refs/heads/" + branch + "\n");
  }

  // Polls and waits for the result on this thread; the finished runs, when handed over.
  std::optional<QList<GHRun>> poll() {
    std::optional<QList<GHRun>> finished;
    // The callback writes to a local variable, so the poll must be over before this function
    // returns. If it is not called, finished stays nullopt, which the tests read as "nothing
    // finished".
    watcher.poll([&](const QList<GHRun>& runs) { finished = runs; });
    // Waiting for the pool ends the background work, and processEvents() then delivers its result
    // here. The 200 rounds are a limit, so a watcher that stays busy fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 200 && watcher.busy(); ++i) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
    EXPECT_FALSE(watcher.busy());
    return finished;
  }

  // Sorted, so that tests do not depend on the order in which finished runs are handed over.
  static QList<qint64> ids(const QList<GHRun>& runs) {
    QList<qint64> out;
    for (const GHRun& r : runs) out << r.id;
    std::sort(out.begin(), out.end());
    return out;
  }

  // The slash of feat/x is sent as %2F. FakeApi compares whole paths, so any other spelling would
  // count as a failed request.
  const QString runsPath = "repos/acme/app/actions/runs?branch=feat%2Fx&per_page=10";
  QTemporaryDir home;
  QString checkout;
  FakeClock clock;
  FakeApi api;
  // Declared after api because members are destroyed in reverse order: the watcher, which holds
  // the fetch function, goes first.
  GitHubWatcher watcher{api.fetch()};
};

TEST_F(GitHubWatching, PushesOfCheckoutsAreWatched) {
  // The home folder itself is no checkout, so the push is refused and leaves no entry behind.
  EXPECT_FALSE(watcher.pushed(home.path(), clock.now()));
  EXPECT_TRUE(watcher.watched().isEmpty());
  poll();  // nothing watched: nothing asked
  EXPECT_TRUE(api.paths().isEmpty());

  ASSERT_TRUE(watcher.pushed(checkout + "/src", clock.now()));
  EXPECT_EQ(watcher.watched().value("acme/app"), (GitHubWatcher::Watch{"feat/x", clock.now()}));
  // A later push of the same repository replaces branch and time.
  writeGit("main");
  ASSERT_TRUE(watcher.pushed(checkout, clock.now().addSecs(5)));
  EXPECT_EQ(watcher.watched().size(), 1);
  EXPECT_EQ(watcher.watched().value("acme/app"), (GitHubWatcher::Watch{"main", clock.now().addSecs(5)}));
}

TEST_F(GitHubWatching, RunsAreFollowedUntilTheyFinish) {
  const QDateTime pushed = clock.now();
  ASSERT_TRUE(watcher.pushed(checkout, pushed));
  // Run 1 started 60 s before the push and is still taken as belonging to it, while run 2 at 91 s
  // before is too old. The limit therefore lies between the two.
  api.set(runsPath, runs({run(1, "in_progress", nullptr, pushed.addSecs(-60)),
                          run(2, "completed", "success", pushed.addSecs(-91)),  // before the push
                          run(3, "queued", nullptr, pushed.addSecs(30))}));
  api.set("repos/acme/app/actions/runs/1/jobs",
          R"({"jobs":[{"name":"build","status":"in_progress","steps":[{"name":"Test","status":"in_progress"},
              {"name":"Lint","status":"completed"}]}]})");
  clock.advance(65);
  EXPECT_EQ(poll(), std::nullopt);
  // Run 2 is left out, so no jobs request is made for it. Run 3 is asked about although it is
  // queued; its request fails and the run is listed all the same.
  EXPECT_EQ(api.paths(), (QStringList{runsPath, "repos/acme/app/actions/runs/1/jobs",
                                      "repos/acme/app/actions/runs/3/jobs"}));
  EXPECT_EQ(watcher.runs().keys(), (QList<qint64>{1, 3}));

  const QList<Job> jobs = watcher.jobs(clock.now());
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_EQ(jobs[0].id, "gh:1");
  EXPECT_EQ(jobs[0].title, "acme/app · CI");
  // Started 60 s before the push and seen 65 s after it: 125 s, shown as 2:05. The progress of 0.5
  // is one completed step of two.
  EXPECT_EQ(jobs[0].detail, "build › Test · 2:05");
  EXPECT_EQ(jobs[0].progress, 0.5);
  EXPECT_EQ(jobs[0].url, QUrl("https://github.com/acme/app/actions/runs/1"));
  EXPECT_TRUE(jobs[0].working);
  EXPECT_EQ(jobs[0].tool, "GitHub Actions");
  EXPECT_EQ(jobs[1].detail, "Đang chờ runner");
  EXPECT_EQ(jobs[1].progress, std::nullopt);

  // Both finish, and a run already completed when first seen is never handed over.
  api.set(runsPath, runs({run(1, "completed", "failure", pushed.addSecs(-60)),
                          run(3, "completed", "success", pushed.addSecs(30)),
                          run(4, "completed", "success", pushed.addSecs(40))}));
  clock.advance(30);
  const auto finished = poll();
  ASSERT_TRUE(finished);
  EXPECT_EQ(ids(*finished), (QList<qint64>{1, 3}));
  EXPECT_TRUE(watcher.jobs(clock.now()).isEmpty());
  EXPECT_TRUE(watcher.watched().contains("acme/app"));  // not yet 120 s after the push

  // Now 65 + 30 + 30 = 125 s after the push, past the 120 s, and the listed runs are all finished,
  // so this poll ends the watch.
  clock.advance(30);
  EXPECT_EQ(poll(), std::nullopt);  // each finished run is handed over once
  EXPECT_TRUE(watcher.watched().isEmpty());
}

TEST_F(GitHubWatching, FailedRequestsKeepWhatWasKnown) {
  const QDateTime pushed = clock.now();
  ASSERT_TRUE(watcher.pushed(checkout, pushed));
  api.set(runsPath, runs({run(1, "in_progress", nullptr, pushed.addSecs(5))}));
  api.set(
      "repos/acme/app/actions/runs/1/jobs",
      R"({"jobs":[{"name":"build","status":"in_progress","steps":[{"name":"Test","status":"in_progress"}]}]})");
  clock.advance(10);
  poll();
  ASSERT_EQ(watcher.jobs(clock.now()).size(), 1);

  // The service stops answering (a dead network, a spent allowance): the run and its step stay.
  {
    // The lock has to be released before the next poll(), hence the block: the fetch on the pool
    // needs it while this thread waits for the pool, and neither would go on.
    QMutexLocker l(&api.lock);
    api.answers.clear();
  }
  clock.advance(10);
  EXPECT_EQ(poll(), std::nullopt);
  const QList<Job> jobs = watcher.jobs(clock.now());
  ASSERT_EQ(jobs.size(), 1);
  // The step is the one from the first poll, but the time goes on: 20 s after the push less the 5
  // s until the start gives 0:15.
  EXPECT_EQ(jobs[0].detail, "build › Test · 0:15");
  EXPECT_TRUE(watcher.watched().contains("acme/app"));
}

TEST_F(GitHubWatching, UnlistedPushIsDroppedAfterAnHour) {
  ASSERT_TRUE(watcher.pushed(checkout, clock.now()));
  // Exactly 3600 s is still within the hour; the watch goes one second later, at 3601.
  clock.advance(3600);
  poll();  // the runs request fails: no runs yet
  EXPECT_TRUE(watcher.watched().contains("acme/app"));
  // The poll that drops the watch still asks for the runs and takes them in, which is how run 9
  // comes to be listed.
  api.set(runsPath, runs({run(9, "in_progress", nullptr, clock.now())}));
  clock.advance(1);
  poll();
  EXPECT_TRUE(watcher.watched().isEmpty());
  // Its unfinished run stays listed until a later poll replaces it.
  EXPECT_EQ(watcher.jobs(clock.now()).size(), 1);
  // No jobs answer was set, so a general text takes the place of the step. The run started at 3600
  // s and it is now 3601 s, hence 0:01.
  EXPECT_EQ(watcher.jobs(clock.now())[0].detail, "đang chạy · 0:01");
}

TEST_F(GitHubWatching, OnePollAtATimeAndAPushDuringItKeepsItsWatch) {
  ASSERT_TRUE(watcher.pushed(checkout, clock.now()));
  clock.advance(3700);
  int calls = 0;
  watcher.poll([&](const QList<GHRun>&) { ++calls; });
  watcher.poll([&](const QList<GHRun>&) { ++calls; });  // ignored, not queued
  // The user pushes again while the poll runs: the old push's hour is up, the new one's is not.
  ASSERT_TRUE(watcher.pushed(checkout, clock.now()));
  // The same loop as in poll(), written out because the second push has to come between the start
  // and the end of the polling.
  for (int i = 0; i < 200 && watcher.busy(); ++i) {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
  }
  // A single request shows that the second poll() did nothing. That request fails, so no run
  // finishes and neither callback is called.
  EXPECT_EQ(api.paths(), QStringList{runsPath});
  EXPECT_EQ(calls, 0);
  // At 3700 s the first push is past its hour. Dropping the entry by repository name alone would
  // also lose the new push, so the time it was noted has to count as well.
  EXPECT_EQ(watcher.watched().value("acme/app").since, clock.now());
}
