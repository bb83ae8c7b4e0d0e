// The real executable in its hook mode, started as an agent starts it, against a store running in
// this process: the ask travels through the ask folder, the store answers it, and the agent reads
// the answer on the hook's standard output.
#include "agents/AgentAsks.h"
#include "agents/HookProcess.h"
#include "l10n/L10n.h"
#include "platform/AppLock.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <memory>

namespace {
// Built from QM_BINARY_DIR at each call. With the variable unset the path becomes
// "/src/quillmaren", and the check in SetUp() stops the test before a hook is started.
QString executable() {
  return qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/src/quillmaren");
}

// Written out as text, so the expected outputs below stay fixed if the program's own wording
// changes.
const QString kDeny = QStringLiteral("The user denied this from the Quillmaren notch.");
// Has to match the question in the recorded payload letter for letter: it is the key of the
// reply's answer, the expected summary and part of the expected output.
const QString kQuestion = QStringLiteral("Which library should we use for date formatting?");

// Owns one hook process. The tests declare it inside their loops, so each case gets a fresh
// process and the previous one is gone before the next starts.
struct HookRun {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

  // Waits for the hook to end by itself; false when it did not.
  bool finish(int ms = 30000) {
    // waitForFinished() returns false for a process that has already ended, so a hook that was
    // quick would otherwise count as one that hung.
    if (process->state() == QProcess::NotRunning) return true;
    return process->waitForFinished(ms);
  }
  ~HookRun() {
    // A failed ASSERT leaves the test while the hook may still be waiting for its answer. Killing
    // it and waiting for its end keeps it from running on into the next case.
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(5000);
    }
  }
};

// Starts `quillmaren --hook <agent>` with the recorded payload on its standard input, closed after it.
void startHook(HookRun& run, const QString& agent, const QByteArray& payload, double deadline = -1) {
  // setProcessEnvironment() replaces the whole environment, so the deadline is added to a copy of
  // the current one. A negative deadline adds nothing and leaves the hook its default; 3 is passed
  // as the text "3".
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (deadline >= 0) env.insert(QString::fromLatin1(AgentAsks::kDeadlineVariable), QString::number(deadline));
  run.process->setProcessEnvironment(env);
  run.process->start(executable(), {QStringLiteral("--hook"), agent});
  // A failure here returns from this helper, not from the calling test, which carries on with a
  // process that is not running. The failure is still recorded.
  ASSERT_TRUE(run.process->waitForStarted(10000)) << executable().toStdString();
  run.process->write(payload);
  // The payload may still be queued at this point. It goes out while finish() waits or
  // waitForAsk() processes events, and the channel closes after the last byte, which gives the
  // hook its end of input.
  run.process->closeWriteChannel();
}

// A recorded payload whose transcript is `transcript`.
QByteArray withTranscript(const QString& payload, const QString& transcript) {
  // insert() replaces a transcript_path the recording already has, so the hook reads the test's
  // file instead of the recorded path.
  QJsonObject input = QJsonDocument::fromJson(fixture(QStringLiteral("agents/hooks/") + payload)).object();
  input.insert(QStringLiteral("transcript_path"), transcript);
  return QJsonDocument(input).toJson(QJsonDocument::Compact);
}

// The file is closed on return, which flushes it, so the running hook can read the complete line
// from then on.
void appendLine(const QString& path, const QByteArray& line) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(line + '\n');
}

// Hidden files count too, so a leftover whose name starts with a dot is noticed. A folder that
// does not exist gives an empty list, just like an empty one.
QStringList askFolderFiles() {
  return QDir(AgentAsks::dir()).entryList(QDir::Files | QDir::Hidden);
}

// One round trip: what the hook is fed, how the store replies, what the listed ask must show, and
// what the hook must print.
struct Answered {
  const char* agent;
  const char* payload;  // under tests/fixtures/agents/hooks
  AskReply reply;
  QString tool, summary, session;
  // Kept without the final newline, which the comparison adds.
  QString out;  // the whole of standard output
};
}  // namespace

