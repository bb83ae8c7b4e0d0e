#include "l10n/L10n.h"
#include "store/ProcessPass.h"
#include "support/FakeProcFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {
constexpr quint64 kSecond = 1'000'000'000;

PInfo proc(qint32 pid, qint32 ppid, const QString& name, qint64 startSecs = 100) {
  PInfo p;
  p.pid = pid;
  p.ppid = ppid;
  p.name = name;
  p.start = QDateTime::fromSecsSinceEpoch(startSecs, Qt::UTC);
  return p;
}

// A process table whose CPU times, arguments, environments and folders the test sets by hand.
struct Harness {
  ProcessPass pass{QStringLiteral("/nonexistent")};
  std::vector<PInfo> table;
  QHash<qint32, double> cpuNs;  // cumulative CPU time per pid
  QHash<qint32, QStringList> args;
  QHash<qint32, QHash<QString, QString>> envs;
  QHash<qint32, QString> cwds;
  QHash<qint32, int> argReads, envReads;
  quint64 uptime = 10 * kSecond;
  QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

  Harness() {
    L10n::testing = true;
    pass.setSynchronousReads(true);
    pass.setReaders({
        [this](qint32 pid) -> std::optional<double> {
          if (!cpuNs.contains(pid)) return std::nullopt;
          return cpuNs.value(pid);
        },
        [this](qint32 pid) {
          ++argReads[pid];
          return Proc::Args{int(args.value(pid).size()), args.value(pid)};
        },
        [this](qint32 pid) {
          ++envReads[pid];
          return envs.value(pid);
        },
        [this](qint32 pid) -> std::optional<QString> {
          if (!cwds.contains(pid)) return std::nullopt;
          return cwds.value(pid);
        },
    });
  }
  ~Harness() { L10n::testing = false; }

  // Moves time on, then opens a pass over the table.
  void begin(double seconds = 1.0) {
    uptime += quint64(seconds * double(kSecond));
    now = now.addMSecs(qint64(seconds * 1000));
    pass.begin(table, uptime, now);
  }
  // Adds CPU use, in percent of one core over the next `seconds`.
  void burn(qint32 pid, double percent, double seconds = 1.0) {
    cpuNs[pid] += percent / 100.0 * seconds * kSecond;
  }
};
}  // namespace

TEST(ProcessPass, SamplesAtMostEveryHalfSecondAndHoldsPercentagesBetween) {
  Harness h;
  h.table = {proc(10, 1, "make")};
  h.cpuNs[10] = 5 * kSecond;
  h.begin();
  EXPECT_TRUE(h.pass.sampled());   // the first pass samples
  EXPECT_EQ(h.pass.cpu(10), 0.0);  // ... but has no base yet
  h.pass.end();

  h.burn(10, 50);
  h.begin(1.0);
  EXPECT_DOUBLE_EQ(h.pass.cpu(10), 50.0);
  EXPECT_DOUBLE_EQ(h.pass.cpu(10), 50.0);  // asked twice in a pass: same answer
  h.pass.end();

  // 0.3 s later: no new sample, the held percentage, and the base does not move.
  h.burn(10, 200, 0.3);
  h.begin(0.3);
  EXPECT_FALSE(h.pass.sampled());
  EXPECT_DOUBLE_EQ(h.pass.cpu(10), 50.0);
  h.pass.end();

  // 0.5 s after the sample: measured from the last sample's base over 0.5 s.
  h.burn(10, 0, 0.2);
  h.begin(0.2);
  EXPECT_TRUE(h.pass.sampled());
  EXPECT_NEAR(h.pass.cpu(10), 0.6 * kSecond / (0.5 * kSecond) * 100, 1e-6);
  h.pass.end();

  // A process not visited in a sampling pass starts again from 0 %.
  h.begin(1.0);
  h.pass.end();
  h.burn(10, 30);
  h.begin(1.0);
  EXPECT_EQ(h.pass.cpu(10), 0.0);
  EXPECT_EQ(h.pass.cpu(99), 0.0);  // unreadable: 0, no base
  h.pass.end();
}

