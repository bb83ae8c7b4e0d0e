#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/ProcessTable.h"
#include "support/TempHome.h"
#include "watchers/SystemLoad.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <thread>

namespace {
const QString kBasic = fixturePath("proc/basic");

QDateTime bootPlus(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(qint64(1767225600) * 1000 + qint64(seconds * 1000), Qt::UTC);
}
}  // namespace

TEST(ProcessTable, ListsFixtureTableInPidOrder) {
  std::vector<PInfo> all = Proc::all(kBasic);
  // Left out: pid 0, a non-numeric folder, a short stat record, a stat naming another pid.
  struct Row {
    int32_t pid, ppid;
    const char* name;
    bool cut;
  };
  const Row expected[] = {
      {1, 0, "systemd", false},
      {42, 1, "my-build-watcher-daemon", false},  // cut name completed from the executable
      {43, 1, "supervisor-daem", true},           // no readable executable: still cut
      {44, 42, "weird) (name", false},            // parentheses inside the name
      {46, 2, "kworker/0:1-eve", true},
  };
  ASSERT_EQ(all.size(), std::size(expected));
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].pid, expected[i].pid);
    EXPECT_EQ(all[i].ppid, expected[i].ppid) << all[i].pid;
    EXPECT_EQ(all[i].name.toStdString(), expected[i].name);
    EXPECT_EQ(all[i].nameCut, expected[i].cut) << all[i].pid;
  }
  const double hz = double(sysconf(_SC_CLK_TCK));
  EXPECT_EQ(all[1].start, bootPlus(1000 / hz));
  EXPECT_EQ(all[3].start, bootPlus(3000 / hz));

  // Off the main thread the arguments may be read too: argv[0] completes the name.
  std::vector<PInfo> full = Proc::all(kBasic, true);
  ASSERT_EQ(full.size(), all.size());
  EXPECT_EQ(full[2].name, "supervisor-daemon-x");
  EXPECT_FALSE(full[2].nameCut);
  EXPECT_EQ(full[4].name, "kworker/0:1-eve");  // no arguments at all: stays as the kernel has it
}

TEST(ProcessTable, MissingRootOrBootTimeGivesEmptyOrDistantPast) {
  EXPECT_TRUE(Proc::all("/nonexistent/proc").empty());
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("7");
  QFile f(dir.path() + "/7/stat");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("7 (x) S 1 7 7 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 50 0 0\n");
  f.close();
  auto all = Proc::all(dir.path());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].start, PInfo::distantPast());
}

TEST(ProcessTable, StatParsing) {
  struct Case {
    const char* text;
    bool ok;
    int32_t ppid;
    const char* comm;
  };
  const Case cases[] = {
      {"5 (a b) R 3 0 0 0 0 0 0 0 0 0 7 8 0 0 0 0 0 0 99", true, 3, "a b"},
      {"5 ((x)) S -1 0 0 0 0 0 0 0 0 0 7 8 0 0 0 0 0 0 99 1 2", true, -1, "(x)"},
      {"5 (a) S 3 0 0 0", false, 0, ""},                               // cut short before the times
      {"5 a S 3", false, 0, ""},                                       // no parentheses
      {"(a) S 3 0 0 0 0 0 0 0 0 0 7 8 0 0 0 0 0 0 99", false, 0, ""},  // no pid
      {"", false, 0, ""},
  };
  for (const Case& c : cases) {
    auto st = Proc::parseStat(c.text);
    ASSERT_EQ(st.has_value(), c.ok) << c.text;
    if (!st) continue;
    EXPECT_EQ(st->ppid, c.ppid);
    EXPECT_EQ(st->comm, QByteArray(c.comm));
    EXPECT_EQ(st->utime, 7u);
    EXPECT_EQ(st->stime, 8u);
    EXPECT_EQ(st->startTicks, 99u);
  }
  const double hz = double(sysconf(_SC_CLK_TCK));
  EXPECT_DOUBLE_EQ(*Proc::cpuTime(42, kBasic), 500 / hz * 1e9);
  EXPECT_FALSE(Proc::cpuTime(45, kBasic));
  EXPECT_FALSE(Proc::cpuTime(999, kBasic));
}

