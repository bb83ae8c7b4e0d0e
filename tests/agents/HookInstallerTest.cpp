/*
 * Runs setInstalled, which adds our hook to an agent's settings file or takes it out, against a
 * temporary home. A test typically writes a starting file, installs or removes, then reads back
 * the JSON, the raw bytes and the backup beside it. The rules it holds the installer to are that
 * the user's own entries survive, that an edit first saves the bytes it replaces, and that a file
 * which cannot be read or understood stays as it was and yields an error. The executable path
 * override is shared state: command() builds its text from it, so the fixture sets it before each
 * test and clears it afterwards.
 */
#include "agents/HookInstaller.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

using namespace AgentAsks;

namespace {
// A fixed path keeps the expected commands independent of where the test program itself lies.
const QString kExe = "/usr/lib/quillmaren/bin/quillmaren";

// Points the hook command at a Linux install path for the whole test.
class HookInstall : public ::testing::Test {
 protected:
  void SetUp() override { setExecutablePathOverride(kExe); }
  void TearDown() override { setExecutablePathOverride(QString()); }
  // As a member it is built before SetUp and destroyed after TearDown, and each test has a fixture
  // object of its own, so no settings file leaks from one test into the next.
  TempHome home;
};

// A missing file, an unreadable one and invalid JSON all give an empty object. Where the
// difference matters, check the file's existence or its bytes as well.
QJsonObject readObject(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}
// A missing file and an empty one look the same here.
QByteArray readBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// A missing event gives an empty list, so check the size before using at(), which needs a valid
// index.
QJsonArray eventList(const QJsonObject& root, const QString& event) {
  return root.value("hooks").toObject().value(event).toArray();
}
// Builds a matcher group in the form a user would write. Its matcher "Bash" differs from the "*"
// that we install, and passing one of our commands makes a group that counts as ours.
QJsonObject foreignGroup(const QString& command) {
  return {{"matcher", "Bash"}, {"hooks", QJsonArray{QJsonObject{{"type", "command"}, {"command", command}}}}};
}
// Compact on purpose or not, this differs from the installer's own indented output, so a backup
// equal to these bytes must be a copy of the file and not JSON written out again.
QByteArray json(const QJsonObject& o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
}  // namespace

TEST_F(HookInstall, CommandQuotesTheExecutableAndNamesTheAgent) {
  // The single quotes make a shell take the path as one word, even with spaces in it.
  EXPECT_EQ(command(AgentKind::claude), "'" + kExe + "' --hook claude");
  EXPECT_EQ(command(AgentKind::opencode), "'" + kExe + "' --hook opencode");
  setExecutablePathOverride("/home/o'brien/bin/quillmaren");
  // A single quote cannot be escaped inside single quotes. So the quoted text is closed after o,
  // an escaped quote is added, and the quoting opens again before brien: 'o'\''brien'.
  EXPECT_EQ(command(AgentKind::codex), "'/home/o'\\''brien/bin/quillmaren' --hook codex");
  // Recognition has to cope with that quoting too, or such a hook could be installed but never
  // found again for removal.
  EXPECT_TRUE(isOurCommand(command(AgentKind::codex)));
}

TEST_F(HookInstall, RecognisesOurCommandsOnEveryInstallPath) {
  struct Case {
    const char* command;
    bool ours;
  };
  // What counts is a path whose last part is the program's name, in either spelling, followed by
  // exactly --hook; the agent's name may be absent. So "quillmaren-old" fails on the name and
  // "--hooks" on the option.
  const Case cases[] = {
      {"'/usr/bin/quillmaren' --hook claude", true},
      {"/home/u/.local/opt/Quillmaren/bin/quillmaren --hook gemini", true},
      {"'/Applications/Quillmaren.app/Contents/MacOS/Quillmaren' --hook codex", true},
      {"/usr/bin/quillmaren --hook", true},
      {"notify-send done", false},
      {"/usr/bin/quillmaren-old --hook claude", false},
      {"/usr/bin/quillmaren --hooks", false},
      {"quillmaren --hook claude", false},  // no path: not something we install
  };
  for (const Case& c : cases) EXPECT_EQ(isOurCommand(c.command), c.ours) << c.command;
  // isOurs takes both shapes found in settings files: a flat entry with its own "command", and a
  // group whose "hooks" array holds the entries.
  EXPECT_TRUE(isOurs(QJsonObject{{"command", "/usr/bin/quillmaren --hook cursor"}}));
  EXPECT_TRUE(isOurs(foreignGroup("'/usr/bin/quillmaren' --hook claude")));
  EXPECT_FALSE(isOurs(foreignGroup("other")));
  // A command of the wrong type is simply not ours; users' files may hold anything.
  EXPECT_FALSE(isOurs(QJsonObject{{"command", 3}}));
}

TEST_F(HookInstall, SettingsFilesLiveInEachAgentsOwnFolder) {
  const QString h = home.path();
  EXPECT_EQ(settingsFile(AgentKind::claude), h + "/.claude/settings.json");
  EXPECT_EQ(settingsFile(AgentKind::codex), h + "/.codex/hooks.json");
  EXPECT_EQ(settingsFile(AgentKind::gemini), h + "/.gemini/settings.json");
  EXPECT_EQ(settingsFile(AgentKind::antigravity), h + "/.gemini/config/hooks.json");
  EXPECT_EQ(settingsFile(AgentKind::cursor), h + "/.cursor/hooks.json");
  EXPECT_EQ(settingsFile(AgentKind::opencode), h + "/.config/opencode/plugins/quillmaren.js");
  // The environment is read at each call, not once per process: the same two calls that gave the
  // default folders above now follow the variables.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(h + "/cfg"));
  qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(h + "/claude-cfg"));
  EXPECT_EQ(settingsFile(AgentKind::opencode), h + "/cfg/opencode/plugins/quillmaren.js");
  EXPECT_EQ(settingsFile(AgentKind::claude), h + "/claude-cfg/settings.json");
  // Cleared by hand so that later tests in this process find Claude's file below their own home
  // again.
  qunsetenv("CLAUDE_CONFIG_DIR");
}

