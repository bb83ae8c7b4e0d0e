/*
 * Exercises the helpers that find agent tools, judge sign-in and trust, choose a terminal, write
 * setup scripts, send a Codex reply and pick an agent's item. Tests that need tools fill a fakebin
 * folder in a temporary home and point PATH at it, so the home and the variables come before the
 * helper call. Results are checked through return values and through the files left in that home.
 * The executable path and the terminal launcher are replaced through setters that outlive a single
 * call, and the tests clear them again at the end.
 */
#include "agents/AgentTools.h"
#include "agents/HookInstaller.h"
#include "l10n/L10n.h"
#include "platform/Paths.h"
#include "support/EnvVar.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace AgentAsks;

namespace {
// Writes a small script and returns its path, creating the parent folders first. Truncate lets a
// second call on the same path swap the body. Qt keeps permissions as hex digits for owner, user,
// group and other, so 0x7555 is mode 0755 on disk and 0x6444 is 0644.
QString makeTool(const QString& path, const QByteArray& body = "#!/bin/sh\nexit 0\n",
                 bool executable = true) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(body);
  f.close();
  QFile::setPermissions(path,
                        executable ? QFileDevice::Permissions(0x7555) : QFileDevice::Permissions(0x6444));
  return path;
}

// A file that cannot be opened reads as empty, so compare with expected text rather than with
// emptiness to prove that it exists.
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Local to this test, so agentItem has to accept lists of any type with suitable fields.
struct Item {
  QString name;
  std::optional<QString> cli;
  QString kind;
  QString process;
  std::optional<QString> args;
};
}  // namespace

TEST(AgentTools, ToolsAreFoundInTheUsualFoldersBeforePath) {
  TempHome home;
  const QString bin = home.path() + "/fakebin";
  // The second entry is relative on purpose: the last check expects toolFolders to leave it out.
  EnvVar path("PATH", QFile::encodeName(bin + ":relative/bin"));
  const QString local = makeTool(home.path() + "/.local/bin/codex");
  makeTool(bin + "/codex");
  EXPECT_EQ(cli("codex"), local);

  // A file that is not executable, or a folder, is skipped; the next folder's tool is taken.
  makeTool(home.path() + "/.local/bin/gemini", "#!/bin/sh\n", false);
  // A folder usually carries execute bits too, so an execute check alone would accept this one.
  QDir().mkpath(home.path() + "/.npm-global/bin/gemini");
  const QString pathGemini = makeTool(bin + "/gemini");
  EXPECT_EQ(cli("gemini"), pathGemini);

  const QString npm = makeTool(home.path() + "/.npm-global/bin/opencode");
  EXPECT_EQ(cli("opencode"), npm);
  EXPECT_FALSE(cli("claude"));
  // From fakebin this name leads back to fakebin/codex, which exists and is executable, so the
  // refusal comes from the name and not from a missing file.
  EXPECT_FALSE(cli("../fakebin/codex"));
  EXPECT_FALSE(toolFolders().contains("relative/bin"));
}

TEST(AgentTools, CodexTrustNeedsTheStateSectionAtTheLineStart) {
  TempHome home;
  struct Case {
    const char* config;
    bool trusted;
  };
  // The second case has a real state section, but the hook's name stands only in a value; the next
  // two have the right header behind spaces or a comment sign.
  const Case cases[] = {
      {"[hooks.state.\"/home/u/.codex/hooks.json:permission_request:0\"]\ntrusted_hash = \"x\"\n", true},
      {"model = \"o3\"\n\n[hooks.state.a]\nnote = \"hooks.json:permission_request\"\n", false},
      {"  [hooks.state.\"hooks.json:permission_request\"]\n", false},
      {"# [hooks.state.\"hooks.json:permission_request\"]\n", false},
      {"", false},
  };
  EXPECT_FALSE(codexTrusted());  // no file
  // The same file is rewritten in each round, and the answer goes from true to false, so
  // codexTrusted must read it anew on each call.
  for (const Case& c : cases) {
    home.write(".codex/config.toml", c.config);
    EXPECT_EQ(codexTrusted(), c.trusted) << c.config;
  }
}