TEST(ProcessPass, TreeSumsDescendantsAndSurvivesCycles) {
  Harness h;
  // 1 ─ 2 ─ 3 (busy) ; 2 ─ 4 (as busy) ; 5 is its own parent ; 6 and 7 parent each other.
  h.table = {proc(1, 0, "root"), proc(2, 1, "sh"),   proc(3, 2, "cc1"), proc(4, 2, "ld"),
             proc(5, 5, "self"), proc(6, 7, "ping"), proc(7, 6, "pong")};
  for (qint32 pid : {1, 2, 3, 4, 5, 6, 7}) h.cpuNs[pid] = 0;
  h.begin();
  for (qint32 pid : {1, 5, 6}) h.pass.tree(pid);  // lays the sampling base
  h.pass.end();
  h.burn(1, 2);
  h.burn(2, 1);
  h.burn(3, 40);
  h.burn(4, 40);
  h.burn(5, 7);
  h.burn(6, 3);
  h.burn(7, 4);
  h.begin();
  ProcessPass::Tree t = h.pass.tree(1);
  EXPECT_NEAR(t.total, 83, 1e-9);
  EXPECT_EQ(t.top, "cc1");  // equal percentages: the first one met keeps the place
  EXPECT_NEAR(t.topCPU, 40, 1e-9);
  EXPECT_NEAR(h.pass.tree(5).total, 7, 1e-9);
  ProcessPass::Tree cycle = h.pass.tree(6);
  EXPECT_NEAR(cycle.total, 7, 1e-9);
  EXPECT_EQ(cycle.top, "pong");
  h.pass.end();
}

TEST(ProcessPass, RowWorksAboveThresholdWithSixSecondGrace) {
  Harness h;
  h.table = {proc(20, 1, "node"), proc(21, 20, "esbuild")};
  h.cpuNs[20] = h.cpuNs[21] = 0;
  h.begin();
  Job first = h.pass.job(20, "web", -1, "idle", std::nullopt);
  EXPECT_TRUE(first.working);  // first pass: everything reads 0 %, only a negative threshold works
  EXPECT_EQ(first.detail, "Đang làm việc · 0% CPU");
  h.pass.end();
  h.begin();  // a pass without the row: its grace is gone
  h.pass.end();

  struct Step {
    double parent, child, threshold;
    bool working;
    const char* detail;
  };
  const Step steps[] = {
      {0.4, 0, 0.5, false, "idle"},
      {0.6, 0, 0.5, true, "Đang làm việc · 1% CPU"},
      {11.5, 1.0, 5, true, "Đang làm việc · 13% CPU"},  // a child at exactly 1 % is not named
      {0.0, 1.5, 1, true, "▶ esbuild · 2% CPU"},
      {0.0, 0.0, 1, true, "Đang làm việc · 0% CPU"},  // within the grace
  };
  for (const Step& s : steps) {
    h.burn(20, s.parent);
    h.burn(21, s.child);
    h.begin();
    Job j = h.pass.job(20, "web", s.threshold, "idle", std::nullopt);
    EXPECT_EQ(j.working, s.working) << s.detail;
    EXPECT_EQ(j.detail.toStdString(), s.detail);
    EXPECT_EQ(j.id, "20");
    EXPECT_EQ(j.title, "web");
    h.pass.end();
  }
  // Busy text wins over the busiest child; the moment of the last busy pass is carried, not renewed.
  h.burn(20, 12.5);
  h.begin();
  EXPECT_EQ(h.pass.job(20, "web", 5, "idle", QString("Đang chạy")).detail, "Đang chạy · 13% CPU");
  h.pass.end();
  for (int second = 1; second <= 6; ++second) {
    h.begin();
    Job j = h.pass.job(20, "web", 5, "idle", std::nullopt);
    EXPECT_EQ(j.working, second < 6) << second;
    h.pass.end();
  }
  // A pass that does not build the row forgets its grace.
  h.burn(20, 50);
  h.begin();
  EXPECT_TRUE(h.pass.job(20, "web", 5, "idle", std::nullopt).working);
  h.pass.end();
  h.begin();
  h.pass.end();
  h.begin();
  EXPECT_FALSE(h.pass.job(20, "web", 5, "idle", std::nullopt).working);
  h.pass.end();
}

