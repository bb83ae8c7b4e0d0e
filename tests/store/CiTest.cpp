/*
 * Drives the store's model from outside and checks what comes out of it: rows under the build
 * item, recorded toasts, alert cards and report lines. CI news enters by four roads: GitHub runs
 * handed over directly, the GitLab runner's log, runner processes with their children, and API
 * answers from a local server. The fake clock stands still until a test advances it, so rows move
 * on when a test ticks the model, while log scans can also be called directly. Settings,
 * preferences, the GitHub configuration and the runner's unit file outlive a test, so each test
 * starts from what SetUp writes and TearDown takes away.
 */
#include "ModelTestSupport.h"
#include "support/FakeProcFolder.h"

#include "l10n/L10n.h"
#include "model/Presets.h"
#include "platform/Paths.h"
#include "settings/AppSettings.h"
#include "store/Dump.h"
#include "support/FakeHttpServer.h"
#include "watchers/GitHubWatcher.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {
// Creates the missing parent folders first. The default mode truncates, so a test that wants to
// extend a log must pass Append. A failed ASSERT leaves this helper but not the test that called
// it.
void writeFile(const QString& path, const QByteArray& bytes,
               QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(mode));
  f.write(bytes);
}
// Log scans compare the file's date with the fake clock, but a write stamps the file with the real
// time. Call this after the write, or the age and "changed" checks work on the wrong date.
// ReadWrite keeps the contents.
void setTime(const QString& path, const QDateTime& at) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
}

// Builds a completed run. A null conclusion leaves the field unset, which the store must tell
// apart from a conclusion such as "cancelled".
GHRun run(qint64 id, const char* conclusion, const QString& title = "Fix login") {
  GHRun r;
  r.id = id;
  r.repo = "acme/app";
  r.workflow = "CI";
  r.title = title;
  r.status = "completed";
  if (conclusion) r.conclusion = QString::fromUtf8(conclusion);
  r.url = QUrl("https://github.com/acme/app/actions/runs/" + QString::number(id));
  return r;
}
}  // namespace

// The store's CI state: alerts, the runner log scan and the build-and-CI rows, over a small process
// tree written as a proc folder and a fake API server.
class Ci : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    L10n::testing = true;
    ASSERT_TRUE(proc.isValid());
    const qint64 boot = clock.now().toSecsSinceEpoch() - 60;
    proc.start(boot);
    // The server address here is what turns a project path and job number into a link when the log
    // line itself has no repo_url.
    writeFile(Paths::home() + "/.gitlab-runner/config.toml",
              "[[runners]]\n  url = \"https://git.acme.test/\"\n");
    RunnerLog::resetServer();
    // The GitHub configuration is global. It is kept here so that TearDown can put it back, and
    // the changed copy sends requests to the local server.
    savedGitHub = GitHub::config();
    GitHub::Config c;
    c.ghPaths = QStringList();
    c.apiBase = server.base();
    c.anonymousSecondsPerRequest = 0;  // the fake service has no allowance to spare
    GitHub::setConfig(c);
  }
  // settle() comes first, while the model and the local server are both alive, so that a running
  // poll can end. The unit file and the dismissed jobs are removed because the next test would
  // otherwise find them.
  void TearDown() override {
    settle();
    StoreTest::TearDown();
    GitHub::setConfig(savedGitHub);
    QFile::remove(unitFile());
    Prefs::standard().remove(Model::kDismissedJobs);
    L10n::testing = false;
  }

  // An empty exe gives a process without an executable link, which is how a worker with no
  // findable log is made.
  void add(int pid, int ppid, const QByteArray& comm, const QList<QByteArray>& argv, const QString& cwd = {},
           const QString& exe = {}) {
    ASSERT_TRUE(proc.add(pid, ppid, comm, argv, cwd, {}, exe));
  }
  void remove(int pid) { proc.remove(pid); }

  // Swaps in the real build rows over the fake processes and routes toasts to the shared recorder
  // that the tests read.
  StoreSources services() {
    StoreSources s = recording(proc.path());
    s.build = realBuildSource(*s.processes, s.desktop);
    s.sync = sync;
    return s;
  }

  static QString unitFile() { return Paths::configHome() + "/systemd/user/gitlab-runner.service"; }
  // The runner's user unit sends its output to this log.
  QString runnerLog() {
    // Writes the unit file but not the log itself: the test must write that and set its date.
    const QString log = logs.path() + "/runner.log";
    writeFile(unitFile(), "[Service]\nExecStart=/usr/bin/gitlab-runner run\nStandardOutput=append:" +
                              log.toUtf8() + "\n");
    return log;
  }

  // An absent build item and an item without jobs both come back as an empty list.
  QList<Job> buildJobs() const {
    for (const ItemState& st : model->states())
      if (st.item.id == buildItem().id) return st.jobs;
    return {};
  }
  // Ticks, letting background reads and the local server finish in between.
  QList<Job> tickUntil(const std::function<bool(const QList<Job>&)>& done, int ticks = 40) {
    // The condition is tested before each tick, so one that already holds costs no tick and moves
    // no time. When the ticks run out the current rows are returned without a failure, so callers
    // must assert on the result.
    for (int i = 0; i < ticks && !done(buildJobs()); ++i) {
      settle();
      clock.advance(1);
      model->tick();
    }
    return buildJobs();
  }

  // Lets a running poll reach the local server (served on this thread) and hand its result back.
  void settle() {
    QCoreApplication::processEvents();
    // The model is null until make() has run, hence the check. The sleep bounds the wait to at
    // least 2 s for a poll that never ends, after which this returns silently.
    for (int j = 0; j < 2000 && model && model->githubBusy(); ++j) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(1);
    }
  }

  FakeProcFolder proc;
  QTemporaryDir logs;
  FakeHttpServer server;
  GitHub::Config savedGitHub;
  std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>();
  // Refers into the object held by sync, so sync must stay declared before it and must not be
  // replaced during a test.
  QList<Toast>& toasts = sync->recorded;
};

