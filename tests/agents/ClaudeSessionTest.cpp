/*
 * Checks how ClaudeSession reads the session records that Claude keeps as JSON files, from
 * decoding one text to listing a folder and finding a record by its session id. Decoding is tested
 * on bare strings; listing and finding run on files under a TempHome, or under the folder named by
 * CLAUDE_CONFIG_DIR. That variable belongs to the whole process, so the tests clear it before or
 * after they rely on it. The hook's session name is checked here too, because it is taken from
 * these records.
 */
#include "agents/ClaudeSession.h"
#include "agents/HookProcess.h"
#include "platform/Paths.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>

namespace {
struct DecodeCase {
  const char* json;
  // No value means that decode must refuse the text.
  std::optional<ClaudeSession> expected;
};

// Only the pid is set; the other fields keep their defaults, which is what a record without them
// must decode to.
ClaudeSession session(qint32 pid) {
  ClaudeSession s;
  s.pid = pid;
  return s;
}
}  // namespace

TEST(ClaudeSession, DecodesOnlyRecordsWithAWhole32BitPidAndWellTypedFields) {
  ClaudeSession full = session(4242);
  full.sessionId = QStringLiteral("abc");
  full.cwd = QStringLiteral("/home/u/proj");
  full.name = QStringLiteral("fix tests");
  full.status = QStringLiteral("busy");
  full.statusUpdatedAt = 1767225600123.5;
  ClaudeSession negative = session(-2147483648);

  // The pid must be a whole number that fits 32 bits with a sign. 2147483648 is one past the top
  // of that range, and 4294967296 would wrap to 0 if it were simply narrowed. An unknown key is
  // ignored, but a known one of the wrong type spoils the whole record.
  const DecodeCase cases[] = {
      {R"({"pid":4242,"sessionId":"abc","cwd":"/home/u/proj","name":"fix tests","status":"busy",)"
       R"("statusUpdatedAt":1767225600123.5,"extra":[1,2]})",
       full},
      {R"({"pid":7})", session(7)},
      {R"({"pid":7,"name":null,"status":null})", session(7)},  // null is absent
      {R"({"pid":-2147483648})", negative},
      {R"({"pid":"7"})", std::nullopt},
      {R"({"pid":4294967296})", std::nullopt},
      {R"({"pid":2147483648})", std::nullopt},
      {R"({"pid":7.5})", std::nullopt},
      {R"({"sessionId":"abc"})", std::nullopt},
      {R"({"pid":7,"name":3})", std::nullopt},
      {R"({"pid":7,"statusUpdatedAt":"yesterday"})", std::nullopt},
      {R"([{"pid":7}])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(ClaudeSession::decode(c.json), c.expected) << c.json;
}

TEST(ClaudeSession, ListsReadableRecordsDirectlyInTheSessionsFolderAndSkipsTheRest) {
  TempHome home;
  // A value left in the environment would lead the search away from the temporary home.
  qunsetenv("CLAUDE_CONFIG_DIR");
  const QString dir = home.path() + "/.claude/sessions";
  // Only a.json and f.json should come through. The pid in b is a string and in c too large, d has
  // its suffix in capitals, e lies one folder deeper, and g does not end in .json.
  home.write(".claude/sessions/a.json", R"({"pid":11,"sessionId":"s-1"})");
  home.write(".claude/sessions/b.json", R"({"pid":"12"})");
  home.write(".claude/sessions/c.json", R"({"pid":4294967296})");
  home.write(".claude/sessions/d.JSON", R"({"pid":13})");
  home.write(".claude/sessions/deeper/e.json", R"({"pid":14})");
  home.write(".claude/sessions/f.json", R"({"pid":15,"sessionId":"s-2","name":"named"})");
  home.write(".claude/sessions/g.json.bak", R"({"pid":16})");
  // The name fits a record, but a folder is not a file to be read.
  QDir().mkpath(dir + "/folder.json");
  // A FIFO must be skipped, not read: reading it would block the tick for good.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.json").constData(), 0600), 0);

  const QList<ClaudeSession> all = ClaudeSession::all();
  ASSERT_EQ(all.size(), 2);
  // The records come in the order of their file names, a before f.
  EXPECT_EQ(all[0].pid, 11);
  EXPECT_EQ(all[1].pid, 15);

  EXPECT_EQ(ClaudeSession::find("s-2")->name, QStringLiteral("named"));
  EXPECT_EQ(ClaudeSession::find("s-1")->pid, 11);
  EXPECT_FALSE(ClaudeSession::find("s-3"));
  EXPECT_FALSE(ClaudeSession::find(""));  // records without an id never match

  // The hook names a Claude ask after its session's record.
  const AgentAsks::HookServices hook = AgentAsks::HookServices::standard();
  // The record's name goes before the working folder, which would have given "repo".
  EXPECT_EQ(AgentAsks::sessionName(AgentKind::claude, {{"session_id", "s-2"}, {"cwd", "/w/repo"}}, 0, hook),
            QStringLiteral("named"));
  EXPECT_EQ(AgentAsks::sessionName(AgentKind::claude, {{"session_id", "s-1"}, {"cwd", "/w/repo"}}, 0, hook),
            QStringLiteral("repo"));  // a record without a name

  QDir(dir).removeRecursively();
  // A folder that does not exist gives an empty list, not a failure.
  EXPECT_TRUE(ClaudeSession::all().isEmpty());
}

TEST(ClaudeSession, ConfigFolderFromTheEnvironmentReplacesDotClaude) {
  TempHome home;
  home.write(".claude/sessions/a.json", R"({"pid":1})");
  // Both folders hold a good record, so a list of one shows that the folders are not merged.
  home.write("elsewhere/sessions/b.json", R"({"pid":2})");
  qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(home.path() + "/elsewhere"));
  const QList<ClaudeSession> all = ClaudeSession::all();
  // Cleared before the assertions, since a failing ASSERT_EQ returns at once and would leave the
  // variable set for later tests.
  qunsetenv("CLAUDE_CONFIG_DIR");
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].pid, 2);
}