TEST(ProcessPass, ArgumentCacheFollowsTheProcessNotThePid) {
  Harness h;
  h.args[30] = {"python3", "train.py"};
  struct Step {
    const char* name;
    qint64 start;
    int reads;
    QStringList argv;
  };
  // The same process keeps its vector; a reused pid (new name, or new start time) is read anew.
  const Step steps[] = {
      {"python3", 100, 1, {"python3", "train.py"}},
      {"python3", 100, 1, {"python3", "train.py"}},
      {"node", 100, 2, {"node", "x.js"}},
      {"node", 500, 3, {"node", "y.js"}},
  };
  for (const Step& s : steps) {
    h.table = {proc(30, 1, s.name, s.start)};
    h.args[30] = s.argv;
    h.begin();
    EXPECT_EQ(h.pass.argv(30), s.argv) << s.name;
    EXPECT_EQ(h.argReads[30], s.reads) << s.name << s.start;
    h.pass.end();
  }
  // A pid gone for one pass is forgotten; one not in the table is never read.
  h.table = {};
  h.begin();
  EXPECT_TRUE(h.pass.argv(30).isEmpty());
  h.pass.end();
  h.table = {proc(30, 1, "node", 500)};
  h.begin();
  h.pass.argv(30);
  EXPECT_EQ(h.argReads[30], 4);
  h.pass.end();
}

TEST(ProcessPass, BackgroundReadsAnswerEmptyUntilFinished) {
  Harness h;
  h.pass.setSynchronousReads(false);
  h.table = {proc(40, 1, "supervisor-daem"), proc(41, 40, "job")};
  h.table[0].nameCut = true;
  h.args[40] = {"/usr/local/bin/supervisor-daemon-x", "-n"};
  h.envs[41] = {{"CI_PROJECT_PATH", "g/p"}};
  h.begin();
  EXPECT_TRUE(h.pass.argv(40).isEmpty());
  EXPECT_TRUE(h.pass.ciEnv(40).isEmpty());
  EXPECT_EQ(h.pass.nameOf(40), "supervisor-daem");
  EXPECT_EQ(h.argReads.value(40), 0);  // nothing read on this thread
  bool finished = false;
  QObject::connect(&h.pass, &ProcessPass::readsFinished, [&finished] { finished = true; });
  h.pass.end();
  QDeadlineTimer deadline(10000);
  while (!finished && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(finished);
  EXPECT_FALSE(h.pass.readsPending());

  h.begin();
  EXPECT_EQ(h.pass.argv(40), QStringList({"/usr/local/bin/supervisor-daemon-x", "-n"}));
  EXPECT_EQ(h.pass.ciEnv(40).value("CI_PROJECT_PATH"), "g/p");
  EXPECT_EQ(h.pass.nameOf(40), "supervisor-daemon-x");  // the cut name completed from argv[0]
  EXPECT_EQ(h.pass.byName().value("supervisor-daemon-x").size(), 1u);
  h.pass.end();
  EXPECT_FALSE(h.pass.readsPending());
  EXPECT_EQ(h.argReads.value(40), 1);
  EXPECT_EQ(h.envReads.value(41), 1);
}

TEST(ProcessPass, CiEnvironmentAndBuildsProjectWalkBreadthFirst) {
  Harness h;
  // runner ─ 50 (no project) ─ 51 (project) ; 50 ─ 52 (other project, deeper in the queue)
  h.table = {proc(50, 1, "bash"), proc(51, 50, "sh"), proc(53, 51, "make"), proc(52, 53, "cc"),
             proc(60, 60, "loop")};
  h.envs[50] = {{"CI_JOB_NAME", "unit"}};
  h.envs[51] = {{"CI_PROJECT_PATH", "acme/app"}, {"CI_JOB_NAME", "unit"}, {"CI_JOB_STAGE", "test"}};
  h.envs[52] = {{"CI_PROJECT_PATH", "acme/other"}};
  h.cwds[53] = "/home/r/builds/t/0/acme/app.tmp/src";
  h.cwds[52] = "/home/r/builds/t/0/acme/other";
  h.begin();
  auto env = h.pass.ciEnv(50);
  EXPECT_EQ(env.value("CI_PROJECT_PATH"), "acme/app");
  EXPECT_EQ(ProcessPass::ciLabel(env.value("CI_JOB_NAME"), env), "test › unit · ");
  EXPECT_EQ(ProcessPass::ciLabel("unit", {}), "unit · ");
  EXPECT_TRUE(h.pass.ciEnv(60).isEmpty());  // self-parented: walked once
  EXPECT_EQ(h.pass.buildsProject(50), "acme/app");
  EXPECT_EQ(h.pass.buildsProject(52), "acme/other");
  EXPECT_EQ(h.pass.buildsProject(60), std::nullopt);
  h.pass.end();
  h.begin();
  h.pass.ciEnv(50);
  h.pass.end();
  EXPECT_EQ(h.envReads.value(50), 1);  // cached per process, the empty answer too
  EXPECT_EQ(h.envReads.value(51), 1);
}

TEST(ProcessPass, ProcessItemRows) {
  Harness h;
  h.table = {proc(70, 1, "ollama"), proc(71, 70, "ollama"), proc(72, 70, "runner"), proc(73, 70, "runner"),
             proc(80, 1, "other")};
  for (qint32 pid : {70, 71, 72, 73, 80}) h.cpuNs[pid] = 0;
  h.cwds[70] = "/srv/models";
  h.cwds[72] = "/";
  h.cwds[73] = "/work/site";
  WatchItem item;
  item.name = "Ollama";
  item.process = "ollama";
  h.begin();
  // The nested "ollama" is not a root; the folder names the row.
  QList<Job> rows = h.pass.processItemRows(item);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id, "70");
  EXPECT_EQ(rows[0].title, "models");
  EXPECT_EQ(rows[0].detail, "Đang chờ");
  rows = h.pass.processItemRows(item, QString("llama3"), QString("Đã nạp llama3"), QString("Đang chạy"));
  EXPECT_EQ(rows[0].title, "llama3");
  EXPECT_EQ(rows[0].detail, "Đã nạp llama3");

  h.cwds.remove(70);
  EXPECT_EQ(h.pass.processItemRows(item)[0].title, "Ollama");

  item.childTasks = true;
  rows = h.pass.processItemRows(item);
  QStringList titles;
  for (const Job& j : rows) titles << j.title;
  EXPECT_EQ(titles, QStringList({"ollama", "runner", "site"}));  // "/" has no name: the process name

  item.process = "absent";
  EXPECT_TRUE(h.pass.processItemRows(item).isEmpty());
  h.pass.end();
}