// Plays the application's part: the app lock tells a hook that somebody can answer, and the model
// lists and answers the asks. Tests that need a waiting hook take the lock first.
class HookEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(executable()).isExecutable()) << executable().toStdString();
    Prefs::standard().set(QStringLiteral("addedAgents"), true);
    Prefs::standard().set(QStringLiteral("addedLocalModels"), true);
    // An empty set switches no module off. It is set before the model is built.
    AppSettings::shared().setDisabled({});
    StoreServices s;
    // Sound and notification are replaced by empty functions, so an arriving ask neither plays nor
    // posts anything on the machine running the tests.
    s.playSound = [](SoundEvent) {};
    s.postNotification = [](const Toast&) {};
    model = std::make_unique<Model>(std::move(s));
  }
  void TearDown() override {
    // The model goes first, while the lock and the temporary home still exist. This also runs
    // after a failed ASSERT, so a held lock does not reach the next test.
    model.reset();
    releaseAppLock();
  }

  // Lists the asks the way the application does (the tick's refresh) until one comes from `pid`.
  std::optional<AgentAsk> waitForAsk(qint64 pid, QProcess& hook) {
    QElapsedTimer waited;
    waited.start();
    // Stops early when the hook ends by itself, so a hook that stepped aside is reported at once
    // and not after 30 seconds.
    while (waited.elapsed() < 30000 && hook.state() != QProcess::NotRunning) {
      // QProcess sends queued input and notices the child's end through the event loop; without
      // this call the payload could stay unsent and the state above would not change.
      QCoreApplication::processEvents();
      model->refreshAsks();
      // Matching on the process id keeps an ask of another hook from being taken for this one. The
      // ask is returned as a copy, so later refreshes do not touch it.
      for (const AgentAsk& a : model->asks())
        if (a.pid == pid) return a;
      QThread::msleep(50);
    }
    return std::nullopt;
  }

  TempHome home;
  FakeClock clock;
  // Takes the address of the clock, which therefore has to be declared before it. Members are
  // destroyed in reverse order, so the home outlasts the rest.
  FakeScheduler scheduler{&clock};
  std::unique_ptr<Model> model;
};

TEST_F(HookEndToEnd, StoreAnswersTheRealHookOfEachAgent) {
  // Without the lock the hook would step aside at once and no ask would appear.
  ASSERT_TRUE(holdAppLock());
  // Expected as the session of the last case, where the others expect "shop". The hook inherits
  // the working directory, so a run in /work/build expects "build".
  const QString here = QFileInfo(QDir::currentPath()).fileName();  // the hook's parent is this test
  const QMap<QString, QString> pick{{kQuestion, QStringLiteral("Luxon")}};
  // Outputs are compared as exact text, so the JSON keys stand in alphabetical order, as
  // QJsonObject writes them. The Cursor denial looks its user_message up with L() in this process,
  // so it matches when test and hook use the same language.
  const Answered cases[] = {
      {"claude", "claude-permission-bash.json", AskReply::allow(), "Bash", "rm -rf build/", "shop",
       R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"},
      {"claude", "claude-ask-user-question.json", AskReply::withAnswers(pick), "AskUserQuestion", kQuestion,
       "shop",
       QStringLiteral(
           R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":{"%1":"Luxon"},)"
           R"("questions":[{"header":"Library","multiSelect":false,"options":[{"description":"Small, modular",)"
           R"("label":"date-fns"},{"description":"Time zones built in","label":"Luxon"}],"question":"%1"}]}},)"
           R"("hookEventName":"PermissionRequest"}})")
           .arg(kQuestion)},
      {"codex", "codex-permission-request.json", AskReply::deny(), "exec_command",
       "bash -lc git push origin main", "shop",
       QStringLiteral(R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"%1"},)"
                      R"("hookEventName":"PermissionRequest"}})")
           .arg(kDeny)},
      {"gemini", "gemini-before-tool.json", AskReply::allow(), "run_shell_command", "npm test", "shop",
       R"({"decision":"allow"})"},
      {"antigravity", "antigravity-pre-tool-use.json", AskReply::allow(), "run_command", "npm test", "shop",
       R"x({"decision":"allow","permissionOverrides":["command(npm test)"]})x"},
      {"cursor", "cursor-before-shell-execution.json", AskReply::deny(), "shell", "npm i", "shop",
       QStringLiteral(R"({"agent_message":"%1","permission":"deny","user_message":"%2"})")
           .arg(kDeny, L(QStringLiteral("Đã từ chối trên notch")))},
      {"cursor", "cursor-before-shell-execution.json", AskReply::pass(), "shell", "npm i", "shop",
       R"({"permission":"ask"})"},
      {"opencode", "opencode-permission-asked.json", AskReply::deny(), "bash", "git push origin main", "shop",
       R"({"status":"deny"})"},
      {"opencode", "opencode-permission-updated.json", AskReply::allow(), "bash", "git push origin main",
       here, R"({"status":"allow"})"},
  };
  for (const Answered& c : cases) {
    // The payload is part of the trace because some agents appear in more than one case.
    SCOPED_TRACE(std::string(c.agent) + " " + c.payload);
    HookRun run;
    startHook(run, QString::fromLatin1(c.agent), fixture(QStringLiteral("agents/hooks/") + c.payload));
    const std::optional<AgentAsk> ask = waitForAsk(run.process->processId(), *run.process);
    // Has to be fatal, as the ask is dereferenced below. The hook's output is added because a hook
    // that passed early has already printed its answer.
    ASSERT_TRUE(ask) << "the store never listed the hook's ask; hook said: "
                     << run.process->readAllStandardOutput().toStdString();
    EXPECT_EQ(ask->agent, AgentKinds::fromRaw(QString::fromLatin1(c.agent)));
    EXPECT_EQ(ask->tool, c.tool);
    EXPECT_EQ(ask->summary, c.summary);
    EXPECT_EQ(ask->session, c.session);
    if (c.reply.kind == AskReply::Kind::answers) {
      // Fatal as well, since first() needs a non-empty list.
      ASSERT_EQ(ask->questions.size(), 1);
      EXPECT_EQ(ask->questions.first().options, QStringList({"date-fns", "Luxon"}));
    }

    model->reply(*ask, c.reply);
    // The ask leaves the list with the reply itself, without a refresh and before the hook's end
    // is awaited.
    EXPECT_TRUE(model->asks().isEmpty());

    ASSERT_TRUE(run.finish()) << "the hook kept waiting after the reply";
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(run.process->readAllStandardOutput()), c.out + QLatin1Char('\n'));
    EXPECT_EQ(run.process->readAllStandardError(), QByteArray());
    // Looked at after the hook has ended, because until then the files are still in use.
    EXPECT_EQ(askFolderFiles(), QStringList()) << "ask or reply file left behind";
    // Reads the folder again: an answered ask must not come back.
    model->refreshAsks();
    EXPECT_TRUE(model->asks().isEmpty());
  }
}