TEST_F(HookInstall, GroupAgentsInstallOnceBesideForeignGroupsAndRemoveCleanly) {
  // What differs between the agents that keep matcher groups in lists under "hooks": the event,
  // the timeout, whether the entry has a "name", and the matcher.
  struct Case {
    AgentKind kind;
    const char* event;
    int timeout;
    bool named;
    const char* matcher;
  };
  const Case cases[] = {
      {AgentKind::claude, "PermissionRequest", 600, false, "*"},
      {AgentKind::codex, "PermissionRequest", 600, false, "*"},
      {AgentKind::gemini, "BeforeTool", 600000, true,
       "run_shell_command|write_file|replace|web_fetch|ask_user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AgentKinds::raw(c.kind).toStdString());
    const QString file = settingsFile(c.kind);
    // The start holds an unrelated key and a foreign group in the very list we add to, the two
    // things an edit could damage.
    const QByteArray original =
        json({{"model", "opus"}, {"hooks", QJsonObject{{c.event, QJsonArray{foreignGroup("other")}}}}});
    home.write(QDir(home.path()).relativeFilePath(file), original);
    // A foreign group under the same event must not pass for ours.
    EXPECT_FALSE(installed(c.kind));

    // The second call must find nothing to change. Had it written the file again, the backup
    // checked below would hold the installed version instead of the original.
    ASSERT_TRUE(setInstalled(true, c.kind).ok);
    ASSERT_TRUE(setInstalled(true, c.kind).ok);  // again: still one entry of ours
    const QJsonObject root = readObject(file);
    EXPECT_EQ(root.value("model").toString(), "opus");
    const QJsonArray list = eventList(root, c.event);
    // One foreign group and one of ours. This is an ASSERT because at(1) below needs both to be
    // there.
    ASSERT_EQ(list.size(), 2);
    // The user's group stays first and unaltered; ours is appended after it.
    EXPECT_EQ(list.at(0).toObject(), foreignGroup("other"));
    const QJsonObject group = list.at(1).toObject();
    EXPECT_EQ(group.value("matcher").toString(), c.matcher);
    const QJsonObject entry = group.value("hooks").toArray().at(0).toObject();
    EXPECT_EQ(entry.value("type").toString(), "command");
    EXPECT_EQ(entry.value("command").toString(), command(c.kind));
    EXPECT_EQ(entry.value("timeout").toInt(), c.timeout);
    EXPECT_EQ(entry.contains("name"), c.named);
    EXPECT_TRUE(installed(c.kind));

    // The backup holds the file as it was before the last edit.
    EXPECT_EQ(readBytes(file + kBackupSuffix), original);
    // Kept because removal is an edit as well: its backup must hold the installed version,
    // replacing the backup made by the install.
    const QByteArray beforeRemoval = readBytes(file);
    ASSERT_TRUE(setInstalled(false, c.kind).ok);
    EXPECT_FALSE(installed(c.kind));
    const QJsonObject after = readObject(file);
    // The emptied group goes as a whole; no shell with an empty "hooks" array stays behind.
    EXPECT_EQ(eventList(after, c.event), QJsonArray{foreignGroup("other")});
    EXPECT_EQ(after.value("model").toString(), "opus");
    EXPECT_EQ(readBytes(file + kBackupSuffix), beforeRemoval);
  }
}

TEST_F(HookInstall, OurEntryInsideAUsersGroupGoesAloneAndTheUsersCommandsStay) {
  const QString file = settingsFile(AgentKind::claude);
  // One group with two commands, ours and the user's. Removing whole groups would lose notify.sh,
  // so the entries have to be handled one by one.
  const QJsonObject shared{
      {"matcher", "*"},
      {"hooks", QJsonArray{QJsonObject{{"type", "command"}, {"command", command(AgentKind::claude)}},
                           QJsonObject{{"type", "command"}, {"command", "notify.sh"}}}}};
  const QByteArray original = json({{"hooks", QJsonObject{{"PermissionRequest", QJsonArray{shared}}}}});
  home.write(".claude/settings.json", original);
  // Our command counts as installed even in a group that we did not create.
  ASSERT_TRUE(installed(AgentKind::claude));

  ASSERT_TRUE(setInstalled(true, AgentKind::claude).ok);
  QJsonArray list = eventList(readObject(file), "PermissionRequest");
  // Unlike a repeated install on a tidy file, this one does edit. Our entry leaves the user's
  // group and comes back in a group of its own at the end, which makes two groups out of one.
  ASSERT_EQ(list.size(), 2);
  const QJsonArray kept = list.at(0).toObject().value("hooks").toArray();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept.at(0).toObject().value("command").toString(), "notify.sh");
  EXPECT_TRUE(isOurs(list.at(1).toObject()));

  // That edit changed the file, so the bytes before it are in the backup.
  EXPECT_EQ(readBytes(file + kBackupSuffix), original);

  ASSERT_TRUE(setInstalled(false, AgentKind::claude).ok);
  list = eventList(readObject(file), "PermissionRequest");
  // Only our own group goes; the user's group remains with its single command.
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.at(0).toObject().value("hooks").toArray().at(0).toObject().value("command").toString(),
            "notify.sh");
}

