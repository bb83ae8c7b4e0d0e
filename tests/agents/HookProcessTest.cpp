/*
 * Exercises the permission hook in two ways: as a real child process fed a payload on stdin, and
 * in-process through AgentAsks::hookRun with a few services replaced. To play the application, a
 * test holds the app lock, waits for the ask file in AgentAsks::dir(), reads it and sends a reply;
 * the hook then prints the answer in its agent's own format and exits. The temp home, the lock and
 * the asks folder are the shared state. The lock has to be held before the hook starts, because a
 * hook that finds no application answers at once and writes no ask.
 */
#include "agents/HookProcess.h"

#include "agents/AgentAsks.h"
#include "agents/AskNotice.h"
#include "platform/AppLock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/EnvVar.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

// The installed command: it answers alone with no application, and otherwise hands the payload to
// the hook program beside it, so these children run both.
QString runnerPath() {
  // QM_BINARY_DIR must name the build folder. When it is unset the path starts at the filesystem
  // root, and the children fail to start.
  return qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
}

// Hidden files are listed too, so a leftover with a dot name also fails the tests that expect an
// empty folder. A folder that does not exist gives an empty list as well.
QStringList askFiles() {
  return QDir(AgentAsks::dir()).entryList(QDir::Files | QDir::Hidden);
}

// One run of the hook command. The constructor reports no failure: a child that did not start
// shows up later as a false finish() or as an ask file that never comes.
struct HookChild {
  QProcess proc;
  HookChild(const QString& agent, const QByteArray& payload, double deadline = 30) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The deadline travels to the child in its environment, in seconds and with fractions allowed:
    // 0.6 becomes "0.6".
    env.insert(AgentAsks::kDeadlineVariable, QString::number(deadline));
    proc.setProcessEnvironment(env);
    proc.start(runnerPath(), {"--hook", agent});
    proc.waitForStarted();
    proc.write(payload);
    // The test waits below without an event loop: everything is handed over first.
    while (proc.bytesToWrite() > 0 && proc.waitForBytesWritten(5000)) {
    }
    // Gives the child the end of its input. StdinLeftOpenEndsAtTheDeadline covers a child that
    // never gets it.
    proc.closeWriteChannel();
  }
  ~HookChild() {
    // A failed ASSERT leaves the test early while the hook may still be waiting for a reply.
    // Killing it and then waiting keeps it from outliving the test and touching the next one's
    // files.
    if (proc.state() != QProcess::NotRunning) {
      proc.kill();
      proc.waitForFinished();
    }
  }
  // Waits for the child; true when it ended by itself with status 0.
  bool finish(int ms = 20000) {
    // Call this once per child: waitForFinished returns false for a process already known to have
    // ended. The status and code are read after the wait, since they mean nothing while the child
    // runs.
    return proc.waitForFinished(ms) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
  }
};

// The ask file the child wrote, once it is there.
QString waitForAskFile(int ms = 10000) {
  // Looks every 10 ms and takes the first name ending in .json, passing over other files in the
  // folder. Returns an empty string when time runs out, so callers check that before they read.
  // They read the file as soon as its name appears, so the name must not show before the content
  // is complete.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    for (const QString& name : askFiles()) {
      if (name.endsWith(".json")) return AgentAsks::dir() + '/' + name;
    }
    QThread::msleep(10);
  }
  return {};
}

// Listens to the bus only (the folder watch would hide a missing signal).
class BusListener : public QObject {
  Q_OBJECT
 public:
  // Goes up only while this thread runs an event loop, because the bus signal reaches the slot
  // through it.
  int count = 0;
  bool listen() {
    // The empty service name accepts the signal from every sender; the child's own bus name cannot
    // be known beforehand.
    return QDBusConnection::sessionBus().connect(QString(), AskNoticeBus::kPath, AskNoticeBus::kInterface,
                                                 AskNoticeBus::kMember, this, SLOT(onNotice()));
  }
 public Q_SLOTS:
  void onNotice() { ++count; }
};

// Releasing the lock in TearDown covers tests that stop at a failed ASSERT, so the next test
// starts without an application. TearDown runs before the members are destroyed, so the temp home
// still exists at that point.
class HookProcessTest : public ::testing::Test {
 protected:
  TempHome home;
  void TearDown() override { releaseAppLock(); }
};
}  // namespace

