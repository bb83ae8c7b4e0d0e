#include "l10n/L10n.h"
#include "watchers/DevScanner.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace {
const QDateTime kT0 = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

PInfo proc(qint32 pid, qint32 ppid, const char* name, const QDateTime& start = kT0) {
  PInfo p;
  p.pid = pid;
  p.ppid = ppid;
  p.name = QString::fromUtf8(name);
  p.start = start;
  return p;
}

// A process table the test edits between scans. Arguments not set are still being read.
struct Rig {
  std::vector<PInfo> table;
  QHash<qint32, QStringList> args;
  QHash<qint32, QString> cwds;
  QHash<qint32, double> cpu;
  QList<RunningApp> apps;
  QHash<qint32, int> argReads;
  QStringList pushes;
  QDateTime now = kT0;
  DevScanner scanner{sources(), nullptr};

  Rig() {
    L10n::testing = true;
    scanner.onPush = [this](const QString& dir) { pushes << dir; };
  }
  ~Rig() { L10n::testing = false; }

  DevScanner::Sources sources() {
    DevScanner::Sources s;
    s.args = [this](const PInfo& p) -> std::optional<QStringList> {
      ++argReads[p.pid];
      if (!args.contains(p.pid)) return std::nullopt;
      return args.value(p.pid);
    };
    s.cwd = [this](qint32 pid) -> std::optional<QString> {
      if (!cwds.contains(pid)) return std::nullopt;
      return cwds.value(pid);
    };
    s.apps = [this] { return apps; };
    return s;
  }

  void add(const PInfo& p, const char* argv = nullptr) {
    table.push_back(p);
    if (argv) args.insert(p.pid, QString::fromUtf8(argv).split(u' ', Qt::SkipEmptyParts));
  }
  void drop(qint32 pid) {
    std::erase_if(table, [pid](const PInfo& p) { return p.pid == pid; });
  }

  // With `grouped`, the scan gets the table in pid order with its name groups, as the application
  // hands it, and a new generation whenever the table changed.
  bool grouped = false;
  std::vector<PInfo> sorted;
  quint64 generation = 0;

  QList<Job> scanAt(double secondsSinceT0) {
    now = kT0.addMSecs(qint64(secondsSinceT0 * 1000));
    DevScanner::Kids kids;
    for (const PInfo& p : table) kids[p.ppid].push_back(p);
    if (!grouped) {
      return scanner.scan(
          table, kids, [this](qint32 pid) { return cpu.value(pid); }, now);
    }
    std::vector<PInfo> next = table;
    std::sort(next.begin(), next.end(), [](const PInfo& a, const PInfo& b) { return a.pid < b.pid; });
    if (next != sorted || generation == 0) ++generation;
    sorted = std::move(next);
    DevScanner::ByName byName;
    for (const PInfo& p : sorted) byName[p.name].push_back(p);
    return scanner.scan(
        sorted, kids, [this](qint32 pid) { return cpu.value(pid); }, now, generation, &byName);
  }
};

QStringList ids(const QList<Job>& jobs) {
  QStringList out;
  for (const Job& j : jobs) out << j.id;
  return out;
}
}  // namespace

TEST(DevScanner, ToolRunStartsAfterThreeSecondsEndsWithTheProcessAndTeachesTheNextRun) {
  Rig r;
  r.add(proc(50, 1, "bash"), "bash");
  r.add(proc(100, 50, "cargo"), "cargo build --release");
  r.cwds.insert(100, "/w/shop");

  EXPECT_TRUE(r.scanAt(2).isEmpty());
  const QList<Job> jobs = r.scanAt(3);
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0].id, "dev:100");
  EXPECT_EQ(jobs[0].title, "Cargo · shop");
  EXPECT_EQ(jobs[0].detail, "build · 0:03");  // counted from the process start
  EXPECT_TRUE(jobs[0].working);
  EXPECT_TRUE(jobs[0].estimated);
  EXPECT_EQ(jobs[0].progress, std::nullopt);
  EXPECT_EQ(jobs[0].symbol, "hammer.fill");
  EXPECT_EQ(jobs[0].tool, "Cargo");

  r.drop(100);
  EXPECT_TRUE(r.scanAt(20).isEmpty());
  EXPECT_EQ(r.scanner.history().runs().value("Cargo|build|shop"), QList<double>{20});

  // The next build of the same project is measured against the first.
  r.add(proc(101, 50, "cargo", kT0.addSecs(100)), "cargo build");
  r.cwds.insert(101, "/w/shop");
  const QList<Job> next = r.scanAt(105);
  ASSERT_EQ(next.size(), 1);
  EXPECT_EQ(next[0].detail, "build · 0:05 · ≈ 15s nữa");
  EXPECT_DOUBLE_EQ(next[0].progress.value_or(-1), 0.25);
}