// Six runs give four toasts but two cards: toasts follow the conclusion, cards also need a failure
// that was not dismissed.
TEST_F(Ci, FinishedGitHubRunsBecomeToastsAndAlerts) {
  Prefs::standard().set(Model::kDismissedJobs, QStringList{"gh-5"});
  make(services());
  model->githubFinished({run(1, "failure"), run(2, "cancelled"), run(3, "success"), run(4, "timed_out", ""),
                         run(5, "startup_failure"), run(6, nullptr)});

  struct Expected {
    const char* title;
    const char* symbol;
    std::optional<QString> action;
    SoundEvent event;
  };
  // The rows stand for runs 1, 3, 4 and 5 in the order they were handed over. A passed run offers
  // no action, as there is no log worth opening.
  const Expected expected[] = {{"CI lỗi: CI", "xmark.octagon.fill", "Xem log", SoundEvent::ciFailed},
                               {"CI đạt: CI", "checkmark.seal.fill", std::nullopt, SoundEvent::ciPassed},
                               {"CI lỗi: CI", "xmark.octagon.fill", "Xem log", SoundEvent::ciFailed},
                               {"CI lỗi: CI", "xmark.octagon.fill", "Xem log", SoundEvent::ciFailed}};
  ASSERT_EQ(toasts.size(), 4);  // a cancelled run and one without a conclusion say nothing
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(toasts[i].title, QString::fromUtf8(expected[i].title));
    EXPECT_EQ(toasts[i].symbol, expected[i].symbol);
    EXPECT_EQ(toasts[i].action, expected[i].action);
    EXPECT_EQ(toasts[i].event, expected[i].event);
    EXPECT_EQ(toasts[i].subtitle, "acme/app");
    EXPECT_FALSE(toasts[i].sticky);
  }
  EXPECT_EQ(toasts[0].url, QUrl("https://github.com/acme/app/actions/runs/1"));

  // The later failure first; the dismissed one (its toast still shown) has no card.
  const QList<JobAlert> alerts = {
      {"gh-4", "CI", "acme/app", "failure", QUrl("https://github.com/acme/app/actions/runs/4")},
      {"gh-1", "CI", "acme/app", "Fix login", QUrl("https://github.com/acme/app/actions/runs/1")}};
  // Run 4 has an empty title, so its detail is the word "failure" and not its conclusion
  // "timed_out". Both lists agree because no runner alert exists here.
  EXPECT_EQ(model->githubAlerts(), alerts);
  EXPECT_EQ(model->alerts(), alerts);
  EXPECT_EQ(dumpAlertLines(model->alerts()).first(),
            "ALERT job gh-4 CI — acme/app · failure → https://github.com/acme/app/actions/runs/4");
  // A missing link prints as "-", and an empty detail leaves its two spaces in place.
  EXPECT_EQ(dumpAlertLines({{"12", "lint", "?", "", std::nullopt}}),
            QStringList{"ALERT job 12 lint — ? ·  → -"});
}