TEST_F(HookInstall, CursorKeepsVersionAndTheUsersEntries) {
  const QString file = settingsFile(AgentKind::cursor);
  // Version 2 differs from the 1 that we write into a new file, so this shows whether an existing
  // version is overwritten.
  home.write(".cursor/hooks.json",
             R"({"version":2,"hooks":{"beforeShellExecution":[{"command":"mine.sh"}]}})");
  ASSERT_TRUE(setInstalled(true, AgentKind::cursor).ok);
  QJsonObject root = readObject(file);
  EXPECT_EQ(root.value("version").toInt(), 2);
  const QJsonArray list = eventList(root, "beforeShellExecution");
  ASSERT_EQ(list.size(), 2);
  // Cursor's entries are flat. Comparing the whole object proves that no matcher, type or timeout
  // is added to them.
  EXPECT_EQ(list.at(1).toObject(), (QJsonObject{{"command", command(AgentKind::cursor)}}));
  ASSERT_TRUE(setInstalled(false, AgentKind::cursor).ok);
  EXPECT_FALSE(installed(AgentKind::cursor));
  EXPECT_EQ(eventList(readObject(file), "beforeShellExecution"),
            (QJsonArray{QJsonObject{{"command", "mine.sh"}}}));
}

TEST_F(HookInstall, AntigravityOwnsOneTopLevelKey) {
  const QString file = settingsFile(AgentKind::antigravity);
  // "lint" stands for another tool's hooks; its empty list must come through as it is.
  home.write(".gemini/config/hooks.json", R"({"lint":{"PostToolUse":[]}})");
  ASSERT_TRUE(setInstalled(true, AgentKind::antigravity).ok);
  QJsonObject root = readObject(file);
  EXPECT_TRUE(root.contains("lint"));
  // Here the events lie directly below our own top-level key, without the "hooks" level that the
  // other agents' files have.
  const QJsonArray groups = root.value("quillmaren").toObject().value("PreToolUse").toArray();
  ASSERT_EQ(groups.size(), 1);
  EXPECT_EQ(groups.at(0).toObject().value("matcher").toString(),
            "run_command|write_to_file|replace_file_content|multi_replace_file_content|ask_question");
  EXPECT_EQ(groups.at(0).toObject().value("hooks").toArray().at(0).toObject().value("timeout").toInt(), 600);
  EXPECT_TRUE(installed(AgentKind::antigravity));
  ASSERT_TRUE(setInstalled(false, AgentKind::antigravity).ok);
  EXPECT_FALSE(installed(AgentKind::antigravity));
  // Comparing the whole document shows that our key is gone entirely, not left behind as an empty
  // object.
  EXPECT_EQ(readObject(file), (QJsonObject{{"lint", QJsonObject{{"PostToolUse", QJsonArray{}}}}}));
}