// With no lock held, each agent gets its own form of "no decision": a JSON line for opencode and
// antigravity, nothing at all for claude.
TEST_F(HookProcessTest, ApplicationNotRunningPassesAtOnce) {
  struct Case {
    const char* agent;
    QByteArray out;
  };
  const std::vector<Case> cases = {
      {"opencode", "{\"status\":\"ask\"}\n"}, {"claude", ""}, {"antigravity", "{\"decision\":\"ask\"}\n"}};
  for (const Case& c : cases) {
    // The same Claude payload goes to all three agents with the text PermissionRequest cut out, so
    // the differing answers come from the agent argument alone.
    HookChild child(c.agent,
                    fixture("agents/hooks/claude-permission-bash.json").replace("PermissionRequest", ""));
    ASSERT_TRUE(child.finish()) << c.agent;
    EXPECT_EQ(child.proc.readAllStandardOutput(), c.out) << c.agent;
    EXPECT_EQ(child.proc.readAllStandardError(), QByteArray()) << c.agent;
  }
  // Passing must leave no trace: not even the folder for asks is created.
  EXPECT_FALSE(QFileInfo::exists(AgentAsks::dir()));
}

// Follows a full round trip for allow, deny and pass, one agent each. The output is compared byte
// for byte, including the order of the JSON keys and the closing newline.
TEST_F(HookProcessTest, ReplyWrittenByTheApplicationIsAnsweredExactly) {
  ASSERT_TRUE(holdAppLock());
  struct Case {
    const char* agent;
    const char* payload;
    AskReply reply;
    QByteArray out;
  };
  const std::vector<Case> cases = {
      {"claude", "claude-permission-bash.json", AskReply::allow(),
       R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
       "\n"},
      {"gemini", "gemini-before-tool.json", AskReply::deny(),
       R"({"decision":"deny","reason":"The user denied this from the Quillmaren notch."})"
       "\n"},
      {"cursor", "cursor-before-shell-execution.json", AskReply::pass(), "{\"permission\":\"ask\"}\n"},
  };
  for (const Case& c : cases) {
    HookChild child(c.agent, fixture(QString("agents/hooks/") + c.payload));
    const QString path = waitForAskFile();
    ASSERT_FALSE(path.isEmpty()) << c.agent;
    auto ask = AgentAsk::decode(*readRegularFile(path, 1 << 20));
    ASSERT_TRUE(ask) << c.agent;
    // The ask carries the pid of the command that was started, although that command hands the
    // payload on to the hook program.
    EXPECT_EQ(ask->pid, qint32(child.proc.processId()));
    EXPECT_EQ(ask->agent, AgentKinds::fromRaw(c.agent));
    EXPECT_EQ(ask->session, "shop");
    EXPECT_EQ(AgentAsks::pending().size(), 1) << "a live hook's ask is listed";
    // The child is still waiting here. The reply is addressed with the decoded ask, and finish()
    // then waits for the child to pick it up, print its answer and remove the files.
    AgentAsks::send(c.reply, *ask);
    ASSERT_TRUE(child.finish()) << c.agent;
    EXPECT_EQ(child.proc.readAllStandardOutput(), c.out) << c.agent;
    EXPECT_EQ(child.proc.readAllStandardError(), QByteArray()) << c.agent;
    EXPECT_TRUE(askFiles().isEmpty()) << c.agent << ": both files are gone";
  }
}

// The lock stays held and no reply is sent, so the 0.6 second deadline is what ends the wait. The
// ask file must be gone afterwards, just as after an answer.
TEST_F(HookProcessTest, NoReplyBeforeTheDeadlineGivesThePassAnswer) {
  ASSERT_TRUE(holdAppLock());
  HookChild child("cursor", fixture("agents/hooks/cursor-before-shell-execution.json"), 0.6);
  ASSERT_TRUE(child.finish());
  EXPECT_EQ(child.proc.readAllStandardOutput(), "{\"permission\":\"ask\"}\n");
  EXPECT_TRUE(askFiles().isEmpty());
}