TEST(ProcessPass, GroupingsRunnersAndFans) {
  Harness h;
  h.table = {proc(90, 1, "gitlab-runner"), proc(95, 90, "bash"), proc(91, 90, "gitlab-runner"),
             proc(92, 90, "bash"),         proc(93, 91, "bash"), proc(90, 1, "dup")};
  h.begin();
  EXPECT_EQ(h.pass.nameOf(90), "gitlab-runner");  // a pid listed twice keeps its first name
  auto runners = h.pass.gitlabRunners();
  ASSERT_EQ(runners.size(), 1);  // the runner started by a runner is not one of its own
  QList<qint32> kids;
  for (const PInfo& p : runners[0].children) kids << p.pid;
  EXPECT_EQ(kids, QList<qint32>({91, 92, 95}));
  EXPECT_EQ(h.pass.pidsNamed("bash"), QSet<qint32>({92, 93, 95}));
  h.pass.end();

  EXPECT_EQ(ProcessPass::unavailableFans({{0, 2}, {1, 3}, {2, 7}}), QSet<int>({1, 2}));
}

TEST(ProcessPass, ReadsAFixtureTree) {
  ProcessPass pass(fixturePath("proc/basic"));
  pass.setSynchronousReads(true);
  pass.begin(QDateTime::currentDateTimeUtc());
  EXPECT_EQ(pass.procs().size(), 5u);
  EXPECT_EQ(pass.nameOf(43), "supervisor-daemon-x");
  EXPECT_EQ(pass.argv(42), QStringList({"/opt/tools/my-build-watcher-daemon", "--watch", "src"}));
  EXPECT_EQ(pass.ciEnv(1).value("CI_PROJECT_PATH"), "acme/mobile-app");
  EXPECT_EQ(pass.buildsProject(1), "acme/mobile-app");
  pass.end();
}

TEST(ProcessPass, ArgumentsReadAtOnceOutliveTheProcess) {
  // A quick `git push`: seen in one table, gone before a background read would come back.
  FakeProcFolder proc;
  proc.start(1000);
  ASSERT_TRUE(proc.add(700, 1, "git", {"git", "push", "origin", "main"}, "/w/api"));
  ProcessPass pass(proc.path());
  pass.begin(QDateTime::currentDateTimeUtc());
  EXPECT_EQ(pass.knownArgv(700), std::nullopt);  // queued for the thread pool
  EXPECT_EQ(pass.argvNow(700), QStringList({"git", "push", "origin", "main"}));
  proc.remove(700);
  EXPECT_EQ(pass.knownArgv(700), QStringList({"git", "push", "origin", "main"}));
  pass.end();
}