TEST(DevScanner, ArgumentsStillBeingReadAreAskedAgainButAKnownMissIsRemembered) {
  Rig r;
  r.add(proc(10, 1, "bash"), "bash");
  r.add(proc(20, 10, "node"));  // arguments not read yet
  r.add(proc(30, 10, "make"), "make -n");
  r.cwds.insert(20, "/w/site");

  EXPECT_TRUE(r.scanAt(5).isEmpty());
  EXPECT_TRUE(r.scanAt(6).isEmpty());
  r.args.insert(20, {"node", "/w/site/node_modules/vite/bin/vite.js", "build"});
  const QList<Job> jobs = r.scanAt(7);
  ASSERT_EQ(ids(jobs), QStringList{"dev:20"});
  EXPECT_EQ(jobs[0].title, "vite · site");
  EXPECT_EQ(jobs[0].detail, "build · 0:07");

  r.scanAt(8);
  EXPECT_EQ(r.argReads.value(20), 3);  // twice pending, once read: then cached
  EXPECT_EQ(r.argReads.value(30), 1);  // a dry run is a known miss, read once
  EXPECT_EQ(r.argReads.value(10), 0);  // not a tool name: never read

  // A new process under the same pid and name (started later) is classified afresh.
  r.drop(30);
  r.add(proc(30, 10, "make", kT0.addSecs(4)), "make all");
  EXPECT_EQ(ids(r.scanAt(9)), (QStringList{"dev:20", "dev:30"}));
}

TEST(DevScanner, OnlyTheOutermostToolOutsideCiRunnersIsTracked) {
  Rig r;
  r.add(proc(10, 1, "zsh"), "zsh");
  r.add(proc(11, 10, "node"), "node /n/lib/node_modules/npm/bin/npm-cli.js run build");
  r.add(proc(12, 11, "sh"), "sh -c vite build");
  r.add(proc(13, 12, "node"), "node /w/node_modules/vite/bin/vite.js build");
  r.add(proc(20, 1, "gitlab-runner"), "gitlab-runner run");
  r.add(proc(21, 20, "bash"), "bash");
  r.add(proc(22, 21, "cargo"), "cargo test");
  r.add(proc(30, 1, "Runner.Worker"), "Runner.Worker spawnclient");
  r.add(proc(31, 30, "go"), "go build ./...");
  // A tool whose parent is still being read waits: it may turn out to be the parent's child step.
  r.add(proc(40, 1, "node"));
  r.add(proc(41, 40, "make"), "make");
  EXPECT_EQ(ids(r.scanAt(10)), QStringList{"dev:11"});

  r.args.insert(40, {"node", "server.js"});
  EXPECT_EQ(ids(r.scanAt(11)), (QStringList{"dev:11", "dev:41"}));
}