TEST_F(HookProcessTest, ApplicationQuittingWhileWaitingGivesThePassAnswer) {
  ASSERT_TRUE(holdAppLock());
  HookChild child("opencode", fixture("agents/hooks/opencode-permission-request.json"));
  // Seeing the ask file first proves that the hook found the application and is waiting. If the
  // lock were released earlier, the hook could pass at startup and the test would show nothing
  // about the wait.
  ASSERT_FALSE(waitForAskFile().isEmpty())
      << child.proc.readAllStandardError().toStdString() << child.proc.readAllStandardOutput().toStdString();
  releaseAppLock();
  // The 10 second limit lies below the child's default deadline of 30 seconds, so an answer given
  // at the deadline would fail here.
  ASSERT_TRUE(child.finish(10000));  // noticed within ten polls
  EXPECT_EQ(child.proc.readAllStandardOutput(), "{\"status\":\"ask\"}\n");
  EXPECT_TRUE(askFiles().isEmpty());
}

// The asks folder renamed away under a waiting hook: no answer can reach it there, so it steps aside
// at once instead of waiting out its deadline.
TEST_F(HookProcessTest, AsksFolderRenamedAwayEndsTheWaitAtOnce) {
  ASSERT_TRUE(holdAppLock());
  // With a deadline of 600 seconds and a limit of 60 in finish(), a hook that merely waits out its
  // time cannot pass this test.
  HookChild child("opencode", fixture("agents/hooks/opencode-permission-request.json"), 600);
  ASSERT_FALSE(waitForAskFile().isEmpty()) << child.proc.readAllStandardError().toStdString();
  ASSERT_TRUE(QDir().rename(AgentAsks::dir(), AgentAsks::dir() + ".gone"));
  ASSERT_TRUE(child.finish(60000));
  EXPECT_EQ(child.proc.readAllStandardOutput(), "{\"status\":\"ask\"}\n");

  // Its ask file replaced by another file of the same name: the same.
  ASSERT_TRUE(AgentAsks::ensureDir());
  HookChild second("opencode", fixture("agents/hooks/opencode-permission-request.json"), 600);
  const QString path = waitForAskFile();
  ASSERT_FALSE(path.isEmpty());
  // The same bytes go back under the same name. The content therefore cannot be what ends the
  // wait; the hook has to notice that the file is no longer the one it wrote.
  ASSERT_TRUE(writeOwnFile(path, *readRegularFile(path, 1 << 20)));
  ASSERT_TRUE(second.finish(60000));
  EXPECT_EQ(second.proc.readAllStandardOutput(), "{\"status\":\"ask\"}\n");
}

