/*
 * Checks how CI jobs running on this machine are read from what their runners leave behind. For
 * GitLab, RunnerLog finds the log files through the service's unit file and pairs the "received"
 * lines with later results by job id. For GitHub, GHSelfHosted names a worker's job from the
 * folders of its process tree and from the newest worker log. Process lookups are passed in as
 * functions, so the tests use small tables in place of real processes.
 */
#include "support/TempHome.h"
#include "watchers/GHSelfHosted.h"
#include "watchers/GitLabRunner.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// The file is flushed and closed when f goes out of scope, so it can be read as soon as the call
// returns.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
// setFileTime() needs an open file, and ReadWrite opens it without emptying it.
void touch(const QString& path, const QDateTime& at) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(at, QFileDevice::FileModificationTime));
}
const QString kServer = "https://git.acme.test";
}  // namespace

TEST(GitLabRunnerLog, ParsesRunningFailedAndSucceededJobs) {
  const RunnerLogParse r = RunnerLog::parse(QString::fromUtf8(fixture("ci/gitlab-runner.log")), kServer);
  ASSERT_EQ(r.running.size(), 1);
  EXPECT_EQ(r.running[0], (RunnerJob{"9", "android:production", "g/app", QUrl(kServer + "/g/app/-/jobs/9")}));
  ASSERT_EQ(r.failed.size(), 1);
  // Reason and exit code are joined by " · ". If one is missing the other stands alone, and with
  // neither the text is empty, as jobs 30 and 31 in the next test show.
  EXPECT_EQ(r.failed[0], (JobAlert{"17684692495", "test suite", "acme/mobile-app", "script_failure · exit 65",
                                   QUrl(kServer + "/acme/mobile-app/-/jobs/17684692495")}));
  EXPECT_EQ(r.succeeded, QSet<QString>{"1"});
}

TEST(GitLabRunnerLog, FieldsAndFallbacks) {
  const QString text =
      "Checking for jobs... received job=20 project_full_path=grp/sub/tool\n"
      "Checking for jobs... received job=21 job_name=lint\n"
      "Checking for jobs... received job=22 repo_url=https://h.test/my.github/site.git\n"
      "Checking for jobs... received job=23\n"
      "Job succeeded job=23\n"
      "Job failed job=30\n"
      "Job failed job=31 exit_code=2 repo_url=https://h.test/a/b.git\n"
      "Job succeeded job_name=nothing\n"
      "Checking for jobs... received job=20 job_name=again\n";
  const RunnerLogParse r = RunnerLog::parse(text, kServer);
  // Five "received" lines, less job 23, which succeeded later, leave four. They keep the order of
  // the log, so the second job 20 comes last.
  ASSERT_EQ(r.running.size(), 4);
  // Without job_name the name is made from the id. The URL is built from the server passed in and
  // the project's full path.
  EXPECT_EQ(r.running[0],
            (RunnerJob{"20", "job 20", "grp/sub/tool", QUrl(kServer + "/grp/sub/tool/-/jobs/20")}));
  // Without a project there is no URL either, since the path to the job cannot be built.
  EXPECT_EQ(r.running[1], (RunnerJob{"21", "lint", "?", std::nullopt}));
  EXPECT_EQ(r.running[2].project, "myhub/site");  // every ".git" leaves the path
  EXPECT_EQ(r.running[3].name, "again");          // a job received twice is listed twice
  // A failure is reported even if the job's "received" line is not in the text.
  EXPECT_EQ(r.failed, (QList<JobAlert>{{"30", "job 30", "?", "", std::nullopt},
                                       {"31", "job 31", "?", "exit 2", std::nullopt}}));
  // The success line without an id is skipped; job_name alone does not identify a job.
  EXPECT_EQ(r.succeeded, QSet<QString>{"23"});
}

