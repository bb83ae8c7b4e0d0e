// The published agent programs, installed from npm by `make agents`, run headless against a
// stand-in for their model API on 127.0.0.1. The stand-in asks for one shell command that writes a
// marker file; the agent fires the hook that the application's own installer put into a temporary
// home; the store in this process answers the ask as the island would; the agent then runs the
// command or refuses it. Each agent is skipped when it is not installed.
#include "agents/AgentAsks.h"
#include "agents/HookInstaller.h"
#include "platform/AppLock.h"
#include "platform/Prefs.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/RealSources.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>

namespace {
const QString kDeny = QStringLiteral("The user denied this from the Quillmaren notch.");
const QString kPrompt = QStringLiteral("Create the marker file.");
constexpr int kAgentTimeoutMs = 150000;

QString agentProgram(const QString& name) {
  return qEnvironmentVariable("QM_AGENTS_DIR") + QStringLiteral("/node_modules/.bin/") + name;
}

QString hookExecutable() {
  return qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/src/quillmaren");
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// Ends a child that is still running: politely first, then for good.
void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(5000);
  }
}

// The stand-in model server (standin.py) for one API shape and one scripted tool call.
class StandIn {
 public:
  StandIn(const QString& api, const QJsonArray& calls, const QString& folder) {
    const QString callsFile = folder + QStringLiteral("/calls.json");
    log_ = folder + QStringLiteral("/requests.jsonl");
    writeAll(callsFile, QJsonDocument(calls).toJson());
    proc_.setProgram(QStringLiteral("/usr/bin/python3"));
    proc_.setArguments(
        {qEnvironmentVariable("QM_SOURCE_DIR") + QStringLiteral("/tests/realagents/standin.py"),
         QStringLiteral("--api"), api, QStringLiteral("--calls"), callsFile, QStringLiteral("--log"), log_});
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start();
    QElapsedTimer waited;
    waited.start();
    while (!proc_.canReadLine() && waited.elapsed() < 20000 && proc_.state() != QProcess::NotRunning)
      proc_.waitForReadyRead(200);
    port_ = proc_.readLine().trimmed().toInt();
  }
  ~StandIn() {
    proc_.closeWriteChannel();  // it ends when its standard input closes
    if (!proc_.waitForFinished(5000)) stop(proc_);
  }
  bool up() const { return port_ > 0; }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  // Every request the agent sent, one JSON line each.
  QString requests() const { return QString::fromUtf8(readAll(log_)); }

 private:
  QProcess proc_;
  QString log_;
  int port_ = 0;
};

struct Outcome {
  bool finished = false;
  int exitCode = -1;
  QString out, err;
  QList<AgentAsk> asks;  // what the island showed
};
}  // namespace

class RealAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(hookExecutable()).isExecutable()) << hookExecutable().toStdString();
    Prefs::standard().set(QStringLiteral("addedAgents"), true);
    AppSettings::shared().setDisabled({});
    StoreSources s = realSources();
    s.attention = std::make_shared<NoAttention>();
    model = std::make_unique<Model>(std::move(s));
    AgentAsks::setExecutablePathOverride(hookExecutable());
    project = home.path() + QStringLiteral("/shop");
    marker = project + QStringLiteral("/marker");
    ASSERT_TRUE(QDir().mkpath(project));
  }
  void TearDown() override {
    model.reset();
    releaseAppLock();
    AgentAsks::setExecutablePathOverride(QString());
  }

  // The agents' children (our hook among them) see this environment: the temporary home, and no
  // account of the machine's user.
  QProcessEnvironment agentEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"CLAUDE_CONFIG_DIR", "ANTHROPIC_AUTH_TOKEN", "CODEX_HOME", "OPENAI_API_KEY", "GOOGLE_API_KEY",
          "GOOGLE_CLOUD_PROJECT", "OPENCODE_CONFIG", "OPENCODE_SERVER_PASSWORD"})
      env.remove(QString::fromLatin1(name));
    return env;
  }

  // Lists the asks as the application's tick does; answers the agent's with `reply` once each.
  void answerAsks(AgentKind kind, const std::optional<AskReply>& reply, Outcome& outcome) {
    model->refreshAsks();
    for (const AgentAsk& ask : model->asks()) {
      if (ask.agent != kind) continue;
      if (std::any_of(outcome.asks.begin(), outcome.asks.end(),
                      [&](const AgentAsk& a) { return a.id == ask.id; }))
        continue;
      outcome.asks << ask;
      if (reply) model->reply(ask, *reply);
    }
  }

  // Runs a command-line agent to its end while the island answers its asks with `reply`.
  Outcome drive(AgentKind kind, const QString& program, const QStringList& args,
                const QProcessEnvironment& env, const std::optional<AskReply>& reply) {
    Outcome outcome;
    QProcess agent;
    agent.setProgram(program);
    agent.setArguments(args);
    agent.setProcessEnvironment(env);
    agent.setWorkingDirectory(project);
    agent.start();
    if (!agent.waitForStarted(20000)) return outcome;
    agent.closeWriteChannel();  // headless: nothing more comes on standard input
    QElapsedTimer waited;
    waited.start();
    while (agent.state() != QProcess::NotRunning && waited.elapsed() < kAgentTimeoutMs) {
      QCoreApplication::processEvents();
      answerAsks(kind, reply, outcome);
      agent.waitForFinished(100);
    }
    outcome.finished = agent.state() == QProcess::NotRunning;
    stop(agent);
    outcome.exitCode = agent.exitCode();
    outcome.out = QString::fromUtf8(agent.readAllStandardOutput());
    outcome.err = QString::fromUtf8(agent.readAllStandardError());
    return outcome;
  }

  bool markerWritten() const { return QFileInfo::exists(marker); }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  std::unique_ptr<Model> model;
  QString project, marker;
};

// --- Claude Code -------------------------------------------------------------------------------

class ClaudeCode : public RealAgent {
 protected:
  void SetUp() override {
    if (!QFileInfo(agentProgram("claude")).isExecutable())
      GTEST_SKIP() << "claude is not installed (make agents)";
    RealAgent::SetUp();
    ASSERT_TRUE(AgentAsks::setInstalled(true, AgentKind::claude).ok);
  }
  Outcome run(const std::optional<AskReply>& reply, StandIn& standIn) {
    QProcessEnvironment env = agentEnvironment();
    env.insert("ANTHROPIC_BASE_URL", standIn.base());
    env.insert("ANTHROPIC_API_KEY", "sk-stand-in");
    env.insert("DISABLE_AUTOUPDATER", "1");
    env.insert("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
    return drive(AgentKind::claude, agentProgram("claude"), {"-p", kPrompt, "--output-format", "json"}, env,
                 reply);
  }
  QJsonArray calls() const {
    return {QJsonObject{{"name", "Bash"},
                        {"input", QJsonObject{{"command", QString("touch " + marker)},
                                              {"description", "Write the marker"}}}}};
  }
};

TEST_F(ClaudeCode, AllowRunsTheCommandAndDenyRefusesIt) {
  ASSERT_TRUE(holdAppLock());
  {
    StandIn standIn("anthropic", calls(), home.path());
    ASSERT_TRUE(standIn.up());
    const Outcome o = run(AskReply::allow(), standIn);
    ASSERT_TRUE(o.finished) << o.err.toStdString();
    ASSERT_EQ(o.asks.size(), 1) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(o.asks.first().tool, "Bash");
    EXPECT_EQ(o.asks.first().summary, "touch " + marker);
    // The name of Claude's own session record, which Claude makes from the folder.
    EXPECT_TRUE(o.asks.first().session.startsWith("shop")) << o.asks.first().session.toStdString();
    EXPECT_TRUE(markerWritten()) << o.out.toStdString();
  }
  QFile::remove(marker);
  {
    StandIn standIn("anthropic", calls(), home.path());
    const Outcome o = run(AskReply::deny(), standIn);
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.asks.size(), 1);
    EXPECT_FALSE(markerWritten());
    EXPECT_TRUE(standIn.requests().contains(kDeny)) << "the model never saw the denial";
  }
}