// Follows one log through its life: first scan, new endings, unchanged date, silence, dismissal
// and loss of the log. The steps build on each other, so their order matters.
TEST_F(Ci, RunnerLogScanAnnouncesEndsAndKeepsFailures) {
  const QString log = runnerLog();
  const QDateTime now = clock.now();
  writeFile(log,
            "Checking for jobs... received job=9 job_name=build repo_url=https://git.acme.test/g/app.git\n"
            "Checking for jobs... received job=10 job_name=test project_full_path=g/app\n"
            "Checking for jobs... received job=11 job_name=docs project_full_path=g/app\n"
            "Job failed job=5 job_name=old project_full_path=g/app\n");
  setTime(log, now.addSecs(-10));
  make(services());

  // First scan on this machine: failures already in the log are taken as dismissed.
  model->scanRunnerLog();
  // Jobs 9, 10 and 11 were received and have no end yet. Job 5 has an end without a start and
  // counts as an old failure.
  EXPECT_EQ(model->runnerJobs().size(), 3);
  EXPECT_EQ(Prefs::standard().stringArray(Model::kDismissedJobs), QStringList{"5"});
  EXPECT_TRUE(model->alerts().isEmpty());
  EXPECT_TRUE(toasts.isEmpty());

  writeFile(
      log,
      "Job failed job=9 failure_reason=script_failure exit_code=1 project_full_path=g/app job_name=build\n"
      "Job succeeded job=10\n"
      "Job failed job=9 failure_reason=runner_system_failure project_full_path=g/app job_name=build\n",
      QIODevice::Append);
  setTime(log, now);
  model->scanRunnerLog();
  // Three end lines give two toasts, since job 9 failed twice in the same scan and is announced
  // once.
  ASSERT_EQ(toasts.size(), 2);
  EXPECT_EQ(toasts[0].title, "CI lỗi: build");
  EXPECT_EQ(toasts[0].action, "Xem log");
  EXPECT_EQ(toasts[0].url, QUrl("https://git.acme.test/g/app/-/jobs/9"));
  EXPECT_EQ(toasts[0].tint, QColor("#FF3B30"));
  EXPECT_EQ(toasts[1].title, "CI đạt: test");
  EXPECT_EQ(toasts[1].action, std::nullopt);
  EXPECT_EQ(toasts[1].event, SoundEvent::ciPassed);
  // One card per job, from its latest entry.
  EXPECT_EQ(model->runnerAlerts(), (QList<JobAlert>{{"9", "build", "g/app", "runner_system_failure",
                                                     QUrl("https://git.acme.test/g/app/-/jobs/9")}}));
  // Job 11 is the one still without an end line.
  EXPECT_EQ(model->runnerJobs().size(), 1);

  // An unchanged date is not read again.
  const QByteArray before = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // The added line would end job 11, but the date is set back to that of the last scan, so the
  // file counts as already read and nothing moves.
  writeFile(log, before + "Job failed job=11 project_full_path=g/app\n");
  setTime(log, now);
  model->scanRunnerLog();
  EXPECT_EQ(toasts.size(), 2);
  EXPECT_EQ(model->runnerJobs().size(), 1);

  // A log quiet for 300 s names no running job: the job leaves without a toast.
  clock.advance(300);
  // The log is dated exactly 300 s before the clock, which already counts as quiet. Failure cards
  // do not age with it: job 9 keeps its card.
  model->scanRunnerLog();
  EXPECT_TRUE(model->runnerJobs().isEmpty());
  EXPECT_EQ(toasts.size(), 2);
  EXPECT_EQ(model->runnerAlerts().size(), 1);

  // The runner's alerts come before GitHub's (in the report too); dismissing removes a card
  // everywhere and remembers it each time.
  model->githubFinished({run(1, "failure")});
  EXPECT_EQ(model->alerts().size(), 2);
  EXPECT_EQ(model->alerts()[1].id, "gh-1");
  EXPECT_EQ(dumpAlertLines(model->alerts()).first(),
            "ALERT job 9 build — g/app · runner_system_failure → https://git.acme.test/g/app/-/jobs/9");
  int changes = 0;
  QObject::connect(model.get(), &Model::alertsChanged, [&] { ++changes; });
  // Publishing a list equal to the current one must not signal, or listeners would redraw for
  // nothing.
  model->publishAlerts();
  EXPECT_EQ(changes, 0);
  // A copy, because the first dismissal takes this entry out of the list and the second call still
  // needs it. The second call finds no card but is remembered again, hence "9" twice.
  const JobAlert runnerAlert = model->alerts()[0];
  model->dismiss(runnerAlert);
  model->dismiss(runnerAlert);
  EXPECT_EQ(model->alerts().size(), 1);
  EXPECT_TRUE(model->runnerAlerts().isEmpty());
  EXPECT_EQ(Prefs::standard().stringArray(Model::kDismissedJobs), (QStringList{"5", "9", "9"}));
  model->scanRunnerLog();  // the dismissed job stays away
  EXPECT_TRUE(model->runnerAlerts().isEmpty());

  // Only the last 1000 dismissals are kept.
  QStringList many;
  // Entries x0 to x998 plus "a" make exactly 1000, so x0 survives. Adding "b" makes 1001 and drops
  // the oldest, leaving x1 to x998, "a" and "b".
  for (int i = 0; i < 999; ++i) many << "x" + QString::number(i);
  Prefs::standard().set(Model::kDismissedJobs, many);
  model->dismiss(JobAlert{"a", "", "", "", std::nullopt});
  EXPECT_EQ(Prefs::standard().stringArray(Model::kDismissedJobs)->first(), "x0");
  model->dismiss(JobAlert{"b", "", "", "", std::nullopt});
  const QStringList kept = Prefs::standard().stringArray(Model::kDismissedJobs).value_or(QStringList());
  ASSERT_EQ(kept.size(), 1000);
  EXPECT_EQ(kept.first(), "x1");
  EXPECT_EQ(kept.last(), "b");

  // The runner's log gone: nothing running, no runner cards; the ci module off: no cards at all.
  QFile::remove(unitFile());
  // The log still exists on disk, but without the unit file nothing leads to it. The remaining
  // card is gh-1.
  model->scanRunnerLog();
  EXPECT_TRUE(model->runnerJobs().isEmpty());
  EXPECT_EQ(model->alerts().size(), 1);
  AppSettings::shared().setDisabled({ModuleID::ci});
  // Turning the module off takes effect at the next tick. The setting is shared, so it is switched
  // back before the test ends.
  model->tick();
  EXPECT_TRUE(model->alerts().isEmpty());
  AppSettings::shared().setDisabled({});
}