TEST_F(HookInstall, InstallingIntoMissingFilesCreatesOnlyOurStructure) {
  ASSERT_TRUE(setInstalled(true, AgentKind::cursor).ok);
  const QString cursor = settingsFile(AgentKind::cursor);
  // A new Cursor file needs "version" as well, and starts at 1.
  EXPECT_EQ(
      readObject(cursor),
      (QJsonObject{{"hooks", QJsonObject{{"beforeShellExecution",
                                          QJsonArray{QJsonObject{{"command", command(AgentKind::cursor)}}}}}},
                   {"version", 1}}));
  // With no earlier file there is nothing to save, so no backup may appear.
  EXPECT_FALSE(QFileInfo::exists(cursor + kBackupSuffix));

  ASSERT_TRUE(setInstalled(true, AgentKind::claude).ok);
  const QByteArray bytes = readBytes(settingsFile(AgentKind::claude));
  // Sorted keys, slashes as they are.
  EXPECT_TRUE(bytes.contains("\"command\": \"'/usr/lib/quillmaren/bin/quillmaren' --hook claude\""))
      << bytes.data();
  // indexOf gives -1 for a missing key. "command" is known to be there from the check above, so a
  // missing "timeout" fails this comparison and a missing "type" fails the next.
  EXPECT_LT(bytes.indexOf("\"command\""), bytes.indexOf("\"timeout\""));
  EXPECT_LT(bytes.indexOf("\"timeout\""), bytes.indexOf("\"type\""));
  EXPECT_FALSE(QFileInfo::exists(settingsFile(AgentKind::claude) + kBackupSuffix));
}

TEST_F(HookInstall, RemovingFromAMissingFileWritesTheBareStructureAndAUsersFileStays) {
  // Removal from nothing must succeed for each agent; what it leaves on disk depends on the kind
  // of file.
  for (AgentKind kind : AgentKinds::all()) {
    SCOPED_TRACE(AgentKinds::raw(kind).toStdString());
    EXPECT_TRUE(setInstalled(false, kind).ok);
    const QString file = settingsFile(kind);
    if (kind == AgentKind::opencode) {
      EXPECT_FALSE(QFileInfo::exists(file));  // a plugin that is not there is not written
    } else if (kind == AgentKind::cursor) {
      // The bare structure keeps the version, so it has the same frame that an install would start
      // from.
      EXPECT_EQ(readObject(file), (QJsonObject{{"hooks", QJsonObject{}}, {"version", 1}}));
    } else {
      EXPECT_EQ(readObject(file), QJsonObject{});
    }
    EXPECT_FALSE(QFileInfo::exists(file + kBackupSuffix));
  }

  // Now the file exists but holds no hook of ours. Nothing is to be removed, so it is not even
  // reformatted: changed is false, the bytes are equal and no backup is made.
  const QByteArray mine = R"({"hooks":{"PermissionRequest":[{"matcher":"Bash","hooks":[{"command":"x"}]}]}})";
  const QString file = home.write(".codex/hooks.json", mine);
  EXPECT_FALSE(setInstalled(false, AgentKind::codex).changed);
  EXPECT_EQ(readBytes(file), mine);
  EXPECT_FALSE(QFileInfo::exists(file + kBackupSuffix));
}