// Without the application the hook steps aside at once: the agent's own "no decision" answer, and
// nothing is left in the ask folder. The default deadline stays, so only the early path can end it.
TEST_F(HookEndToEnd, NoApplicationRunningPassesAtOnce) {
  releaseAppLock();
  // Here the expected output includes its newline; an empty one means that not even a newline is
  // printed.
  const struct {
    const char* agent;
    const char* payload;
    QByteArray out;
  } cases[] = {
      {"claude", "claude-permission-bash.json", ""},
      {"codex", "codex-permission-request.json", ""},
      {"gemini", "gemini-before-tool.json", ""},
      {"antigravity", "antigravity-pre-tool-use.json", "{\"decision\":\"ask\"}\n"},
      {"cursor", "cursor-before-shell-execution.json", "{\"permission\":\"ask\"}\n"},
      {"opencode", "opencode-permission-asked.json", "{\"status\":\"ask\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agent);
    HookRun run;
    startHook(run, QString::fromLatin1(c.agent), fixture(QStringLiteral("agents/hooks/") + c.payload));
    ASSERT_TRUE(run.finish()) << "the hook waited for an application that is not running";
    EXPECT_EQ(run.process->exitCode(), 0);
    EXPECT_EQ(run.process->readAllStandardOutput(), c.out);
    EXPECT_EQ(run.process->readAllStandardError(), QByteArray());
    EXPECT_EQ(askFolderFiles(), QStringList());
  }
  // The model was not refreshed in the loop, so this one listing covers what the hooks above may
  // have left.
  model->refreshAsks();
  EXPECT_TRUE(model->asks().isEmpty());
}

// Nobody answers: the hook gives up at its deadline with the pass answer, removes its ask, and the
// ask leaves the store's list at the next refresh.
TEST_F(HookEndToEnd, UnansweredAskPassesAtTheDeadline) {
  ASSERT_TRUE(holdAppLock());
  const struct {
    const char* agent;
    const char* payload;
    QByteArray out;
  } cases[] = {
      {"claude", "claude-permission-bash.json", ""},
      {"cursor", "cursor-before-shell-execution.json", "{\"permission\":\"ask\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agent);
    HookRun run;
    startHook(run, QString::fromLatin1(c.agent), fixture(QStringLiteral("agents/hooks/") + c.payload), 3);
    // Seeing the ask first shows that the hook really waited. A hook that steps aside early prints
    // the same output, so the output alone would not tell the two apart.
    ASSERT_TRUE(waitForAsk(run.process->processId(), *run.process)) << "the store never listed the ask";
    ASSERT_TRUE(run.finish()) << "the hook did not keep its deadline";
    EXPECT_EQ(run.process->exitCode(), 0);
    EXPECT_EQ(run.process->readAllStandardOutput(), c.out);
    EXPECT_EQ(run.process->readAllStandardError(), QByteArray());
    EXPECT_EQ(askFolderFiles(), QStringList());
    model->refreshAsks();
    EXPECT_TRUE(model->asks().isEmpty());
  }
}

// The user answers in the agent's own window: once the transcript holds the result of the call the
// hook asked about, the hook steps aside (nothing printed for these agents), cleans up, and the ask
// leaves the store. The readers are the hook's own, on real files.
TEST_F(HookEndToEnd, PromptAnsweredInTheAgentsWindowWithdrawsTheAsk) {
  ASSERT_TRUE(holdAppLock());
  // The Claude message holds two Bash calls: toolu_9 carries the command from the payload, toolu_0
  // runs "ls". The hook has to pick the right one, so a result for toolu_0 must leave it waiting.
  // For Codex the awaited call is call_9, and call_1 is the stranger.
  const struct {
    const char* agent;
    const char* payload;
    QByteArray call, otherResult, result;
  } cases[] = {
      {"claude", "claude-permission-bash.json",
       R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_0","name":"Bash","input":{"command":"ls"}},)"
       R"({"type":"tool_use","id":"toolu_9","name":"Bash","input":{"command":"rm -rf build/","description":"Clean the build folder"}}]}})",
       R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_0"}]}})",
       R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_9"}]}})"},
      {"codex", "codex-permission-request.json",
       R"({"type":"turn_context","payload":{"approvals_reviewer":"user"}})"
       "\n"
       R"({"type":"response_item","payload":{"type":"function_call","name":"exec_command","call_id":"call_9"}})",
       R"({"type":"response_item","payload":{"type":"function_call_output","call_id":"call_1"}})",
       R"({"type":"response_item","payload":{"type":"function_call_output","call_id":"call_9","output":"done"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agent);
    // Written before the hook starts, so the call is there at its first look. The newline lets the
    // appended results begin on lines of their own.
    const QString transcript = home.write(QStringLiteral("transcripts/%1.jsonl").arg(c.agent), c.call + '\n');
    HookRun run;
    startHook(run, QString::fromLatin1(c.agent), withTranscript(QString::fromLatin1(c.payload), transcript));
    ASSERT_TRUE(waitForAsk(run.process->processId(), *run.process)) << "the store never listed the ask";
    // A result for another call does not end the wait.
    appendLine(transcript, c.otherResult);
    // Gives the hook time to read the new line. Checked straight away, the ask would still be
    // listed even if the hook were about to give up wrongly.
    QThread::msleep(2500);
    model->refreshAsks();
    ASSERT_EQ(model->asks().size(), 1) << "the hook gave up on a result of another call";
    appendLine(transcript, c.result);
    ASSERT_TRUE(run.finish()) << "the hook kept waiting after the agent went on";
    EXPECT_EQ(run.process->exitCode(), 0);
    EXPECT_EQ(run.process->readAllStandardOutput(), QByteArray());
    EXPECT_EQ(run.process->readAllStandardError(), QByteArray());
    EXPECT_EQ(askFolderFiles(), QStringList());
    model->refreshAsks();
    EXPECT_TRUE(model->asks().isEmpty());
  }
}

// A Codex turn whose rollout names the automatic reviewer: the hook steps aside before any ask.
TEST_F(HookEndToEnd, CodexAutomaticReviewerInTheRolloutAsksNothing) {
  // With the lock held, the silent exit comes from the rollout and not from a missing application.
  ASSERT_TRUE(holdAppLock());
  // The reviewer changes from "user" to "auto_review", so the later turn_context has to win. The
  // last line mentions turn_context only inside a message's text and must not be taken for a third
  // one.
  const QString rollout = home.write(
      QStringLiteral("rollout.jsonl"),
      R"({"type":"turn_context","payload":{"approvals_reviewer":"user"}})"
      "\n"
      R"({"type":"turn_context","payload":{"approvals_reviewer":"auto_review"}})"
      "\n"
      R"({"type":"response_item","payload":{"type":"message","text":"{\"type\":\"turn_context\"}"}})"
      "\n");
  HookRun run;
  startHook(run, QStringLiteral("codex"),
            withTranscript(QStringLiteral("codex-permission-request.json"), rollout));
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(run.process->exitCode(), 0);
  EXPECT_EQ(run.process->readAllStandardOutput(), QByteArray());
  EXPECT_EQ(askFolderFiles(), QStringList());
}