TEST(GitLabRunnerLog, ServerAndLogFilesFromTheRunnersSetup) {
  // The first url wins, and its closing slash is removed because paths are appended with a slash
  // of their own.
  EXPECT_EQ(
      RunnerLog::serverFrom("concurrent = 1\n[[runners]]\n  url = \"https://gl.acme.test/\"\n[[runners]]\n"
                            "  url = \"https://other.test\"\n"),
      "https://gl.acme.test");
  // GitLab's public service is the default when the setup names no server.
  EXPECT_EQ(RunnerLog::serverFrom(""), "https://gitlab.com");

  QTemporaryDir dir;
  const QString config = dir.path() + "/config", home = dir.path() + "/home";
  // Neither folder exists yet, which gives an empty list and not an error.
  EXPECT_TRUE(RunnerLog::files(config, home).isEmpty());
  write(
      config + "/systemd/user/gitlab-runner.service",
      "[Unit]\nStandardError=file:/nope\n[Service]\nExecStart=/usr/bin/gitlab-runner run\n"
      "StandardOutput=append:%h/logs/runner.log\nStandardError=journal\nStandardError=file:/var/tmp/r.err\n");
  // Only lines under [Service] count, so "/nope" is passed over. "append:" and "file:" both name a
  // file, "%h" becomes the home folder, and the later StandardError line takes the place of
  // "journal". The error log comes first although its line is the last. No log file was created at
  // the home path, so paths are listed without checking that they exist.
  EXPECT_EQ(RunnerLog::files(config, home), (QStringList{"/var/tmp/r.err", home + "/logs/runner.log"}));
  // "journal" and "inherit" name no file, so there is nothing to read.
  write(config + "/systemd/user/gitlab-runner.service",
        "[Service]\nStandardOutput=journal\nStandardError=inherit\n");
  EXPECT_TRUE(RunnerLog::files(config, home).isEmpty());
}

TEST(SelfHostedRunner, WorkerJobIsNamedFromItsSubtreeAndLog) {
  QTemporaryDir dir;
  // Worker 10 runs in the runner's folder; its child 11 builds in _work/app/app, child 12 elsewhere.
  const QHash<qint32, QString> cwds = {
      {10, "/opt/runner"}, {11, "/opt/runner/_work/app/app"}, {12, "/tmp"}, {13, "/opt/runner/_work//other"}};
  // A process missing from the table gives nullopt, as for one whose folder cannot be read.
  auto cwd = [&](qint32 pid) -> std::optional<QString> {
    if (!cwds.contains(pid)) return std::nullopt;
    return cwds.value(pid);
  };
  GHSelfHosted::Kids kids;
  PInfo p11, p12;
  p11.pid = 11;
  p12.pid = 12;
  kids[10] = {p11, p12};
  kids[12] = {};

  // Worker 10 itself is not below _work, so the search goes down to child 11, and the first folder
  // after _work, "app", becomes the title. The id is made from the worker's pid, under a prefix
  // other than the "gh:" of runs found through the API.
  Job j = GHSelfHosted::job(10, kids, fixturePath("ci/Worker_20261103-100000-utc.log"), cwd);
  EXPECT_EQ(j.id, "ghw:10");
  EXPECT_EQ(j.title, "app");
  EXPECT_EQ(j.detail, "test (linux, 20)");  // the last display name
  EXPECT_TRUE(j.working);
  EXPECT_EQ(j.symbol, "server.rack");
  EXPECT_EQ(j.tool, "GitHub Actions");

  // No folder under _work: the default title; no log or no marker: "job"; an open quote: the rest.
  EXPECT_EQ(GHSelfHosted::job(12, kids, std::nullopt, cwd).title, "GitHub runner");
  EXPECT_EQ(GHSelfHosted::job(12, kids, std::nullopt, cwd).detail, "job");
  // The empty part between the two slashes is skipped. Process 13 also has no entry in kids, which
  // has to mean "no children".
  EXPECT_EQ(GHSelfHosted::job(13, kids, std::nullopt, cwd).title, "other");
  write(dir.path() + "/open.log", "x \"jobDisplayName\": \"deploy (prod");
  EXPECT_EQ(GHSelfHosted::job(12, kids, dir.path() + "/open.log", cwd).detail, "deploy (prod");
  write(dir.path() + "/plain.log", "nothing here");
  EXPECT_EQ(GHSelfHosted::job(12, kids, dir.path() + "/plain.log", cwd).detail, "job");
  // A table where a process is its own child is walked once.
  kids[12] = {p12};
  // A walk that did not remember the pids it has seen would not return here.
  EXPECT_EQ(GHSelfHosted::job(12, kids, std::nullopt, cwd).title, "GitHub runner");
}

