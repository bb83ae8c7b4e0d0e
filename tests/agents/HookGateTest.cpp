// The installed command's own part of the hook: with no application it must print exactly what the
// whole hook prints, find the application's lock wherever the application put it, and load no Qt.
#include "agents/AgentAsks.h"
#include "agents/HookGate.h"
#include "agents/HookProcess.h"
#include "platform/AppLock.h"
#include "platform/Paths.h"
#include "support/EnvVar.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {
QString binary(const char* name) {
  return qEnvironmentVariable("QM_BINARY_DIR") + "/src/" + name;
}

struct Ran {
  bool ended = false;
  int code = -1;
  QByteArray out, err;
};

Ran run(const QString& program, const QStringList& args, const QByteArray& input,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  Ran r;
  if (!p.waitForStarted(10000)) return r;
  p.write(input);
  while (p.bytesToWrite() > 0 && p.waitForBytesWritten(5000)) {
  }
  p.closeWriteChannel();
  r.ended = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit;
  r.code = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// The paths one to a line, in order, for a readable comparison.
std::string sorted(QStringList paths) {
  paths.sort();
  return paths.join('\n').toStdString();
}

class HookGateTest : public ::testing::Test {
 protected:
  TempHome home;
  void TearDown() override { releaseAppLock(); }
};
}  // namespace

// With no application, whatever the agent, its payload and Antigravity's own settings, the command
// prints what the whole hook prints, byte for byte, and writes no ask.
TEST_F(HookGateTest, NoApplicationAnswerIsTheWholeHooksByteForByte) {
  ASSERT_FALSE(appIsRunning());
  const QString config = ".gemini/config/config.json";
  const QByteArray turbo = R"({"userSettings":{"permissionPreset":"AGENT_PERMISSION_PRESET_TURBO"}})";
  struct Settings {
    const char* name;
    std::optional<QByteArray> bytes;  // nothing: a folder where the file should be
  };
  const std::vector<Settings> antigravitySettings = {
      {"no settings", QByteArray()},
      {"turbo", turbo},
      {"turbo escaped", R"({"userSettings":{"permissionPreset":"\u0041GENT_PERMISSION_PRESET_TURBO"}})"},
      {"turbo outside userSettings", R"({"permissionPreset":"AGENT_PERMISSION_PRESET_TURBO"})"},
      {"asks", R"({"userSettings":{"permissionPreset":"AGENT_PERMISSION_PRESET_DEFAULT"}})"},
      {"not json", "turbo bypassPermissions"},
      {"a folder", std::nullopt},
  };
  const std::vector<std::pair<const char*, QByteArray>> inputs = {
      {"empty", ""},
      {"not json", "not json"},
      {"a list", "[1,2]"},
      {"wrong types",
       R"({"hook_event_name":7,"tool_name":["Bash"],"toolCall":"x","permission_mode":false,"cwd":3})"},
      {"unexpected event", R"({"hook_event_name":"AfterTool","tool_name":"Bash"})"},
      {"codex bypass", R"({"hook_event_name":"PermissionRequest","permission_mode":"bypassPermissions",)"
                       R"("tool_name":"exec_command"})"},
      {"question in bypass", R"({"permission_mode":"bypassPermissions","tool_name":"request_user_input"})"},
      {"antigravity command", R"({"toolCall":{"name":"run_command","args":{"CommandLine":"ls"}}})"},
      {"antigravity question", R"({"toolCall":{"name":"ask_question","args":{}}})"},
      {"question by tool_name", R"({"hook_event_name":"PreToolUse","tool_name":"ask_question"})"},
      {"claude ask", fixture("agents/hooks/claude-permission-bash.json")},
      {"antigravity ask", fixture("agents/hooks/antigravity-pre-tool-use.json")},
      {"cursor ask", fixture("agents/hooks/cursor-before-shell-execution.json")},
      {"opencode ask", fixture("agents/hooks/opencode-permission-asked.json")},
  };
  const QStringList agents = {"claude", "codex",    "gemini",  "antigravity",
                              "cursor", "opencode", "copilot", ""};

  auto check = [&](const QString& agent, const char* settings, const char* inputName,
                   const QByteArray& input) {
    AgentAsks::HookOptions options;
    options.deadlineSeconds = 5;
    const QByteArray expected = AgentAsks::hookRun(agent, input, options);
    const Ran ran = run(binary("quillmaren"), {"--hook", agent}, input);
    const std::string where = agent.toStdString() + ", " + settings + ", " + inputName;
    EXPECT_TRUE(ran.ended) << where;
    EXPECT_EQ(ran.code, 0) << where;
    EXPECT_EQ(ran.out, expected) << where;
    EXPECT_EQ(ran.err, QByteArray()) << where;
    return ran.out;
  };

  home.write(config, turbo);
  for (const QString& agent : agents) {
    for (const auto& [name, input] : inputs) check(agent, "turbo", name, input);
  }
  for (const Settings& s : antigravitySettings) {
    QFile::remove(home.path() + "/" + config);
    QDir(home.path() + "/" + config).removeRecursively();
    if (!s.bytes)
      QDir().mkpath(home.path() + "/" + config);
    else if (!s.bytes->isNull())
      home.write(config, *s.bytes);
    for (const auto& [name, input] : inputs) {
      const QByteArray out = check("antigravity", s.name, name, input);
      // The settings that approve by themselves do reach the answer that depends on the payload.
      const QByteArray settingsName(s.name);
      if ((settingsName == "turbo" || settingsName == "turbo escaped") &&
          QByteArray(name) == "antigravity command") {
        EXPECT_EQ(out, "{\"decision\":\"allow\"}\n");
      }
    }
  }
  // No agent named at all: Claude's answer.
  const Ran bare = run(binary("quillmaren"), {"--hook"}, inputs.back().second);
  EXPECT_TRUE(bare.ended && bare.code == 0 && bare.out.isEmpty() && bare.err.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(AgentAsks::dir()));
}