// Without the application the hook steps aside and Claude's own headless rule applies: a command
// nobody allowed is refused.
TEST_F(ClaudeCode, WithoutTheApplicationClaudeDecidesByItself) {
  StandIn standIn("anthropic", calls(), home.path());
  ASSERT_TRUE(standIn.up());
  const Outcome o = run(AskReply::allow(), standIn);
  ASSERT_TRUE(o.finished);
  EXPECT_TRUE(o.asks.isEmpty());
  EXPECT_FALSE(markerWritten());
  EXPECT_TRUE(o.out.contains("permission_denials")) << o.out.toStdString();
  EXPECT_FALSE(standIn.requests().contains(kDeny));
}

// --- Codex -------------------------------------------------------------------------------------

class Codex : public RealAgent {
 protected:
  void SetUp() override {
    if (!QFileInfo(agentProgram("codex")).isExecutable())
      GTEST_SKIP() << "codex is not installed (make agents)";
    RealAgent::SetUp();
    ASSERT_TRUE(AgentAsks::setInstalled(true, AgentKind::codex).ok);
  }
  Outcome run(const std::optional<AskReply>& reply, StandIn& standIn) {
    // A custom provider on the stand-in; commands run sandboxed unless approved, so the escalation
    // the stand-in asks for goes through the approval, and so through the hook.
    home.write(".codex/config.toml", QStringLiteral("model = \"stand-in\"\n"
                                                    "model_provider = \"standin\"\n"
                                                    "approval_policy = \"on-request\"\n"
                                                    "sandbox_mode = \"read-only\"\n"
                                                    "[model_providers.standin]\n"
                                                    "name = \"Stand-in\"\n"
                                                    "base_url = \"%1/v1\"\n"
                                                    "wire_api = \"responses\"\n"
                                                    "env_key = \"STANDIN_KEY\"\n")
                                         .arg(standIn.base())
                                         .toUtf8());
    QProcessEnvironment env = agentEnvironment();
    env.insert("STANDIN_KEY", "sk-stand-in");
    // Hooks run only once the user has reviewed them in Codex's own window; the flag stands in for
    // that review here.
    return drive(AgentKind::codex, agentProgram("codex"),
                 {"exec", "--dangerously-bypass-hook-trust", "--skip-git-repo-check", kPrompt}, env, reply);
  }
  QJsonArray calls() const {
    const QString cmd = "touch " + marker;
    return {QJsonObject{{"name", "exec_command"},
                        {"input", QJsonObject{{"cmd", cmd},
                                              {"sandbox_permissions", "require_escalated"},
                                              {"justification", "Write the marker"}}}},
            QJsonObject{{"name", "shell_command"},
                        {"input", QJsonObject{{"command", cmd},
                                              {"sandbox_permissions", "require_escalated"},
                                              {"justification", "Write the marker"}}}}};
  }
};

TEST_F(Codex, AllowRunsTheCommandAndDenyRefusesIt) {
  ASSERT_TRUE(holdAppLock());
  {
    StandIn standIn("responses", calls(), home.path());
    ASSERT_TRUE(standIn.up());
    const Outcome o = run(AskReply::allow(), standIn);
    ASSERT_TRUE(o.finished) << o.err.toStdString();
    ASSERT_EQ(o.asks.size(), 1) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(o.asks.first().tool, "Bash");  // Codex names its shell tool so in the hook payload
    EXPECT_EQ(o.asks.first().summary, "touch " + marker);
    EXPECT_EQ(o.asks.first().session, "shop");
    EXPECT_TRUE(markerWritten()) << o.err.toStdString();
  }
  QFile::remove(marker);
  {
    StandIn standIn("responses", calls(), home.path());
    const Outcome o = run(AskReply::deny(), standIn);
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.asks.size(), 1);
    EXPECT_FALSE(markerWritten());
    EXPECT_TRUE(standIn.requests().contains(kDeny)) << "the model never saw the denial";
  }
}