TEST(AgentTools, GeminiSignInFromKeyOrSettings) {
  TempHome home;
  {
    // An empty string sets the variable to nothing, while the null QByteArray further down removes
    // it. The inner block ends the first override before the second begins.
    EnvVar key("GEMINI_API_KEY", "");
    EXPECT_TRUE(geminiSignedIn());  // set, even empty
  }
  EnvVar key("GEMINI_API_KEY", QByteArray());
  EXPECT_FALSE(geminiSignedIn());
  home.write(".gemini/settings.json", R"({"security":{"auth":{"selectedType":"oauth-personal"}}})");
  EXPECT_TRUE(geminiSignedIn());
}

TEST(AgentTools, SetupStepsOnlyForInstalledAgents) {
  TempHome home;
  setExecutablePathOverride("/usr/bin/quillmaren");
  const QString bin = home.path() + "/fakebin";
  EnvVar path("PATH", QFile::encodeName(bin));
  EnvVar key("GEMINI_API_KEY", QByteArray());

  // Gemini not installed: no step although not signed in.
  EXPECT_FALSE(setupStep(AgentKind::gemini));
  makeTool(bin + "/gemini");
  EXPECT_EQ(setupStep(AgentKind::gemini), (SetupStep{L("Chưa đăng nhập"), L("Đăng nhập"), "gemini"}));
  // Here selectedType sits at the top level, not under security.auth as in the sign-in test; both
  // forms count as signed in.
  home.write(".gemini/settings.json", R"({"selectedType":"gemini-api-key"})");
  EXPECT_FALSE(setupStep(AgentKind::gemini));

  // Codex hook not installed: no step although untrusted.
  EXPECT_FALSE(setupStep(AgentKind::codex));
  // Must succeed before the next check, because the trust step appears only once the hook is in
  // place.
  ASSERT_TRUE(setInstalled(true, AgentKind::codex).ok);
  EXPECT_EQ(setupStep(AgentKind::codex), (SetupStep{L("Chưa Trust trong Codex"), L("Mở Codex"), "codex"}));
  // This key has a "~" path and two trailing numbers, while the trust test uses a full path and
  // one number. Both count, so the match cannot depend on the whole key.
  home.write(".codex/config.toml", "[hooks.state.\"~/.codex/hooks.json:permission_request:0:0\"]\n");
  EXPECT_FALSE(setupStep(AgentKind::codex));

  for (AgentKind kind : {AgentKind::claude, AgentKind::antigravity, AgentKind::cursor, AgentKind::opencode})
    EXPECT_FALSE(setupStep(kind));
  // Clears the override so that later tests in this process do not inherit it.
  setExecutablePathOverride(QString());
}

TEST(AgentTools, TerminalChoiceFollowsTheUsersWishThenTheCommonOnes) {
  TempHome home;
  const QString bin = home.path() + "/fakebin";
  EnvVar path("PATH", QFile::encodeName(bin));
  const QString s = "/tmp/x-setup.command";
  {
    EnvVar terminal("TERMINAL", QByteArray());
    EXPECT_FALSE(terminalFor(s));  // nothing installed
  }
  const QString xterm = makeTool(bin + "/xterm");
  const QString kitty = makeTool(bin + "/kitty");
  // Created after xterm and kitty yet expected first, so the choice follows a fixed preference and
  // not the age of the files.
  const QString gnome = makeTool(bin + "/gnome-terminal");
  const QString mine = makeTool(bin + "/myterm");

  struct Case {
    QByteArray terminalVar;
    TerminalLaunch expected;
  };
  // Each row pairs a TERMINAL value with the program and arguments expected. For "myterm --hold"
  // the first word is looked up in PATH, the rest stays in front, and "-e" and the script follow.
  const Case cases[] = {
      {QByteArray(), {gnome, {"--", s}}},              // the first of the common ones present
      {"kitty", {kitty, {s}}},                         // $TERMINAL, with its own way to run a program
      {"myterm --hold", {mine, {"--hold", "-e", s}}},  // unknown ones get "-e", their own options kept
      {QFile::encodeName(xterm), {xterm, {"-e", s}}},  // a full path
      {"no-such-terminal", {gnome, {"--", s}}},        // not found: the list goes on
  };
  for (const Case& c : cases) {
    EnvVar terminal("TERMINAL", c.terminalVar);
    EXPECT_EQ(terminalFor(s), c.expected) << c.terminalVar.data();
  }
  EnvVar terminal("TERMINAL", QByteArray());
  // Added only after the loop: it outranks gnome-terminal, so having it earlier would change the
  // first and last rows.
  const QString x = makeTool(bin + "/x-terminal-emulator");
  EXPECT_EQ(terminalFor(s), (TerminalLaunch{x, {"-e", s}}));
}