// Without XDG_RUNTIME_DIR, an application that found the temp folder's name squatted keeps its lock
// in the state folder; once the squat is gone, hooks started later still find it there.
TEST_F(HookProcessTest, HooksFindTheApplicationAfterASquatInTheTempFolderGoes) {
  QTemporaryDir tmp;
  EnvVar tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
  EnvVar runtime("XDG_RUNTIME_DIR", QByteArray());
  // A plain file under this name, which includes the user id, stands where the runtime folder
  // would go.
  const QString squat = tmp.path() + "/quillmaren-" + QString::number(::getuid());
  {
    QFile f(squat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // This call must come while the squat is still there: the choice is kept for the rest of the
  // process, as the check after the removal shows.
  const QString chosen = Paths::runtimeDir();
  EXPECT_EQ(chosen, Paths::stateRuntimeDir());
  ASSERT_TRUE(holdAppLock());
  ASSERT_TRUE(QFile::remove(squat));
  EXPECT_EQ(Paths::runtimeDir(), chosen);  // chosen once

  // The child starts after the squat is gone, so for it the temp folder's name is free again. It
  // must still look in the state folder, or it would take the application for not running and pass
  // without an ask.
  HookChild child("opencode", fixture("agents/hooks/opencode-permission-request.json"), 600);
  const QString path = waitForAskFile(20000);
  ASSERT_FALSE(path.isEmpty()) << "the hook did not see the application: "
                               << child.proc.readAllStandardOutput().toStdString();
  AgentAsks::send(AskReply::allow(), *AgentAsk::decode(*readRegularFile(path, 1 << 20)));
  ASSERT_TRUE(child.finish());
  EXPECT_EQ(child.proc.readAllStandardOutput(), "{\"status\":\"allow\"}\n");
}

// Runs hookRun in this process with the lock held, so an early answer cannot be put down to a
// missing application. In these cases the input or the agent's settings decide the matter before
// an ask is written. For example, the turbo preset in the config file makes antigravity answer
// allow, while bypassPermissions makes codex print nothing.
TEST_F(HookProcessTest, EarlyAnswersWriteNoAsk) {
  ASSERT_TRUE(holdAppLock());
  home.write(".gemini/config/config.json",
             R"({"userSettings":{"permissionPreset":"AGENT_PERMISSION_PRESET_TURBO"}})");
  struct Case {
    const char* name;
    const char* agent;
    QByteArray input;
    QByteArray out;
  };
  const std::vector<Case> cases = {
      {"gemini other event", "gemini", R"({"hook_event_name":"AfterTool","tool_name":"x"})", ""},
      {"cursor, input a list", "cursor", "[1,2]", "{\"permission\":\"ask\"}\n"},
      {"cursor, input not json", "cursor", "not json", "{\"permission\":\"ask\"}\n"},
      {"claude, input a list", "claude", "[]", ""},
      {"codex bypass", "codex", R"({"permission_mode":"bypassPermissions","tool_name":"exec_command"})", ""},
      {"antigravity turbo", "antigravity",
       R"({"toolCall":{"name":"run_command","args":{"CommandLine":"ls"}}})", "{\"decision\":\"allow\"}\n"},
      {"unknown agent is claude", "copilot", R"({"hook_event_name":"BeforeTool"})", ""},
      {"opencode other bus event", "opencode", R"({"hook_event_name":"session.idle","id":"per_1"})",
       "{\"status\":\"ask\"}\n"},
  };
  for (const Case& c : cases) {
    AgentAsks::HookOptions options;
    options.deadlineSeconds = 5;
    bool wrote = false;
    // Watches for the write itself. Looking into the folder afterwards would miss an ask that was
    // written and then removed.
    options.askWritten = [&](const QString&) { wrote = true; };
    EXPECT_EQ(AgentAsks::hookRun(c.agent, c.input, options), c.out) << c.name;
    EXPECT_FALSE(wrote) << c.name;
  }
}

// The counterpart of EarlyAnswersWriteNoAsk. Under the same codex bypass and antigravity turbo
// settings, a tool that puts a question to the user still needs an ask, and for claude
// bypassPermissions does not prevent one.
TEST_F(HookProcessTest, QuestionToolsAndClaudeModesStillAsk) {
  ASSERT_TRUE(holdAppLock());
  home.write(".gemini/config/config.json",
             R"({"userSettings":{"permissionPreset":"AGENT_PERMISSION_PRESET_TURBO"}})");
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {"codex", R"({"permission_mode":"bypassPermissions","tool_name":"request_user_input"})"},
      {"claude", R"({"permission_mode":"bypassPermissions","tool_name":"Bash"})"},
      {"antigravity", R"({"toolCall":{"name":"ask_question","args":{}}})"},
      // OpenCode's plugin passes on the bus event it saw, in either generation.
      {"opencode", fixture("agents/hooks/opencode-permission-asked.json")},
      {"opencode", R"({"hook_event_name":"permission.v2.asked","action":"bash","resources":["ls"]})"},
      {"opencode", R"({"hook_event_name":"permission.ask","type":"bash","pattern":"ls"})"},
  };
  for (const auto& [agent, input] : cases) {
    AgentAsks::HookOptions options;
    // Zero seconds: the ask is written and hookRun returns without waiting for a reply.
    options.deadlineSeconds = 0;
    std::optional<AgentAsk> written;
    options.askWritten = [&](const QString& path) {
      // Decoded inside the callback because the file is already removed when hookRun returns.
      written = AgentAsk::decode(*readRegularFile(path, 1 << 20));
    };
    AgentAsks::hookRun(agent, input, options);
    EXPECT_TRUE(written) << agent.toStdString();
    EXPECT_TRUE(askFiles().isEmpty());
  }
}

// Calls approvalMode directly, so no lock and no child are needed. The reviewer found through the
// transcript wins over the "default" in the codex input. For claude, "dontAsk" yields no mode, and
// neither does a missing config file for antigravity.
TEST_F(HookProcessTest, CodexReviewerFromTheTranscriptStepsAside) {
  AgentAsks::HookServices services;
  QString asked;
  services.codexTurn = [&](const QString& path) -> std::optional<QJsonObject> {
    asked = path;
    return QJsonObject{{"approvals_reviewer", "auto_review"}};
  };
  const QJsonObject input{{"permission_mode", "default"}, {"transcript_path", "/t/rollout.jsonl"}};
  EXPECT_EQ(AgentAsks::approvalMode(AgentKind::codex, input, {}, services), QString("auto_review"));
  EXPECT_EQ(asked, "/t/rollout.jsonl");
  EXPECT_TRUE(AgentAsks::isAutoApproval("auto_review"));
  EXPECT_EQ(AgentAsks::approvalMode(AgentKind::claude, {{"permission_mode", "dontAsk"}}, {}, services),
            std::nullopt);
  EXPECT_EQ(AgentAsks::approvalMode(AgentKind::antigravity, {}, home.path() + "/missing.json", services),
            std::nullopt);
}

TEST_F(HookProcessTest, PromptAnsweredInTheAgentsWindowEndsTheWait) {
  ASSERT_TRUE(holdAppLock());
  AgentAsks::HookOptions options;
  options.deadlineSeconds = 30;
  QString settledCall;
  // The three services work as a chain: tail supplies the transcript lines, pendingCall finds the
  // id of the call this ask is about, and settled tells whether that call is over. Here settled is
  // true at the first question, so the wait ends early.
  options.services.tail = [](const QString&) { return QList<QJsonObject>{QJsonObject{{"line", 1}}}; };
  options.services.pendingCall = [](AgentKind, const QString& tool, const std::optional<QJsonObject>& input,
                                    const QList<QJsonObject>&) -> std::optional<QString> {
    // The id is returned for exactly this tool and command, so the test also proves that hookRun
    // passes on both from the payload.
    if (tool == "Bash" && input && input->value("command") == "rm -rf build/") return QString("toolu_1");
    return std::nullopt;
  };
  options.services.settled = [&](AgentKind, const QString& call, const QList<QJsonObject>&) {
    settledCall = call;
    return true;
  };
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(AgentAsks::hookRun("claude", fixture("agents/hooks/claude-permission-bash.json"), options),
            QByteArray());
  // Well under the 30 second deadline, so the settled call must have ended the wait.
  EXPECT_LT(t.elapsed(), 10000);
  EXPECT_EQ(settledCall, "toolu_1");
  EXPECT_TRUE(askFiles().isEmpty());
}

// Checks the order of the sources for a session name. S1 has a Claude record and gets "Refactor
// login"; S2 has none and falls back to the last part of cwd, "shop". Codex with the id S1 also
// gets "shop", as the record counts for claude alone. With an empty cwd the name comes from the
// parent process's folder, and with parent 0, which has no folder here, the agent's display name
// is left.
TEST(HookSession, NameFromSessionRecordFolderOrAgent) {
  AgentAsks::HookServices s;
  s.claudeSessionName = [](const QString& id) -> std::optional<QString> {
    if (id == "S1") return QString("Refactor login");
    return std::nullopt;
  };
  s.processFolder = [](qint32 pid) { return pid == 77 ? QString("/home/dev/parent-project/") : QString(); };
  struct Case {
    AgentKind kind;
    QJsonObject input;
    qint32 parent;
    QString expected;
  };
  const std::vector<Case> cases = {
      {AgentKind::claude, {{"session_id", "S1"}, {"cwd", "/x/shop"}}, 77, "Refactor login"},
      {AgentKind::claude, {{"session_id", "S2"}, {"cwd", "/x/shop"}}, 77, "shop"},
      {AgentKind::codex, {{"session_id", "S1"}, {"cwd", "/x/shop"}}, 77, "shop"},
      {AgentKind::antigravity, {{"workspacePaths", QJsonArray{"/w/app", "/w/b"}}}, 77, "app"},
      {AgentKind::gemini, {{"cwd", ""}, {"workspacePaths", QJsonArray{"/w/app"}}}, 77, "parent-project"},
      {AgentKind::gemini, {{"workspacePaths", QJsonArray{"/w/app", 3}}}, 0, "Gemini"},
      {AgentKind::opencode, {}, 5, "OpenCode"},
  };
  for (const Case& c : cases) EXPECT_EQ(AgentAsks::sessionName(c.kind, c.input, c.parent, s), c.expected);
  // Agent names match exactly, including case: "Codex" is not known, and an unknown or empty name
  // is handled as claude.
  EXPECT_EQ(AgentAsks::hookKind(""), AgentKind::claude);
  EXPECT_EQ(AgentAsks::hookKind("Codex"), AgentKind::claude);
  EXPECT_EQ(AgentAsks::hookKind("opencode"), AgentKind::opencode);
}

TEST_F(HookProcessTest, ChildAnnouncesItsAskOnTheSessionBus) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no session bus (run under dbus-run-session)";
  ASSERT_TRUE(holdAppLock());
  BusListener listener;
  // Connected before the child starts, since a signal sent earlier would be lost.
  ASSERT_TRUE(listener.listen());
  HookChild child("claude", fixture("agents/hooks/claude-permission-bash.json"));
  const QString path = waitForAskFile();
  ASSERT_FALSE(path.isEmpty());
  QElapsedTimer t;
  t.start();
  // waitForAskFile runs no event loop, so a signal that arrived meanwhile is still queued. These
  // short loops of 20 ms deliver it and let the count be checked in between.
  while (listener.count == 0 && t.elapsed() < 5000) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // The suite shares one session bus, so hooks of other test programs may be heard as well.
  EXPECT_GE(listener.count, 1);
  AgentAsks::send(AskReply::deny(), *AgentAsk::decode(*readRegularFile(path, 1 << 20)));
  ASSERT_TRUE(child.finish());
  EXPECT_EQ(child.proc.readAllStandardError(), QByteArray());
}