TEST(SelfHostedRunner, ResultWordOfTheLastResultLine) {
  const std::optional<QString> log = QString::fromUtf8(fixture("ci/Worker_20261103-100000-utc.log"));
  EXPECT_EQ(GHSelfHosted::result(log), "Succeeded");
  EXPECT_EQ(GHSelfHosted::result(QString("Job result after all job steps finish: Canceled\n")), "Canceled");
  // The marker with nothing after it gives an empty word, while a log without the marker gives
  // nullopt, so the two cases can be told apart.
  EXPECT_EQ(GHSelfHosted::result(QString("Job result after all job steps finish: ")), "");
  EXPECT_EQ(GHSelfHosted::result(QString("Job completed.")), std::nullopt);
  EXPECT_EQ(GHSelfHosted::result(std::nullopt), std::nullopt);
}

TEST(SelfHostedRunner, NewestWorkerLogBesideTheExecutable) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/runner";
  const QDateTime t = QDateTime(QDate(2026, 11, 3), QTime(10, 0), Qt::UTC);
  write(root + "/_diag/Runner_1.log", "r");
  // _diag is looked for beside bin, the executable's folder. It exists by now, but a log of the
  // runner itself does not count as a worker's.
  EXPECT_EQ(GHSelfHosted::newestLog(root + "/bin/Runner.Worker"), std::nullopt);
  for (const char* name : {"Worker_a.log", "Worker_b.log", "Worker_c.log"})
    write(root + "/_diag/" + name, "w");
  // Times are set by hand because files written one after another may get the same one. Worker_b
  // is made the newest by time but not by name, and Runner_1 is newer still, so neither sorting by
  // name nor ignoring the prefix would give the right file.
  touch(root + "/_diag/Worker_a.log", t);
  touch(root + "/_diag/Worker_b.log", t.addSecs(60));
  touch(root + "/_diag/Worker_c.log", t.addSecs(30));
  touch(root + "/_diag/Runner_1.log", t.addSecs(600));
  EXPECT_EQ(GHSelfHosted::newestLog(root + "/bin/Runner.Worker"), root + "/_diag/Worker_b.log");
  auto exe = [&](qint32 pid) -> std::optional<QString> {
    if (pid == 7) return root + "/bin/Runner.Worker";
    return std::nullopt;
  };
  // The pid is first turned into the executable's path and then handled like newestLog(). A pid
  // without a path, such as 8, gives nothing.
  EXPECT_EQ(GHSelfHosted::logURL(7, exe), root + "/_diag/Worker_b.log");
  EXPECT_EQ(GHSelfHosted::logURL(8, exe), std::nullopt);
  EXPECT_EQ(GHSelfHosted::newestLog(dir.path() + "/none/bin/Runner.Worker"), std::nullopt);
}

// A job id is a number: an empty one, or one that would walk the job's URL elsewhere, is no job.
TEST(GitLabRunnerLog, JobIdsOtherThanNumbersAreNoJobs) {
  // The ids cover an empty one, path parts in plain and in percent-encoded form, digits followed
  // by a letter, and a quoted one with a space.
  for (const char* id : {"\"\"", "../../admin", "%2e%2e", "12a", "\"1 2\""}) {
    SCOPED_TRACE(id);
    // Apart from the id both lines are complete, so only the id can be the reason for refusing
    // them. arg() fills both places in one call and does not look for markers in the text it
    // inserts, so "%2e%2e" goes in unchanged.
    const QString text = QStringLiteral(
                             "Checking for jobs... received job=%1 repo_url=https://h.test/g/p.git\n"
                             "WARNING: Job failed: exit 1 job=%1\n")
                             .arg(QString::fromLatin1(id));
    const RunnerLogParse r = RunnerLog::parse(text, kServer);
    EXPECT_TRUE(r.running.isEmpty());
    EXPECT_TRUE(r.failed.isEmpty());
  }
}