TEST(ProcessTable, WorkingFolders) {
  EXPECT_EQ(Proc::cwd(42, kBasic), "/home/u/builds/t0/0/acme/mobile-app.tmp/android");
  EXPECT_EQ(Proc::folder(42, kBasic), "android");
  EXPECT_EQ(Proc::cwd(44, kBasic), "/");
  EXPECT_EQ(Proc::folder(44, kBasic), std::nullopt);  // the root folder has no name
  EXPECT_EQ(Proc::cwd(43, kBasic), std::nullopt);
  EXPECT_EQ(Proc::folder(43, kBasic), std::nullopt);
  EXPECT_EQ(Proc::exe(42, kBasic), "/opt/tools/my-build-watcher-daemon");
}

TEST(ProcessTable, ArgumentsAndCiEnvironment) {
  Proc::Args a = Proc::procArgs(42, kBasic);
  EXPECT_EQ(a.argc, 3);  // the empty argument is dropped and not counted
  EXPECT_EQ(a.strings, QStringList({"/opt/tools/my-build-watcher-daemon", "--watch", "src"}));
  for (int32_t pid : {46, 999}) {
    Proc::Args none = Proc::procArgs(pid, kBasic);
    EXPECT_EQ(none.argc, 0);
    EXPECT_TRUE(none.strings.isEmpty());
  }

  // Only the three CI names survive (never the job token); the later duplicate wins; a piece
  // without "=" is ignored.
  QHash<QString, QString> env = Proc::ciEnv(42, kBasic);
  EXPECT_EQ(env,
            (QHash<QString, QString>{
                {"CI_PROJECT_PATH", "acme/mobile-app"}, {"CI_JOB_NAME", "unit"}, {"CI_JOB_STAGE", "test"}}));
  EXPECT_TRUE(Proc::ciEnv(43, kBasic).isEmpty());  // unreadable environment: simply absent
  static const char area[] = "CI_JOB_NAME=a=b\0CI_JOB_NAME\0";
  EXPECT_EQ(Proc::parseCiEnv(QByteArray(area, sizeof area - 1)).value("CI_JOB_NAME"), "a=b");
}

TEST(ProcessTable, BuildsProject) {
  struct Case {
    const char* path;
    std::optional<QString> project;
  };
  const Case cases[] = {
      {"/Users/x/builds/t0/0/acme/mobile-app/android", "acme/mobile-app"},
      {"/Users/x/builds/t/0/grp/app.tmp", "grp/app"},
      {"/Users/x/code", std::nullopt},
      {"/Users/x/builds/t/0/grp", std::nullopt},       // three after "builds"
      {"/builds/a/b/c/d/builds/t/0/g/p", "g/p"},       // the last "builds" counts
      {"/builds/a/b/c/d/x/builds/t/0", std::nullopt},  // ... even when too short
      {"//builds//t//0//g//p//", "g/p"},               // empty parts dropped
  };
  for (const Case& c : cases) EXPECT_EQ(Proc::buildsProject(c.path), c.project) << c.path;
}

TEST(ProcessTable, LiveTableHasThisProcessAndCompletesLongNames) {
  auto findPid = [](const std::vector<PInfo>& all, int32_t pid) -> const PInfo* {
    for (const PInfo& p : all)
      if (p.pid == pid) return &p;
    return nullptr;
  };
  // A copy of sleep under a name longer than the kernel keeps.
  QTemporaryDir dir;
  const QString longName = "sleeper-with-a-long-name";
  ASSERT_TRUE(QFile::copy("/bin/sleep", dir.path() + "/" + longName));
  QProcess child;
  child.start(dir.path() + "/" + longName, {"30"});
  ASSERT_TRUE(child.waitForStarted());

  std::vector<PInfo> all = Proc::all("/proc");
  const PInfo* self = findPid(all, int32_t(getpid()));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->ppid, int32_t(getppid()));
  EXPECT_LE(self->start, QDateTime::currentDateTimeUtc().addSecs(1));
  EXPECT_GT(self->start, QDateTime::currentDateTimeUtc().addSecs(-3600));
  const PInfo* kid = findPid(all, int32_t(child.processId()));
  ASSERT_NE(kid, nullptr);
  EXPECT_EQ(kid->name, longName);
  EXPECT_EQ(kid->ppid, int32_t(getpid()));
  EXPECT_EQ(Proc::procArgs(kid->pid, "/proc").strings.value(1), "30");
  EXPECT_GT(*Proc::cpuTime(self->pid, "/proc"), 0);
  child.kill();
  child.waitForFinished();
}