TEST(AgentTools, SetupScriptOpensInATerminalOrIsShown) {
  TempHome home;
  const QString bin = home.path() + "/fakebin";
  EnvVar path("PATH", QFile::encodeName(bin));
  EnvVar terminal("TERMINAL", QByteArray());
  const QString xterm = makeTool(bin + "/xterm");
  const QString script = Paths::runtimeDir() + "/setup/gemini-setup.command";

  QList<TerminalLaunch> started;
  bool startResult = true;
  // Records each launch instead of opening a window, and returns startResult to play success or
  // failure. It captures locals by reference, so it must be removed before the test returns.
  setTerminalLauncher([&](const TerminalLaunch& l) {
    started.append(l);
    return startResult;
  });

  {
    // No display: nothing is started and the script's path is handed back to be shown.
    EnvVar display("DISPLAY", QByteArray());
    // Both display variables have to be gone, since either one could stand for a usable display.
    EnvVar wayland("WAYLAND_DISPLAY", QByteArray());
    EXPECT_EQ(openInTerminal("gemini"), script);
    EXPECT_TRUE(started.isEmpty());
  }
  // The script is written even when no terminal starts, because the user is given its path to run
  // by hand.
  const QByteArray content = readBytes(script);
  EXPECT_TRUE(content.startsWith("#!/bin/sh -l\ncd ~\n"));
  EXPECT_TRUE(content.endsWith("\ngemini\n"));
  EXPECT_FALSE(content.contains("zsh"));
  // The mask drops the owner digit, which leaves user, group and other to compare as 755.
  EXPECT_EQ(QFileInfo(script).permissions() & 0x0777, QFileDevice::Permissions(0x0755));

  EnvVar display("DISPLAY", ":99");
  // With a display set and a launcher that reports success there is no path to show, so the result
  // is nullopt.
  EXPECT_EQ(openInTerminal("gemini"), std::nullopt);
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(started.first(), (TerminalLaunch{xterm, {"-e", script}}));

  startResult = false;  // the terminal would not start
  EXPECT_EQ(openInTerminal("codex"), Paths::runtimeDir() + "/setup/codex-setup.command");
  setTerminalLauncher({});

  // The command never escapes the folder through its file name.
  EXPECT_EQ(setupScriptPath("../x y"), Paths::runtimeDir() + "/setup/.._x_y-setup.command");
}