#include "HookProcessTest.moc"

// An agent that never closes stdin: the read counts against the deadline, then the hook answers as
// for any other failure.
TEST_F(HookProcessTest, StdinLeftOpenEndsAtTheDeadline) {
  ASSERT_TRUE(holdAppLock());
  // Uses QProcess directly because HookChild closes the write channel in its constructor.
  QProcess proc;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(AgentAsks::kDeadlineVariable, QStringLiteral("1"));
  proc.setProcessEnvironment(env);
  proc.start(runnerPath(), {"--hook", "cursor"});
  ASSERT_TRUE(proc.waitForStarted());
  proc.write(fixture("agents/hooks/cursor-before-shell-execution.json"));
  proc.waitForBytesWritten(5000);  // stdin stays open
  ASSERT_TRUE(proc.waitForFinished(20000)) << "the hook waited on stdin past its deadline";
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
  EXPECT_EQ(proc.readAllStandardOutput(), "{\"permission\":\"ask\"}\n");
  EXPECT_TRUE(askFiles().isEmpty());
}

// A question too large for the application to read still reaches it, cut, while the agent waits.
TEST_F(HookProcessTest, AHugeAskIsStoredWithinTheApplicationsReadLimit) {
  ASSERT_TRUE(holdAppLock());
  QByteArray payload = fixture("agents/hooks/claude-ask-user-question.json");
  // The question must match the fixture word for word; otherwise replace() changes nothing and the
  // payload stays small. With it the payload grows by about 2 MiB.
  payload.replace("Which library should we use for date formatting?", QByteArray(2 * 1024 * 1024, 'q'));
  HookChild child("claude", payload);
  const QString path = waitForAskFile();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_LE(QFileInfo(path).size(), AgentAsks::kAskFileLimit);
  // pending() has to find and decode the cut file, so cutting must leave a valid ask behind. The
  // reply goes to the ask as listed here, which proves that the cut version still leads back to
  // the waiting hook.
  const QList<AgentAsk> shown = AgentAsks::pending();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_LE(shown.first().summary.size(), 600);
  AgentAsks::send(AskReply::deny(), shown.first());
  ASSERT_TRUE(child.finish());
  EXPECT_TRUE(child.proc.readAllStandardOutput().contains("deny"));
}