TEST(DevScanner, BusyOnlyRunsLiveWhileBusyPlusAGraceAndHideBehindAGradleCommand) {
  Rig r;
  r.add(proc(70, 1, "java"), "java org.gradle.launcher.daemon.bootstrap.GradleDaemon 8.7");
  r.add(proc(71, 70, "aapt2"), "aapt2");
  r.cpu.insert(70, 30);
  EXPECT_TRUE(r.scanAt(100).isEmpty());  // 30 % is not busy

  r.cpu.insert(71, 11);  // the tree: 41 %
  const QList<Job> busy = r.scanAt(101);
  ASSERT_EQ(ids(busy), QStringList{"dev:70"});
  EXPECT_EQ(busy[0].detail, "build (Android Studio) · 0:00");  // counted from the first busy scan
  r.cpu.insert(71, 0);
  EXPECT_EQ(ids(r.scanAt(105)), QStringList{"dev:70"});  // 4 s of grace
  EXPECT_EQ(ids(r.scanAt(108)), QStringList{"dev:70"});
  EXPECT_TRUE(r.scanAt(110).isEmpty());  // 9 s after the last busy scan
  EXPECT_EQ(r.scanner.history().runs().value("Gradle|build (Android Studio)|Gradle"), QList<double>{9});

  // A Gradle command hides the busy daemon it drives.
  r.cpu.insert(70, 90);
  r.add(proc(80, 1, "java", kT0.addSecs(100)), "java org.gradle.wrapper.GradleWrapperMain assembleDebug");
  EXPECT_EQ(ids(r.scanAt(120)), QStringList{"dev:80"});
}

TEST(DevScanner, APushIsReportedOnceWithItsFolder) {
  Rig r;
  r.add(proc(60, 1, "git"));  // arguments pending: looked at once they are known
  r.cwds.insert(60, "/w/api");
  r.add(proc(61, 1, "git"), "git commit -m push");
  r.cwds.insert(61, "/w/api");
  r.scanAt(1);
  EXPECT_TRUE(r.pushes.isEmpty());
  r.args.insert(60, {"git", "push", "origin", "main"});
  r.scanAt(2);
  r.scanAt(3);
  EXPECT_EQ(r.pushes, QStringList{"/w/api"});

  r.add(proc(62, 1, "git"), "git push");  // no readable folder: not reported
  r.scanAt(4);
  EXPECT_EQ(r.pushes, QStringList{"/w/api"});
}

TEST(DevScanner, BuildServiceIsABuildWhileCompilersRunAndFourSecondsAfter) {
  Rig r;
  r.add(proc(300, 1, "XCBBuildService"), "XCBBuildService");
  EXPECT_TRUE(r.scanAt(1).isEmpty());

  r.add(proc(301, 300, "clang"),
        "clang -c a.c -o /U/Library/Developer/Xcode/DerivedData/Mobile-App-abcdef/Build/x.o");
  const QList<Job> jobs = r.scanAt(2);
  ASSERT_EQ(ids(jobs), QStringList{"xcode:300"});
  EXPECT_EQ(jobs[0].title, "Xcode · Mobile-App");
  EXPECT_EQ(jobs[0].detail, "build · 0:00");
  EXPECT_FALSE(jobs[0].icon) << "Xcode has no desktop application here";

  r.drop(301);
  EXPECT_EQ(ids(r.scanAt(5)), QStringList{"xcode:300"});  // a pause between compile steps
  EXPECT_TRUE(r.scanAt(6).isEmpty());
  EXPECT_TRUE(r.scanner.history().runs().isEmpty());  // 4 s: too short to learn from
}

TEST(DevScanner, BusyApplicationShowsAfterTenSecondsWithItsLoad) {
  Rig r;
  r.add(proc(500, 1, "blender"), "blender");  // no -b: not a tool run
  r.add(proc(501, 500, "blender-worker"));
  r.apps = {RunningApp{QStringLiteral("org.blender.Blender"), "Blender", 500, "blender"},
            RunningApp{QStringLiteral("org.gnome.TextEditor"), "Text Editor", 600, "gnome-text-editor"}};
  r.cpu = {{500, 120}, {501, 80.7}, {600, 400}};
  EXPECT_TRUE(r.scanAt(0).isEmpty());
  EXPECT_TRUE(r.scanAt(9).isEmpty());
  const QList<Job> jobs = r.scanAt(10);
  ASSERT_EQ(ids(jobs), QStringList{"app:500"});
  EXPECT_EQ(jobs[0].title, "Blender · Blender");
  EXPECT_EQ(jobs[0].detail, "đang xử lý · 200% CPU · 0:10");
  EXPECT_EQ(jobs[0].icon, "org.blender.Blender");

  r.cpu = {{500, 10}};
  EXPECT_EQ(ids(r.scanAt(17)), QStringList{"app:500"});
  EXPECT_TRUE(r.scanAt(18).isEmpty());
  EXPECT_EQ(r.scanner.history().runs().value("app|org.blender.Blender"), QList<double>{18});
}