// The live events: a child made after the first read shows without a listing when the namespace is
// quiet enough to probe, and leaves once it ended, either way.
TEST(ProcessTable, LiveScannerFollowsAChildComingAndGoing) {
  auto events = ProcEvents::live("/proc");
  if (!events) GTEST_SKIP() << "no process descriptors or last-pid file here";
  ProcScanner scanner("/proc", std::move(events));
  auto has = [](const std::vector<PInfo>& t, pid_t pid) {
    return std::any_of(t.begin(), t.end(), [pid](const PInfo& p) { return p.pid == pid; });
  };
  EXPECT_TRUE(has(scanner.read(), ::getpid()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::vector<PInfo> with = scanner.read();
  EXPECT_TRUE(has(with, child));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(has(scanner.read(), child));
  // A thread of this process is never a row of its own.
  std::atomic<pid_t> tid{0};
  std::atomic<bool> stop{false};
  std::thread t([&] {
    tid = ::gettid();
    while (!stop) std::this_thread::yield();
  });
  while (tid == 0) std::this_thread::yield();
  EXPECT_FALSE(has(scanner.read(), tid));
  stop = true;
  t.join();
}

TEST(SystemLoad, CpuFraction) {
  using V = std::vector<uint32_t>;
  struct Case {
    V from, to;
    double busy;
  };
  const Case cases[] = {
      {{100, 50, 850, 0}, {130, 70, 900, 0}, 0.5},
      {{4294967286u, 0, 0, 0}, {10, 0, 20, 0}, 0.5},  // the first counter wrapped
      {{1, 2, 3, 4}, {1, 2, 3, 4}, 0.0},              // identical samples
      {{0, 0, 0, 0}, {0, 0, 100, 0}, 0.0},
      {{0, 0}, {5, 5}, 0.0},  // no idle counter: nothing to tell
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SystemLoad::cpuFraction(c.from, c.to), c.busy);

  EXPECT_EQ(SystemLoad::cpuTicks(kBasic), (V{100, 50, 850, 0}));
  // iowait counts as idle; irq, softirq and steal as system.
  EXPECT_EQ(SystemLoad::parseCpuLine("cpu  1 2 3 4 5 6 7 8 0 0\n"), (V{1, 3 + 6 + 7 + 8, 4 + 5, 2}));
  EXPECT_EQ(SystemLoad::parseCpuLine("intr 1 2 3 4 5"), std::nullopt);
  EXPECT_EQ(SystemLoad::parseCpuLine("cpu \t9  8\t7 6\ncpu0 1 1 1 1 1 1 1 1\n"),
            (V{9, 7, 6, 8}));  // older kernels
  EXPECT_EQ(SystemLoad::parseCpuLine("cpu 1 2 3\ncpu0 4 5 6 7\n"),
            std::nullopt);  // the next line is not this one's
  EXPECT_EQ(SystemLoad::cpuTicks("/nonexistent"), std::nullopt);
  auto live = SystemLoad::cpuTicks("/proc");
  ASSERT_TRUE(live);
  EXPECT_EQ(live->size(), 4u);
}

TEST(SystemLoad, MemoryStaysWithinZeroAndOne) {
  EXPECT_DOUBLE_EQ(*SystemLoad::memoryFraction(kBasic), 0.75);
  struct Case {
    const char* text;
    std::optional<double> fraction;
  };
  const Case cases[] = {
      {"MemTotal: 100 kB\nMemAvailable: 150 kB\n", 0.0},  // more available than total
      {"MemTotal: 100 kB\nMemFree: 10 kB\nBuffers: 10 kB\nCached: 20 kB\n", 0.6},  // older kernels
      {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", std::nullopt},
      {"MemFree: 10 kB\n", std::nullopt},
      {"MemTotal: 100 kB\n", std::nullopt},
  };
  for (const Case& c : cases) {
    auto f = SystemLoad::parseMemInfo(c.text);
    ASSERT_EQ(f.has_value(), c.fraction.has_value()) << c.text;
    if (f) {
      EXPECT_DOUBLE_EQ(*f, *c.fraction) << c.text;
    }
  }
  auto live = SystemLoad::memoryFraction("/proc");
  ASSERT_TRUE(live);
  EXPECT_GT(*live, 0.0);
  EXPECT_LE(*live, 1.0);
}

TEST(Ago, UnitsAndTruncation) {
  L10n::testing = true;
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 giây"},   {59.9, "59 giây"}, {60, "1 phút"},      {3599, "59 phút"},  {3600, "1 giờ"},
      {7200, "2 giờ"}, {-5.5, "-5 giây"}, {qQNaN(), "0 giây"}, {qInf(), "0 giây"},
  };
  for (const Case& c : cases) EXPECT_EQ(ago(c.seconds).toStdString(), c.text) << c.seconds;
  L10n::testing = false;
}