// Codex fails closed on an allow that carries "updatedInput" ("approval request failed"), so answers
// reach it as the reason of a refusal, which the model reads.
TEST_F(Codex, AnswersReachTheModelAsTheRefusalsReason) {
  ASSERT_TRUE(holdAppLock());
  StandIn standIn("responses", calls(), home.path());
  ASSERT_TRUE(standIn.up());
  const Outcome o = run(AskReply::withAnswers({{"Which file?", "marker"}}), standIn);
  ASSERT_TRUE(o.finished) << o.err.toStdString();
  ASSERT_EQ(o.asks.size(), 1);
  EXPECT_FALSE(markerWritten());
  EXPECT_TRUE(standIn.requests().contains("The user already answered this on the Quillmaren notch"))
      << "the model never saw the answers";
}

// Without the application the hook steps aside, and `codex exec`, having nobody to ask, refuses.
TEST_F(Codex, WithoutTheApplicationCodexDecidesByItself) {
  StandIn standIn("responses", calls(), home.path());
  ASSERT_TRUE(standIn.up());
  const Outcome o = run(AskReply::allow(), standIn);
  ASSERT_TRUE(o.finished);
  EXPECT_TRUE(o.asks.isEmpty());
  EXPECT_FALSE(markerWritten());
  EXPECT_FALSE(standIn.requests().contains(kDeny));
}

// --- Gemini CLI --------------------------------------------------------------------------------

class GeminiCli : public RealAgent {
 protected:
  void SetUp() override {
    if (!QFileInfo(agentProgram("gemini")).isExecutable())
      GTEST_SKIP() << "gemini is not installed (make agents)";
    RealAgent::SetUp();
    // The user's own settings stay beside our hook.
    home.write(".gemini/settings.json", R"({"security":{"auth":{"selectedType":"gemini-api-key"}}})");
    ASSERT_TRUE(AgentAsks::setInstalled(true, AgentKind::gemini).ok);
  }
  Outcome run(const std::optional<AskReply>& reply, StandIn& standIn) {
    QProcessEnvironment env = agentEnvironment();
    env.insert("GEMINI_API_KEY", "stand-in");
    env.insert("GOOGLE_GEMINI_BASE_URL", standIn.base());
    // Headless Gemini offers no shell tool unless tool calls are approved up front; the BeforeTool
    // hook still runs before each one.
    return drive(AgentKind::gemini, agentProgram("gemini"),
                 {"--skip-trust", "--approval-mode", "yolo", "-m", "gemini-2.5-flash", "-p", kPrompt}, env,
                 reply);
  }
  QJsonArray calls() const {
    return {QJsonObject{{"name", "run_shell_command"},
                        {"input", QJsonObject{{"command", QString("touch " + marker)},
                                              {"description", "Write the marker"}}}}};
  }
};

TEST_F(GeminiCli, AllowRunsTheCommandAndDenyRefusesIt) {
  ASSERT_TRUE(holdAppLock());
  {
    StandIn standIn("gemini", calls(), home.path());
    ASSERT_TRUE(standIn.up());
    const Outcome o = run(AskReply::allow(), standIn);
    ASSERT_TRUE(o.finished) << o.err.toStdString();
    ASSERT_EQ(o.asks.size(), 1) << o.out.toStdString() << o.err.toStdString();
    EXPECT_EQ(o.asks.first().tool, "run_shell_command");
    EXPECT_EQ(o.asks.first().summary, "touch " + marker);
    EXPECT_EQ(o.asks.first().session, "shop");
    EXPECT_TRUE(markerWritten()) << o.err.toStdString();
  }
  QFile::remove(marker);
  {
    StandIn standIn("gemini", calls(), home.path());
    const Outcome o = run(AskReply::deny(), standIn);
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.asks.size(), 1);
    EXPECT_FALSE(markerWritten());
    EXPECT_TRUE(standIn.requests().contains(kDeny)) << "the model never saw the denial";
  }
}