TEST(DevScanner, JobsAreSortedByIdAsText) {
  Rig r;
  r.add(proc(999, 1, "ninja"), "ninja");
  r.add(proc(1000, 1, "ninja"), "ninja");
  EXPECT_EQ(ids(r.scanAt(5)), (QStringList{"dev:1000", "dev:999"}));
}

TEST(DevScanner, DerivedDataProject) {
  const std::pair<QStringList, std::optional<QString>> cases[] = {
      {{"swift-frontend", "-o", "/U/Library/Developer/Xcode/DerivedData/Mobile-App-abcdef/Build/x.o"},
       "Mobile-App"},
      {{"clang", "/D/DerivedData/NoHash/x", "/D/DerivedData/My-App-12/y"}, "My-App"},
      {{"ld", "/tmp/derivedData/App-1/x"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [args, want] : cases)
    EXPECT_EQ(DevScanner::derivedDataProject(args), want) << args.join(' ').toStdString();
}

// Handed the name groups, the scanner looks only at names a rule can take: the same jobs and
// pushes, no argument read for any other process, one read per process, and a reused pid read anew.
TEST(DevScanner, NameGroupsLeaveProcessesNoRuleTakesUnread) {
  Rig plain, grouped;
  grouped.grouped = true;
  for (Rig* r : {&plain, &grouped}) {
    for (qint32 pid = 1000; pid < 1400; ++pid) r->add(proc(pid, 1, "sleep"), "sleep 60");
    r->add(proc(10, 1, "bash"), "bash");
    r->add(proc(20, 10, "cargo"), "cargo build");
    r->add(proc(30, 10, "node"));  // arguments not read yet
    r->cwds.insert(20, "/w/shop");
    r->cwds.insert(40, "/w/site");
  }
  auto step = [&](double at, const std::function<void(Rig&)>& change) {
    QStringList got[2];
    int i = 0;
    for (Rig* r : {&plain, &grouped}) {
      change(*r);
      for (const Job& j : r->scanAt(at)) got[i] << j.id + ' ' + j.title + ' ' + j.detail;
      ++i;
    }
    EXPECT_EQ(got[1], got[0]) << at;
    EXPECT_EQ(grouped.pushes, plain.pushes) << at;
  };
  step(1, [](Rig&) {});
  step(5, [](Rig& r) { r.args.insert(30, {"node", "/w/site/node_modules/vite/bin/vite.js", "build"}); });
  step(6, [](Rig& r) { r.add(proc(40, 10, "git"), "git push origin main"); });
  step(9, [](Rig& r) { r.drop(1005); });
  // The same pid with a later start is another process.
  step(10, [](Rig& r) {
    r.drop(20);
    r.add(proc(20, 10, "cargo", kT0.addSecs(9)), "cargo test");
  });
  step(14, [](Rig&) {});

  for (auto it = grouped.argReads.cbegin(); it != grouped.argReads.cend(); ++it)
    EXPECT_TRUE(it.key() == 20 || it.key() == 30 || it.key() == 40) << "read " << it.key();
  EXPECT_EQ(grouped.argReads.value(20), 2);  // once for each cargo under that pid
  for (qint32 pid : {30, 40}) EXPECT_EQ(grouped.argReads.value(pid), plain.argReads.value(pid)) << pid;
  EXPECT_EQ(grouped.pushes, QStringList{"/w/site"});
}