TEST_F(HookInstall, UnreadableOrCorruptFilesAreLeftAloneAndReported) {
  for (AgentKind kind : AgentKinds::all()) {
    SCOPED_TRACE(AgentKinds::raw(kind).toStdString());
    // A home of its own for each agent, inside the fixture's. settingsFile has to be called after
    // this line to point into it.
    TempHome inner;
    const QString file = settingsFile(kind);
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(file));
    // Installing and removing must both refuse, and the error must name the path so that the user
    // can find the obstacle.
    for (bool on : {true, false}) {
      const HookEdit edit = setInstalled(on, kind);
      EXPECT_FALSE(edit.ok);
      EXPECT_TRUE(edit.error.contains(file)) << edit.error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_FALSE(installed(kind));
    // The name has to be free before mkfifo can use it. The parent folder made by mkpath stays, so
    // the FIFO has somewhere to go.
    ASSERT_TRUE(QDir(file).removeRecursively());
    // A FIFO: reading must neither block nor count as missing.
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test instead of failing it.
    EXPECT_FALSE(setInstalled(true, kind).ok);
    struct stat st {};
    // lstat looks at the path itself and does not open it. The FIFO must still be there, not
    // replaced by a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(QFileInfo::exists(file + kBackupSuffix));
  }
}

TEST_F(HookInstall, TextThatIsNotAJsonObjectStaysByteForByte) {
  // Four ways to be unusable: an array as the root, broken syntax, "hooks" as an array, and an
  // event that holds an object instead of a list. The last two are valid JSON objects, so the
  // inner types need checking as well as the parse.
  const QByteArray bad[] = {"[1,2]", "{\"hooks\": oops", "{\"hooks\":[]}", "{\"hooks\":{\"BeforeTool\":{}}}"};
  for (const QByteArray& bytes : bad) {
    const QString file = home.write(".gemini/settings.json", bytes);
    for (bool on : {true, false}) {
      const HookEdit edit = setInstalled(on, AgentKind::gemini);
      EXPECT_FALSE(edit.ok) << bytes.data();
      EXPECT_FALSE(edit.error.isEmpty());
    }
    // Checked after both attempts, so neither direction may have touched the file.
    EXPECT_EQ(readBytes(file), bytes);
    EXPECT_FALSE(QFileInfo::exists(file + kBackupSuffix));
  }
}

TEST_F(HookInstall, AnEarlierBackupIsReplacedAtEachEdit) {
  const QString file = home.write(".codex/hooks.json", R"({"a":1})");
  // The file name is spelled out here, so it has to match kBackupSuffix for this to be the backup
  // that the install replaces.
  home.write(".codex/hooks.json.quillmaren-backup", "an older copy");
  ASSERT_TRUE(setInstalled(true, AgentKind::codex).ok);
  // There is one backup, not a series: the older copy gives way to the bytes just before this
  // edit.
  EXPECT_EQ(readBytes(file + kBackupSuffix), R"({"a":1})");
  const QByteArray installedBytes = readBytes(file);
  ASSERT_TRUE(setInstalled(false, AgentKind::codex).ok);
  EXPECT_EQ(readBytes(file + kBackupSuffix), installedBytes);
  // The "hooks" object that our install added goes again once it is empty, which leaves the
  // document with its original content.
  EXPECT_EQ(readObject(file), (QJsonObject{{"a", 1}}));
}

TEST_F(HookInstall, ASymlinkedSettingsFileIsEditedThroughTheLink) {
  const QString real = home.write("dotfiles/claude.json", R"({"theme":"dark"})");
  // The link needs its parent folder, which nothing has created yet in this home.
  ASSERT_TRUE(QDir().mkpath(home.path() + "/.claude"));
  const QString link = settingsFile(AgentKind::claude);
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(setInstalled(true, AgentKind::claude).ok);
  // Writing a new file and renaming it over this path would replace the link with a regular file
  // and cut it off from the user's real one.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(installed(AgentKind::claude));
  // Read through the real path, to show that the target kept its content.
  EXPECT_EQ(readObject(real).value("theme").toString(), "dark");
}