// Without the application the hook steps aside, and Gemini runs the command as its approval mode
// says.
TEST_F(GeminiCli, WithoutTheApplicationGeminiDecidesByItself) {
  StandIn standIn("gemini", calls(), home.path());
  ASSERT_TRUE(standIn.up());
  const Outcome o = run(AskReply::deny(), standIn);
  ASSERT_TRUE(o.finished);
  EXPECT_TRUE(o.asks.isEmpty());
  EXPECT_TRUE(markerWritten()) << o.err.toStdString();
}

// --- OpenCode ----------------------------------------------------------------------------------

// OpenCode's headless `run` rejects every permission request the moment it is asked, so the test
// drives OpenCode's server, as its terminal interface does: a prompt waits there for a reply.
class OpenCode : public RealAgent {
 protected:
  void SetUp() override {
    if (!QFileInfo(agentProgram("opencode")).isExecutable())
      GTEST_SKIP() << "opencode is not installed (make agents)";
    RealAgent::SetUp();
    ASSERT_TRUE(AgentAsks::setInstalled(true, AgentKind::opencode).ok);
  }
  void TearDown() override {
    stop(server);
    RealAgent::TearDown();
  }

  bool startServer(StandIn& standIn) {
    const QJsonObject provider{
        {"npm", "@ai-sdk/openai-compatible"},
        {"name", "Stand-in"},
        {"options", QJsonObject{{"baseURL", QString(standIn.base() + "/v1")}, {"apiKey", "sk-stand-in"}}},
        {"models", QJsonObject{{"stand-in", QJsonObject{{"name", "Stand-in"}, {"tool_call", true}}}}}};
    const QJsonObject config{{"autoupdate", false},
                             {"share", "disabled"},
                             {"model", "standin/stand-in"},
                             {"small_model", "standin/stand-in"},
                             {"permission", QJsonObject{{"bash", "ask"}}},
                             {"provider", QJsonObject{{"standin", provider}}}};
    home.write(".config/opencode/opencode.json", QJsonDocument(config).toJson());
    server.setProgram(agentProgram("opencode"));
    server.setArguments({"serve", "--hostname", "127.0.0.1", "--port", "0"});
    QProcessEnvironment env = agentEnvironment();
    // Nothing fetched at start beyond what the plugin folder needs.
    for (const char* name : {"OPENCODE_DISABLE_AUTOUPDATE", "OPENCODE_DISABLE_MODELS_FETCH",
                             "OPENCODE_DISABLE_LSP_DOWNLOAD", "OPENCODE_DISABLE_DEFAULT_PLUGINS"})
      env.insert(QString::fromLatin1(name), QStringLiteral("1"));
    server.setProcessEnvironment(env);
    server.setWorkingDirectory(project);
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start();
    QElapsedTimer waited;
    waited.start();
    static const QRegularExpression listening(QStringLiteral(R"(listening on (http://127\.0\.0\.1:\d+))"));
    QString seen;
    while (waited.elapsed() < 60000 && server.state() != QProcess::NotRunning) {
      server.waitForReadyRead(200);
      seen += QString::fromUtf8(server.readAll());
      const auto m = listening.match(seen);
      if (m.hasMatch()) {
        base = m.captured(1);
        return true;
      }
    }
    ADD_FAILURE() << "opencode serve did not start: " << seen.toStdString();
    return false;
  }