// When the log names running jobs, rows come from it and not from the runner's children.
TEST_F(Ci, RunnerJobsFromTheLogMatchTheRunnersChildren) {
  const QString log = runnerLog();
  writeFile(log,
            "Checking for jobs... received job=1 job_name=a project_full_path=g/app\n"
            "Checking for jobs... received job=2 job_name=b project_full_path=g/app\n"
            "Checking for jobs... received job=3 job_name=c\n");
  setTime(log, clock.now());
  Prefs::standard().set(Model::kDismissedJobs, QStringList{});
  add(1, 0, "systemd", {"/sbin/init"});
  add(200, 1, "gitlab-runner", {"gitlab-runner", "run"});
  add(201, 200, "bash", {"bash"}, "/tmp");
  make(services());  // the first tick reads the log
  const QList<Job> jobs = buildJobs();
  // The runner has one child but the log names three jobs: three rows appear and none is called
  // gl:201. Job 3 has no project, so its title is "?".
  ASSERT_EQ(jobs.size(), 3);
  const struct {
    const char* id;
    const char* title;
    const char* detail;
  } rows[] = {{"gl:1", "g/app", "a"}, {"gl:2", "g/app", "b"}, {"gl:3", "?", "c"}};  // the child is idle
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(jobs[i].id, rows[i].id);
    EXPECT_EQ(jobs[i].title, rows[i].title);
    EXPECT_EQ(jobs[i].detail, QString::fromUtf8(rows[i].detail)) << i;
    EXPECT_TRUE(jobs[i].working);
    EXPECT_EQ(jobs[i].tool, "GitLab Runner");
  }
  EXPECT_EQ(jobs[0].url, QUrl("https://git.acme.test/g/app/-/jobs/1"));

  // The runner stops: the log is read once more, and the jobs stay while the log is fresh.
  remove(201);
  remove(200);
  writeFile(log, "Job succeeded job=1\nJob succeeded job=2\nJob succeeded job=3\n", QIODevice::Append);
  // One second later than before, so that the date differs and the appended endings are read.
  setTime(log, clock.now().addSecs(1));
  // Ticks are numbered from 0 and ticks() gives the number of the next one, so this runs up to and
  // including tick 3.
  while (model->ticks() <= 3) {
    clock.advance(1);
    model->tick();
  }
  EXPECT_TRUE(buildJobs().isEmpty());
  EXPECT_TRUE(model->runnerJobs().isEmpty());
  EXPECT_EQ(toasts.size(), 3);
}