// A link planted where the script goes (here at the old place in the data folder, and at the
// script's own name) is never written through: the victim's files stay as they were.
TEST(AgentTools, SetupScriptNeverWritesThroughALinkOrIntoASharedFolder) {
  TempHome home;
  EnvVar display("DISPLAY", QByteArray());
  EnvVar wayland("WAYLAND_DISPLAY", QByteArray());
  const QString bashrc = home.write(".bashrc", "# mine\n");
  QDir().mkpath(Paths::appSupport());
  ASSERT_TRUE(QFile::link(bashrc, Paths::appSupport() + "/gemini-setup.command"));
  const QString script = setupScriptPath("gemini");
  QDir().mkpath(QFileInfo(script).absolutePath());
  // An ordinary open for writing would follow this link and overwrite .bashrc.
  ASSERT_TRUE(QFile::link(bashrc, script));
  EXPECT_EQ(openInTerminal("gemini"), script);
  EXPECT_EQ(readBytes(bashrc), "# mine\n");
  // The script is made executable, so an execute bit on .bashrc would show that the permission
  // change went through the link.
  EXPECT_EQ(QFileInfo(bashrc).permissions() & QFileDevice::ExeOwner, QFileDevice::Permissions());
  EXPECT_FALSE(QFileInfo(script).isSymLink());
  EXPECT_TRUE(readBytes(script).endsWith("\ngemini\n"));
  // The mask keeps the group and other digits; both must be zero, so only the owner can enter the
  // folder.
  EXPECT_EQ(QFileInfo(QFileInfo(script).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());

  // A folder others may enter is closed first; a link in its place stops everything.
  QFile::setPermissions(QFileInfo(script).absolutePath(), QFileDevice::Permissions(0x7777));
  EXPECT_EQ(openInTerminal("gemini"), script);
  EXPECT_EQ(QFileInfo(QFileInfo(script).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
  QDir(QFileInfo(script).absolutePath()).removeRecursively();
  const QString elsewhere = home.path() + "/elsewhere";
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::link(elsewhere, QFileInfo(script).absolutePath()));
  // Without a display nullopt cannot mean that a terminal started, as it does in the test above.
  // It means there is no script to show, which the empty target folder and the log line confirm.
  EXPECT_EQ(openInTerminal("gemini"), std::nullopt);
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  EXPECT_TRUE(home.read(".local/state/Quillmaren/logs/app.log").contains("its folder is not private"));
}

TEST(AgentTools, CodexReplyRunsTheToolAndLogsTheOutcome) {
  TempHome home;
  const QString bin = home.path() + "/fakebin";
  EnvVar path("PATH", QFile::encodeName(bin));
  const QString log = Paths::logFolder() + "/asks.log";

  EXPECT_EQ(codexReplyNow("th-1", "yes"), QString());  // no codex: nothing happens
  // Prints its arguments to stdout, a word to stderr, and exits with 3, so that the log line can
  // be checked for all three.
  makeTool(bin + "/codex", "#!/bin/sh\necho \"args: $*\"\necho oops >&2\nexit 3\n");
  // codex is installed by now, so the empty result comes from the empty thread or message. None of
  // the calls so far may create the log.
  EXPECT_EQ(codexReplyNow("", "yes"), QString());
  EXPECT_EQ(codexReplyNow("th-1", ""), QString());
  EXPECT_FALSE(QFileInfo::exists(log));

  const QString line = codexReplyNow("th-1", "Use the blue one");
  EXPECT_TRUE(
      line.startsWith("codex queue th-1 → exit 3 args: queue --thread th-1 --message Use the blue one\n"))
      << line.toStdString();
  EXPECT_TRUE(line.contains("oops"));
  EXPECT_TRUE(QString::fromUtf8(readBytes(log)).contains("codex queue th-1 → exit 3"));

  // The file is still executable and therefore found, but the system cannot run its missing
  // interpreter, which gives the failed-to-start message instead of an exit code.
  makeTool(bin + "/codex", "#!/nonexistent/interpreter\n");
  EXPECT_TRUE(codexReplyNow("th-2", "x").startsWith("codex queue failed to start: "));
}

TEST(AgentTools, AgentItemPrefersTheUsersOwnItem) {
  const QList<Item> presets{
      {"Claude Code", "claude", "claude", "claude", std::nullopt},
      {"Codex CLI", "codex", "codex", "codex", std::nullopt},
      {"Agy", "agy", "process", "node", QString("antigravity")},
      {"Cursor Agent", "cursor-agent", "process", "cursor-agent", std::nullopt},
  };
  // Not added by the user: the preset stands in.
  EXPECT_EQ(agentItem(AgentKind::claude, presets, QList<Item>{})->name, "Claude Code");
  EXPECT_EQ(agentItem(AgentKind::cursor, presets, QList<Item>{})->name, "Cursor Agent");
  // Neither list holds an item for this agent, so there is nothing to return.
  EXPECT_FALSE(agentItem(AgentKind::opencode, presets, QList<Item>{}));

  // The first entry runs the same process as the Agy preset but with other arguments, so it must
  // be passed over for the third. Names and cli differ from the presets and do not prevent a
  // match.
  const QList<Item> items{
      {"My Agy", std::nullopt, "process", "node", QString("antigravity --x")},  // other arguments
      {"Work Claude", std::nullopt, "claude", "claude", std::nullopt},
      {"Agy at work", std::nullopt, "process", "node", QString("antigravity")},
  };
  EXPECT_EQ(agentItem(AgentKind::claude, presets, items)->name, "Work Claude");
  EXPECT_EQ(agentItem(AgentKind::antigravity, presets, items)->name, "Agy at work");
  EXPECT_EQ(agentItem(AgentKind::codex, presets, items)->name, "Codex CLI");
}