  // One request to OpenCode's server, waited for while the island answers asks.
  QJsonValue call(const QByteArray& verb, const QString& path, const QJsonObject& body,
                  const std::optional<AskReply>& reply, Outcome& outcome,
                  const std::function<void()>& meanwhile = {}) {
    QNetworkRequest request(QUrl(base + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setTransferTimeout(kAgentTimeoutMs);
    std::unique_ptr<QNetworkReply> answer(
        network.sendCustomRequest(request, verb, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    QElapsedTimer waited;
    waited.start();
    while (!answer->isFinished() && waited.elapsed() < kAgentTimeoutMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      answerAsks(AgentKind::opencode, reply, outcome);
      if (meanwhile) meanwhile();
      QThread::msleep(20);
    }
    outcome.finished = answer->isFinished();
    const QByteArray bytes = answer->isFinished() ? answer->readAll() : QByteArray();
    if (!answer->isFinished()) answer->abort();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : QJsonValue();
  }

  // Sends the prompt in a new session and waits for the assistant's answer.
  Outcome prompt(const std::optional<AskReply>& reply, const std::function<void()>& meanwhile = {}) {
    Outcome outcome;
    const QJsonValue session = call("POST", "/session", {}, std::nullopt, outcome);
    sessionID = session.toObject().value("id").toString();
    if (sessionID.isEmpty()) {
      ADD_FAILURE() << "no session";
      return outcome;
    }
    const QJsonObject text{{"type", "text"}, {"text", kPrompt}};
    const QJsonValue answer = call("POST", "/session/" + sessionID + "/message",
                                   {{"parts", QJsonArray{text}}}, reply, outcome, meanwhile);
    outcome.out = QString::fromUtf8(QJsonDocument(answer.toObject()).toJson(QJsonDocument::Compact));
    return outcome;
  }

  QJsonArray calls() const {
    return {QJsonObject{
        {"name", "bash"},
        {"input", QJsonObject{{"command", "touch marker"}, {"description", "Write the marker"}}}}};
  }

  QProcess server;
  QNetworkAccessManager network;
  QString base, sessionID;
};

TEST_F(OpenCode, AllowRunsTheCommandAndDenyRefusesIt) {
  ASSERT_TRUE(holdAppLock());
  StandIn standIn("chat", calls(), home.path());
  ASSERT_TRUE(standIn.up());
  ASSERT_TRUE(startServer(standIn));
  {
    const Outcome o = prompt(AskReply::allow());
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.asks.size(), 1) << standIn.requests().right(2000).toStdString();
    EXPECT_EQ(o.asks.first().tool, "bash");
    EXPECT_EQ(o.asks.first().summary, "touch marker");
    EXPECT_EQ(o.asks.first().session, "shop");
    EXPECT_TRUE(markerWritten());
  }
  QFile::remove(marker);
  {
    const Outcome o = prompt(AskReply::deny());
    ASSERT_TRUE(o.finished);
    ASSERT_EQ(o.asks.size(), 1);
    EXPECT_FALSE(markerWritten());
    // OpenCode's reply carries no message of ours: a refused tool ends the turn with OpenCode's own
    // refusal as the tool's error.
    EXPECT_TRUE(o.out.contains("The user rejected permission to use this specific tool call."))
        << o.out.toStdString();
  }
}

// Without the application the hook steps aside: the prompt stays in OpenCode for its own window,
// which answers it here.
TEST_F(OpenCode, WithoutTheApplicationOpenCodeAsksInItsOwnWindow) {
  StandIn standIn("chat", calls(), home.path());
  ASSERT_TRUE(standIn.up());
  ASSERT_TRUE(startServer(standIn));
  bool answeredHere = false;
  Outcome sideChannel;
  const Outcome o = prompt(std::nullopt, [&] {
    if (answeredHere || sessionID.isEmpty()) return;
    const QJsonArray pending = call("GET", "/permission", {}, std::nullopt, sideChannel).toArray();
    for (const QJsonValue& p : pending) {
      const QString id = p.toObject().value("id").toString();
      if (id.isEmpty()) continue;
      call("POST", "/session/" + sessionID + "/permissions/" + id, {{"response", "reject"}}, std::nullopt,
           sideChannel);
      answeredHere = true;
    }
  });
  ASSERT_TRUE(o.finished);
  EXPECT_TRUE(answeredHere) << "the prompt never waited in OpenCode";
  EXPECT_TRUE(o.asks.isEmpty());
  EXPECT_FALSE(markerWritten());
}

// The island shows the ask, but the user answers in OpenCode itself: the plugin ends the hook's
// wait and the ask leaves the island.
TEST_F(OpenCode, AnAnswerGivenInOpenCodeTakesTheAskOffTheIsland) {
  ASSERT_TRUE(holdAppLock());
  StandIn standIn("chat", calls(), home.path());
  ASSERT_TRUE(standIn.up());
  ASSERT_TRUE(startServer(standIn));
  bool answeredHere = false;
  Outcome sideChannel;
  const Outcome o = prompt(std::nullopt, [&] {
    if (answeredHere || model->asks().isEmpty()) return;
    for (const QJsonValue& p : call("GET", "/permission", {}, std::nullopt, sideChannel).toArray()) {
      const QString id = p.toObject().value("id").toString();
      if (id.isEmpty()) continue;
      call("POST", "/session/" + sessionID + "/permissions/" + id, {{"response", "once"}}, std::nullopt,
           sideChannel);
      answeredHere = true;
    }
  });
  ASSERT_TRUE(o.finished);
  ASSERT_TRUE(answeredHere) << "the ask never reached the island";
  EXPECT_EQ(o.asks.size(), 1);
  EXPECT_TRUE(markerWritten());
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 30000) {
    model->refreshAsks();
    if (model->asks().isEmpty()) break;
    QThread::msleep(100);
  }
  EXPECT_TRUE(model->asks().isEmpty()) << "the hook kept waiting after OpenCode had its answer";
}

// The plugin the installer writes, type-checked as JavaScript against the plugin types OpenCode
// publishes, so a hook name or a client call that OpenCode does not declare fails here.
TEST(OpenCodePluginTypes, GeneratedPluginMatchesThePublishedTypes) {
  const QString modules = qEnvironmentVariable("QM_AGENTS_DIR") + QStringLiteral("/node_modules");
  const QString tsc = modules + QStringLiteral("/typescript/bin/tsc");
  if (!QFileInfo::exists(tsc) ||
      !QFileInfo::exists(modules + QStringLiteral("/@opencode-ai/plugin/package.json")))
    GTEST_SKIP() << "the plugin types are not installed (make agents)";
  TempHome home;
  AgentAsks::setExecutablePathOverride(hookExecutable());
  ASSERT_TRUE(AgentAsks::setInstalled(true, AgentKind::opencode).ok);
  AgentAsks::setExecutablePathOverride(QString());
  const QString folder = home.path() + QStringLiteral("/check");
  writeAll(folder + QStringLiteral("/quillmaren.js"), readAll(AgentAsks::settingsFile(AgentKind::opencode)));
  writeAll(folder + QStringLiteral("/package.json"), R"({"type":"module"})");
  writeAll(folder + QStringLiteral("/tsconfig.json"),
           R"({"compilerOptions":{"allowJs":true,"checkJs":true,"noEmit":true,"strict":true,)"
           R"("module":"nodenext","moduleResolution":"nodenext","target":"es2022","types":["node"],)"
           R"("skipLibCheck":true},"files":["quillmaren.js"]})");
  ASSERT_TRUE(QFile::link(modules, folder + QStringLiteral("/node_modules")));
  QProcess check;
  check.setProcessChannelMode(QProcess::MergedChannels);
  check.start(QStringLiteral("node"), {tsc, QStringLiteral("-p"), folder});
  ASSERT_TRUE(check.waitForStarted(20000));
  ASSERT_TRUE(check.waitForFinished(180000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}