TEST(HookGate, CleansPathsAsQtDoes) {
  for (const char* path : {"", ".", "/", "//", "/a/./b/", "/..", "/../..", "/a/b/../../../c", "a/b/../../..",
                           "./a", "./..", "a/./../.", "a//b", "../a/../b", ":foo", ":/x/../y", "~/x", "a\\b"})
    EXPECT_EQ(QString::fromStdString(HookGate::cleanPath(path)), QDir::cleanPath(QString::fromUtf8(path)))
        << path;
}

// Wherever the application put its lock (the runtime folder, the temp folder's private name, or the
// state folder when that name was taken), the command looks at the same files and sees it held.
TEST_F(HookGateTest, FindsTheLockWhereTheApplicationPutIt) {
  QTemporaryDir tmp;
  const QByteArray uid = QByteArray::number(::getuid());
  struct Case {
    const char* name;
    QByteArray runtime, tmpdir, state;  // below the case's own folder, "@" standing for it; null: unset
    enum { none, squat, openName } shared = none;
  };
  const std::vector<Case> cases = {
      {"runtime folder", "@/run//x/../", "@", {}},
      {"relative runtime folder is ignored", "run", "@", {}},
      {"empty runtime folder", "", "@", {}},
      {"temp folder", {}, "@", {}},
      {"temp folder through a link", {}, "@/link/", {}},
      {"temp folder name squatted", {}, "@", {}, Case::squat},
      {"temp folder name squatted, relative state folder", {}, "@", "state", Case::squat},
      {"temp folder name squatted, state folder set", {}, "@", "@/state/./", Case::squat},
      {"temp folder name open to others", {}, "@", {}, Case::openName},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A folder of its own for each case: the application chooses its folder once per temp folder.
    const QByteArray base = QFile::encodeName(tmp.path()) + "/case" + QByteArray::number(++n);
    QDir().mkpath(QFile::decodeName(base + "/real"));
    ASSERT_TRUE(QFile::link(QFile::decodeName(base + "/real"), QFile::decodeName(base + "/link")));
    const QByteArray shared = (c.tmpdir.startsWith("@/link") ? base + "/real" : base) + "/quillmaren-" + uid;
    if (c.shared == Case::squat) {
      QFile f(QFile::decodeName(shared));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    } else if (c.shared == Case::openName) {
      QDir().mkpath(QFile::decodeName(shared));
      ::chmod(shared.constData(), 0755);
    }
    auto value = [&](const QByteArray& v) { return v.isNull() ? v : QByteArray(v).replace("@", base); };
    EnvVar runtime("XDG_RUNTIME_DIR", value(c.runtime));
    EnvVar tmpdir("TMPDIR", value(c.tmpdir));
    std::optional<EnvVar> state;
    if (!c.state.isNull()) state.emplace("XDG_STATE_HOME", value(c.state));

    // First the application's own look, which makes the temp folder's private name when it can
    // (the command never makes it: a folder it would have to make holds no lock).
    const QStringList fromPaths = Paths::lockFileCandidates();
    QStringList fromGate;
    for (const std::string& p : HookGate::lockFileCandidates()) fromGate.append(QString::fromStdString(p));
    EXPECT_EQ(sorted(fromGate), sorted(fromPaths)) << c.name;
    EXPECT_FALSE(HookGate::appIsRunning()) << c.name;
    ASSERT_TRUE(holdAppLock()) << c.name;
    EXPECT_TRUE(HookGate::appIsRunning()) << c.name;
    releaseAppLock();
    EXPECT_FALSE(HookGate::appIsRunning()) << c.name;
  }
}

// The command maps no Qt, and so none of what Qt pulls in (ICU, GLib), on its way to an answer.
TEST_F(HookGateTest, TheCommandLoadsNoQt) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_DEBUG", "files");
  const Ran ran = run(binary("quillmaren"), {"--hook", "claude"},
                      fixture("agents/hooks/claude-permission-bash.json"), env);
  ASSERT_TRUE(ran.ended);
  EXPECT_TRUE(ran.out.isEmpty());
  ASSERT_TRUE(ran.err.contains("file=libc.so.6")) << "the loader reported nothing: " << ran.err.toStdString();
  for (const char* lib : {"libQt6", "libicu", "libglib"})
    EXPECT_FALSE(ran.err.contains(lib)) << lib << " loaded:\n" << ran.err.toStdString();
}

// The hook program counts its deadline from when the command began: handed a payload after that
// deadline passed, it asks nobody and gives the pass answer.
TEST_F(HookGateTest, HookProgramCountsTheDeadlineFromTheCommandsStart) {
  ASSERT_TRUE(holdAppLock());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(AgentAsks::kDeadlineVariable, "5");
  const QByteArray payload = fixture("agents/hooks/cursor-before-shell-execution.json");
  const QString late = QString::number(HookGate::monotonicMs() - 6000);
  const Ran ran = run(binary("quillmaren-hook"), {"--hook", "cursor", "--started", late}, payload, env);
  ASSERT_TRUE(ran.ended);
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(ran.out, "{\"permission\":\"ask\"}\n");
  EXPECT_EQ(ran.err, QByteArray());
  EXPECT_FALSE(QFileInfo::exists(AgentAsks::dir()));
}