// Covers workers with a readable log, without an executable link, and with a log that appears
// late.
TEST_F(Ci, SelfHostedWorkersShowAndAnnounceTheirResult) {
  QTemporaryDir runner;
  const QString root = runner.path();
  // The log is found from the executable: bin/ and _diag/ sit side by side under the runner's
  // root.
  writeFile(root + "/bin/Runner.Worker", "");
  const QString log = root + "/_diag/Worker_20261103-100000-utc.log";
  writeFile(log, "[INFO] Job message:\n  \"jobDisplayName\": \"test (linux)\",\n");
  QDir().mkpath(root + "/_work/app/app");
  add(1, 0, "systemd", {"/sbin/init"});
  add(300, 1, "Runner.Worker", {root.toUtf8() + "/bin/Runner.Worker", "spawnclient"}, root,
      root + "/bin/Runner.Worker");
  // The child's folder below _work gives the row its title "app". Worker 310 has no such child and
  // falls back to "GitHub runner".
  add(301, 300, "bash", {"bash"}, root + "/_work/app/app");
  add(310, 1, "Runner.Worker", {"Runner.Worker"}, "/tmp");  // no executable link: no log

  make(services());
  QList<Job> jobs = buildJobs();
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_EQ(jobs[0].id, "ghw:300");
  EXPECT_EQ(jobs[0].title, "app");
  EXPECT_EQ(jobs[0].detail, "test (linux)");
  EXPECT_EQ(jobs[0].symbol, "server.rack");
  EXPECT_EQ(jobs[1].id, "ghw:310");
  EXPECT_EQ(jobs[1].title, "GitHub runner");
  EXPECT_EQ(jobs[1].detail, "job");

  // A worker whose log does not name its job yet is read again on every tenth tick only.
  QTemporaryDir second;
  writeFile(second.path() + "/bin/Runner.Worker", "");
  QDir().mkpath(second.path() + "/_diag");
  add(320, 1, "Runner.Worker", {"Runner.Worker"}, "/tmp", second.path() + "/bin/Runner.Worker");
  clock.advance(1);
  model->tick();
  ASSERT_EQ(buildJobs().size(), 3);
  EXPECT_EQ(buildJobs()[2].detail, "job");
  writeFile(second.path() + "/_diag/Worker_1.log", "\"jobDisplayName\": \"lint\"");
  // Runs ticks up to number 9. The log is already there, yet the detail must stay "job" until the
  // tick after the loop.
  while (model->ticks() < 10) {
    clock.advance(1);
    model->tick();
    EXPECT_EQ(buildJobs()[2].detail, "job");
  }
  clock.advance(1);
  model->tick();  // tick 10
  EXPECT_EQ(buildJobs()[2].detail, "lint");
  remove(320);

  // Both end: the one whose log names a result is announced, in the same tick its row goes.
  writeFile(log, "[INFO] Job result after all job steps finish: Failed\n", QIODevice::Append);
  remove(301);
  remove(300);
  remove(310);
  clock.advance(1);
  model->tick();
  EXPECT_TRUE(buildJobs().isEmpty());
  // Workers 310 and 320 leave in this tick as well, but neither has a result to announce. The
  // title and project of worker 300 were learnt while it ran.
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts[0].title, "CI lỗi: test (linux)");
  EXPECT_EQ(toasts[0].subtitle, "app");
  EXPECT_EQ(toasts[0].event, SoundEvent::ciFailed);
  EXPECT_EQ(toasts[0].url, std::nullopt);
}