TEST_F(HookInstall, OpenCodePluginIsWrittenAndDeleted) {
  const QString file = settingsFile(AgentKind::opencode);
  ASSERT_TRUE(setInstalled(true, AgentKind::opencode).ok);
  const QString text = QString::fromUtf8(readBytes(file));
  EXPECT_TRUE(
      text.startsWith("// Written by Quillmaren: answers OpenCode's permission prompts from the notch."));
  // OpenCode publishes its prompts on the event bus and takes replies through its server.
  EXPECT_TRUE(text.contains("event: async ({ event })"));
  // Both event names must be listed in the plugin, since it listens on the general event bus and
  // has to pick out the prompts itself.
  EXPECT_TRUE(text.contains("\"permission.asked\", \"permission.v2.asked\""));
  EXPECT_TRUE(text.contains("client.postSessionIdPermissionsPermissionId("));
  // The plugin must not register a handler under this key; it works through "event" alone.
  EXPECT_FALSE(text.contains("\"permission.ask\":"));
  // kExe has no character that needs escaping, so it appears here literally. The next test covers
  // a path that does.
  EXPECT_TRUE(text.contains("const executable = \"" + kExe + "\";"));
  EXPECT_TRUE(text.contains("[\"--hook\", \"opencode\"]"));
  EXPECT_TRUE(installed(AgentKind::opencode));
  EXPECT_FALSE(QFileInfo::exists(file + kBackupSuffix));
  // Reinstalling the same plugin writes nothing.
  EXPECT_FALSE(setInstalled(true, AgentKind::opencode).changed);

  ASSERT_TRUE(setInstalled(false, AgentKind::opencode).ok);
  // Unlike the JSON files, the plugin is wholly ours, so removal deletes the file rather than an
  // entry in it.
  EXPECT_FALSE(QFileInfo::exists(file));

  // A file of the user's own there is backed up before ours replaces it, and never deleted while
  // it holds no hook of ours.
  home.write(".config/opencode/plugins/quillmaren.js", "export const Mine = async () => ({});\n");
  // The path alone does not make a file ours. This one lacks our hook, so removal leaves it and
  // reports no change.
  EXPECT_FALSE(setInstalled(false, AgentKind::opencode).changed);
  EXPECT_TRUE(QFileInfo::exists(file));
  ASSERT_TRUE(setInstalled(true, AgentKind::opencode).ok);
  EXPECT_EQ(readBytes(file + kBackupSuffix), "export const Mine = async () => ({});\n");
}

TEST_F(HookInstall, OpenCodePluginEscapesTheExecutablePath) {
  setExecutablePathOverride("/opt/a \"b\"\\c\n/quillmaren");
  EXPECT_TRUE(openCodePlugin().contains(R"(const executable = "/opt/a \"b\"\\c\n/quillmaren";)"));
}

TEST_F(HookInstall, APrivateSettingsFileStaysPrivateAndSoDoesItsBackup) {
  // Claude's settings may hold tokens in "env".
  const QString file = home.write(".claude/settings.json", R"({"env":{"TOKEN":"s"}})");
  const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  ASSERT_TRUE(QFile::setPermissions(file, owner));
  // The install changes the file and creates the backup, so both could easily come out with
  // default permissions, readable by others.
  ASSERT_TRUE(setInstalled(true, AgentKind::claude).ok);
  // Qt reports the owner's rights and the current user's rights in separate bits. The mask 0x0777
  // drops the owner bits and keeps user, group and others, so 0x0600 means read and write for the
  // user running the test and nothing for anyone else.
  const auto mask = QFileDevice::Permissions(0x0777);
  EXPECT_EQ(QFileInfo(file).permissions() & mask, QFileDevice::Permissions(0x0600));
  EXPECT_EQ(QFileInfo(file + kBackupSuffix).permissions() & mask, QFileDevice::Permissions(0x0600));
}
