// Process, build and CI readers: build folders, the CI environment, the runner log, build-tool
// rules, run history, GitHub, system load and the live process table.
#include "selftest/Check.h"
#include "selftest/SelfTest.h"

#include "platform/ProcessTable.h"
#include "watchers/DevRules.h"
#include "watchers/DevScanner.h"
#include "watchers/GitHub.h"
#include "watchers/GitLabRunner.h"
#include "watchers/SystemLoad.h"
#include "watchers/TaskHistory.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <unistd.h>

namespace SelfCheck {

namespace {
// Parsed in the CI group and looked at again with the job alerts.
std::optional<RunnerLogParse> runnerParse;

// Wraps a word in terminal colour codes, so the parser is tested on text where escape sequences
// sit between the words.
QString coloured(const QString& word) {
  return QStringLiteral("\x1b[0;33m") + word + QStringLiteral("\x1b[0;m");
}

// Only the key is coloured, which puts a reset code between it and the equals sign: a plain search
// for "job=" would miss such a field.
QString field(const char* key, const QString& value) {
  return coloured(QString::fromLatin1(key)) + QLatin1Char('=') + value;
}
}  // namespace

void ciChecks() {
  // The project is the two folders after "builds", a runner folder and a number; the deeper
  // "android" is ignored. The next check also expects a ".tmp" ending to be cut, and a path
  // without "builds" gives nothing.
  QM_CHECK(Proc::buildsProject(QStringLiteral("/Users/x/builds/aB3dE5fG7/0/acme/mobile-app/android")) ==
           QStringLiteral("acme/mobile-app"));
  QM_CHECK(Proc::buildsProject(QStringLiteral("/Users/x/builds/t/0/grp/app.tmp")) == QStringLiteral("grp/app"));
  QM_CHECK(!Proc::buildsProject(QStringLiteral("/Users/x/code")));

  // Whoever starts the self-check sets CI_SELFTEST=1; it comes back through the process table.
  QM_CHECK(Proc::ciEnv(int32_t(::getpid())).value(QStringLiteral("CI_SELFTEST")) == QLatin1String("1"));

  // Three jobs in one log: 9 is received and never ends, 17684692495 is received and then fails,
  // and 1 succeeds without a received line. The long id does not fit in 32 bits, and the quoted
  // job name contains a space, so splitting on blanks alone would break it.
  const QString log = fixture(
      "runner-log",
      QStringLiteral("Checking for jobs... received job=9 job_name=android:production repo_url=https://gitlab.com/g/app.git\n"
                     "Checking for jobs... received job=17684692495 job_name=x repo_url=https://gitlab.com/acme/mobile-app.git\n") +
          coloured(QStringLiteral("WARNING: Job failed: exit status 65 ")) + QLatin1Char(' ') +
          QStringList{field("exit_code", QStringLiteral("65")), field("failure_reason", QStringLiteral("script_failure")),
                      field("job", QStringLiteral("17684692495")), field("job_name", QStringLiteral("\"test suite\"")),
                      field("project_full_path", QStringLiteral("acme/mobile-app"))}
              .join(QLatin1Char(' ')) +
          QStringLiteral("\nJob succeeded job=1 job_name=verify"));
  // The result is kept beyond this function because jobAlerts() reads its failed list; this group
  // therefore has to run first.
  runnerParse = RunnerLog::parse(log);
  const RunnerJob expected{QStringLiteral("9"), QStringLiteral("android:production"), QStringLiteral("g/app"),
                           RunnerLog::jobURL(QStringLiteral("g/app"), QStringLiteral("9"), RunnerLog::server())};
  // Job 9 alone is still running: the failure line must take 17684692495 out of the list. Its
  // project "g/app" comes from the repository address without host and ".git".
  QM_CHECK(runnerParse->running == QList<RunnerJob>{expected});
}

void jobAlerts() {
  // The optional is tested first, so running this group without ciChecks() fails the check instead
  // of reading an empty value.
  QM_CHECK(runnerParse && runnerParse->failed.size() == 1);
  const JobAlert& alert = runnerParse->failed[0];
  QM_CHECK(alert.id == QLatin1String("17684692495") && alert.name == QLatin1String("test suite"));
  // The reason joins two separate fields of the failure line, failure_reason and exit_code.
  QM_CHECK(alert.reason == QString::fromUtf8("script_failure · exit 65"));
  QM_CHECK(alert.url && alert.url->toString() == RunnerLog::server() + QStringLiteral("/acme/mobile-app/-/jobs/17684692495"));
  // Must stay last, as alert refers into this value. A second run of this group needs ciChecks()
  // again.
  runnerParse.reset();
}

void buildRules() {
  // One command line and what classify() should make of it. A null tool, action or subject, or a
  // false busyOnly, means that part is not compared, so a row states just what it is about.
  struct Case {
    const char* name;
    QStringList argv;
    bool matches;
    const char* tool = nullptr;
    const char* action = nullptr;
    const char* subject = nullptr;
    bool busyOnly = false;
  };
  // Many rows come in pairs that differ by one argument, to pin the border between a task and an
  // everyday process: "next build" matches and "next dev" does not, curl matches with an output
  // file and not for a plain request. In the first row the subject "mobile-app" comes from the
  // workspace path, not from the scheme.
  const QList<Case> cases = {
      {"xcodebuild",
       {"xcodebuild", "-workspace", "/b/mobile-app/ios/Runner.xcworkspace", "-scheme", "Runner", "archive"},
       true,
       "Xcode",
       "archive · Runner",
       "mobile-app"},
      {"xcodebuild", {"xcodebuild", "-list"}, false},
      {"node", {"node", "/n/lib/node_modules/npm/bin/npm-cli.js", "run", "build"}, true, nullptr, "run build"},
      {"node", {"npm exec chrome-devtools-mcp@1.10.1"}, false},
      {"node", {"node", "/p/node_modules/next/dist/bin/next", "dev"}, false},
      {"node", {"node", "/p/node_modules/next/dist/bin/next", "build"}, true, "next"},
      {"node", {"node", "/p/node_modules/.bin/vite"}, false},
      {"java", {"java", "-Xmx2g", "org.gradle.wrapper.GradleWrapperMain", "assembleRelease"}, true, nullptr, "assembleRelease"},
      {"java", {"java", "org.gradle.launcher.daemon.bootstrap.GradleDaemon", "8.7"}, true, nullptr, nullptr, nullptr, true},
      {"dart", {"dart", "/f/flutter_tools.snapshot", "build", "ios", "--release"}, true, nullptr, "build ios"},
      {"dart", {"dart", "/f/flutter_tools.snapshot", "run"}, false},
      {"python3.12", {"python3", "-m", "pip", "install", "torch"}, true, "pip"},
      {"ruby", {"ruby", "/opt/homebrew/bin/pod", "install"}, true, "CocoaPods"},
      {"docker", {"docker", "compose", "build"}, true, nullptr, "compose build"},
      {"curl", {"curl", "-s", "https://api.example.com/v1/status"}, false},
      {"curl", {"curl", "-L", "-o", "/t/a.zip", "u"}, true, nullptr, nullptr, "a.zip"},
      {"ffmpeg", {"ffmpeg", "-i", "/v/in.mov", "-c:v", "h264", "/v/out.mp4"}, true, nullptr, nullptr, "in.mov → out.mp4"},
      {"uv", {"uv", "tool", "uvx", "mcp-server"}, false},
      {"uv", {"uv", "sync"}, true, "uv"},
  };
  for (const Case& c : cases) {
    const auto m = DevRules::classify(QString::fromUtf8(c.name), c.argv);
    QM_CHECK(bool(m) == c.matches);
    // Rows expected not to match end here, since there is no result to read fields from.
    if (!m) continue;
    if (c.tool) QM_CHECK(m->tool == QString::fromUtf8(c.tool));
    if (c.action) QM_CHECK(m->action == QString::fromUtf8(c.action));
    if (c.subject) QM_CHECK(m->subject == QString::fromUtf8(c.subject));
    if (c.busyOnly) QM_CHECK(m->busyOnly);
  }

  // Only the part after the last hyphen is cut from the folder name: "Mobile-App-abcdef" gives
  // "Mobile-App", with its own hyphen kept.
  QM_CHECK(DevScanner::derivedDataProject(
               {"swift-frontend", "-o", "/U/Library/Developer/Xcode/DerivedData/Mobile-App-abcdef/Build/x.o"}) ==
           QStringLiteral("Mobile-App"));

  // 30 s of an expected 120 s is exactly 0.25. The 90 s left are 1.5 minutes, shown as 2. The text
  // is compared literally, so it depends on run() having set L10n::testing.
  const TaskHistory::Estimate half = TaskHistory::estimate(30, 120);
  QM_CHECK(half.progress == 0.25 && half.text == QString::fromUtf8("0:30 · ≈ 2 phút nữa"));
  // Without an earlier duration there is nothing to divide by, so no progress may be given.
  QM_CHECK(!TaskHistory::estimate(30, std::nullopt).progress);

  // Covers the ssh form of the remote address and a branch with a slash in its name: only
  // "refs/heads/" is removed, leaving "feat/x".
  const auto checkout = GitHub::parse(
      QStringLiteral("[core]\n\tbare = false\n[remote \"origin\"]\n\turl = git@github.com:octo-user/notch.git\n"),
      QStringLiteral("ref: refs/heads/feat/x\n"));
  QM_CHECK(checkout && checkout->repo == QLatin1String("octo-user/notch") && checkout->branch == QLatin1String("feat/x"));
  QM_CHECK(!GitHub::repo(QStringLiteral("https://gitlab.com/a/b.git")));

  // Two of the four steps are completed, giving 2 / 4 = 0.5. "Post" stands after a queued step and
  // still counts, so progress is a count of completed steps and not the position of the running
  // one.
  const QJsonArray steps{QJsonObject{{"name", "Checkout"}, {"status", "completed"}},
                         QJsonObject{{"name", "Test"}, {"status", "in_progress"}},
                         QJsonObject{{"name", "Upload"}, {"status", "queued"}},
                         QJsonObject{{"name", "Post"}, {"status", "completed"}}};
  const QJsonObject jobs{{"jobs", QJsonArray{QJsonObject{{"name", "build"}, {"status", "in_progress"}, {"steps", steps}}}}};
  const auto [step, progress] = GitHub::steps(QJsonValue(jobs));
  QM_CHECK(step == QString::fromUtf8("build › Test") && progress == 0.5);
}

void systemLoad() {
  // The differences are 30, 20, 50 and 0. The third counter is idle time, so 50 of 100 ticks were
  // busy.
  QM_CHECK(SystemLoad::cpuFraction({100, 50, 850, 0}, {130, 70, 900, 0}) == 0.5);
  // The first counter wraps past 32 bits: from 4294967286 to 10 is 20 ticks in unsigned
  // arithmetic. With 20 idle ticks that gives 20 / 40; a signed or wider subtraction would break
  // it.
  QM_CHECK(SystemLoad::cpuFraction({4294967286u, 0, 0, 0}, {10, 0, 20, 0}) == 0.5);
  // Live readings differ from run to run, so only their presence and a load above zero can be
  // checked.
  const auto memory = SystemLoad::memoryFraction();
  QM_CHECK(memory && *memory > 0);
  QM_CHECK(SystemLoad::cpuTicks());
}

void processTable() {
  // The entry of this very process: its name is the executable's (the kernel keeps 15 bytes).
  const int32_t self = int32_t(::getpid());
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  const QString name = QFileInfo(exe).fileName().left(15);
  bool found = false;
  for (const PInfo& p : Proc::all()) {
    if (p.pid != self) continue;
    found = true;
    // Either form passes: the name cut to 15 characters or the full file name.
    QM_CHECK(p.name == name || p.name == QFileInfo(exe).fileName());
    QM_CHECK(p.ppid == int32_t(::getppid()));
  }
  // Without this, a table lacking this process would pass, because the checks in the loop would
  // never run.
  QM_CHECK(found);
}

}  // namespace SelfCheck