// A push seen in the process tree leads to the API, then to a row, and finally to a toast, a card
// and a report line.
TEST_F(Ci, PushedRunThatFailsBecomesAnAlertAndADumpLine) {
  QTemporaryDir work;
  const QString checkout = work.path() + "/app";
  // These two files are enough of a checkout for the repository and the branch to be read from it.
  writeFile(checkout + "/.git/config", "[remote \"origin\"]\n\turl = https://github.com/acme/app.git\n");
  writeFile(checkout + "/.git/HEAD", "ref: refs/heads/feat/login\n");
  // The slash in the branch name is percent-encoded in the query, and the answer must be
  // registered under that exact path.
  const QByteArray runsPath = "repos/acme/app/actions/runs?branch=feat%2Flogin&per_page=10";
  // The conclusion is pasted in as raw JSON, so callers pass null bare but a word with its own
  // quotes.
  auto answer = [&](const char* status, const char* conclusion) {
    server.answer(runsPath,
                  QByteArray(R"({"workflow_runs":[{"id":101,"name":"CI","display_title":"Fix login",)") +
                      R"("status":")" + status + R"(","conclusion":)" + conclusion +
                      R"(,"html_url":"https://github.com/acme/app/actions/runs/101",)"
                      R"("run_started_at":"2026-01-01T12:00:05Z","repository":{"full_name":"acme/app"}}]})");
  };
  answer("in_progress", "null");
  server.answer(
      "repos/acme/app/actions/runs/101/jobs",
      R"({"jobs":[{"name":"build","status":"in_progress","steps":[{"name":"Test","status":"in_progress"}]}]})");
  add(1, 0, "systemd", {"/sbin/init"});
  add(60, 1, "git", {"git", "push", "origin", "feat/login"}, checkout);

  make(services());
  QList<Job> jobs = tickUntil([](const QList<Job>& j) { return !j.isEmpty() && j.last().id == "gh:101"; });
  ASSERT_FALSE(jobs.isEmpty());
  EXPECT_EQ(jobs.last().title, "acme/app · CI");
  EXPECT_TRUE(jobs.last().detail.startsWith("build › Test · ")) << jobs.last().detail.toStdString();

  // The push ends before the run does. The run is still followed to its conclusion, which the
  // replaced answer supplies at a later poll.
  remove(60);
  answer("completed", "\"failure\"");
  tickUntil([](const QList<Job>& j) { return j.isEmpty(); });
  EXPECT_TRUE(buildJobs().isEmpty());
  ASSERT_EQ(model->alerts().size(), 1);
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.last().title, "CI lỗi: CI");
  EXPECT_EQ(dumpTableTail(model->alerts(), AppSettings::shared(), {}, {}).first(),
            "ALERT job gh-101 CI — acme/app · Fix login → https://github.com/acme/app/actions/runs/101");
  // No request may carry credentials, as the configuration names no gh paths.
  for (const FakeHttpServer::Request& r : server.requests())
    EXPECT_FALSE(r.headers.contains("authorization"));
}
