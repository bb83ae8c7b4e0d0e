/*
 * Checks how the end of an agent's JSONL transcript is read and how tool calls are followed in it.
 * tail() turns the last kTailBytes of a file into a list of JSON objects; pendingCall() then finds
 * a call's id in that list, and settled() tells whether its result has arrived. codexTurn() takes
 * a path and does its own reading. The agent kind selects the line format, and only Claude and
 * Codex have one here.
 */
#include "agents/Transcripts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>

using namespace AgentAsks;

namespace {
QList<QJsonObject> claudeLines() {
  return tail(fixturePath("agents/claude-transcript.jsonl"));
}
QList<QJsonObject> codexLines() {
  return tail(fixturePath("agents/codex-rollout.jsonl"));
}

// The least a line needs to settle a Claude call: a tool_result in message.content that carries
// the call's id.
QJsonObject claudeResultFor(const QString& id) {
  return QJsonObject{
      {"message",
       QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "tool_result"}, {"tool_use_id", id}}}}}}};
}
}  // namespace

TEST(Transcripts, TailKeepsOnlyObjectLinesInFileOrder) {
  const QList<QJsonObject> lines = claudeLines();
  // Blank line, JSON list and plain text are skipped.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines.first().value("type").toString(), "user");
  EXPECT_EQ(lines.last().value("message").toObject().value("content").toArray().at(0).toString(), "mixed");
}

TEST(Transcripts, TailReadsOnlyTheLastWindowAndDropsTheCutLine) {
  TempHome home;
  QByteArray bytes;
  int n = 0;
  // Grows the file at least 5000 bytes past the window, so its start is certain to lie outside.
  while (bytes.size() < kTailBytes + 5000)
    bytes +=
        QJsonDocument(QJsonObject{{"n", n++}, {"pad", QString(90, 'x')}}).toJson(QJsonDocument::Compact) +
        "\n";
  const QString path = home.write("long.jsonl", bytes);
  const QList<QJsonObject> lines = tail(path);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.last().value("n").toInt(), n - 1);
  // Every returned line lies completely within the last 262144 bytes.
  const int first = lines.first().value("n").toInt();
  const QByteArray firstLine =
      QJsonDocument(QJsonObject{{"n", first}, {"pad", QString(90, 'x')}}).toJson(QJsonDocument::Compact) +
      "\n";
  // The number n makes each line unique, so this finds its one offset. The byte at `at - 1` is the
  // line feed before it; searching back from `at - 2` finds the start of the previous line.
  const qsizetype at = bytes.indexOf(firstLine);
  EXPECT_GE(at, bytes.size() - kTailBytes);
  // ... and the line before it was cut by the window.
  EXPECT_LT(bytes.lastIndexOf('\n', at - 2) + 1, bytes.size() - kTailBytes);
  // The numbers run from `first` to n - 1 without a gap, so no complete line was lost.
  EXPECT_EQ(lines.size(), n - first);
}

TEST(Transcripts, UnreadableFilesGiveNothingWithoutBlocking) {
  TempHome home;
  const QString fifo = home.path() + "/pipe.jsonl";
  // Opening a FIFO that has no writer normally blocks the reader, so a plain open would hang the
  // test here instead of failing it.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& path : QStringList{home.path() + "/missing.jsonl", home.path(), fifo}) {
    EXPECT_TRUE(tail(path).isEmpty()) << path.toStdString();
    EXPECT_FALSE(codexTurn(path)) << path.toStdString();
  }
}

// A given input must match as a whole, and one that matches nothing does not fall back to the
// newest call. t0 is found although its result is already in the transcript: pendingCall() does
// not look at results, so settled() has to be asked separately.
TEST(Transcripts, ClaudePendingCallMatchesToolAndInput) {
  const QList<QJsonObject> lines = claudeLines();
  const QJsonObject t0Input{{"command", "ls build"}, {"description", "List"}};
  const QJsonObject t1Input{{"command", "rm -rf build"}, {"description", "Clean"}};
  EXPECT_EQ(pendingCall(AgentKind::claude, "Bash", t1Input, lines), "t1");
  EXPECT_EQ(pendingCall(AgentKind::claude, "Bash", t0Input, lines), "t0");
  // Without an input the newest call of that tool is taken (t9 sits in a list that is not all objects).
  EXPECT_EQ(pendingCall(AgentKind::claude, "Bash", std::nullopt, lines), "t1");
  EXPECT_EQ(pendingCall(AgentKind::claude, "Read", std::nullopt, lines), "r9");
  EXPECT_FALSE(pendingCall(AgentKind::claude, "Bash", QJsonObject{{"command", "other"}}, lines));
  EXPECT_FALSE(pendingCall(AgentKind::claude, "Write", std::nullopt, lines));
}

TEST(Transcripts, ClaudeCallSettlesOnlyWithItsOwnResult) {
  QList<QJsonObject> lines = claudeLines();
  EXPECT_TRUE(settled(AgentKind::claude, "t0", lines));
  EXPECT_FALSE(settled(AgentKind::claude, "t1", lines));
  lines.append(claudeResultFor("t1"));
  EXPECT_TRUE(settled(AgentKind::claude, "t1", lines));
}

TEST(Transcripts, CodexTakesTheNewestCallWhateverTheTool) {
  const QList<QJsonObject> lines = codexLines();
  // For Codex the tool name plays no part in the match.
  EXPECT_EQ(pendingCall(AgentKind::codex, "anything", std::nullopt, lines), "b");
  EXPECT_TRUE(settled(AgentKind::codex, "a", lines));
  EXPECT_FALSE(settled(AgentKind::codex, "b", lines));
}

TEST(Transcripts, OtherAgentsNeverFindOrSettleACall) {
  // Both transcripts together hold calls that are settled for their own agent, t0 and a, so a
  // refusal here comes from the agent kind and not from missing data.
  const QList<QJsonObject> lines = claudeLines() + codexLines();
  for (AgentKind kind : {AgentKind::gemini, AgentKind::antigravity, AgentKind::cursor, AgentKind::opencode}) {
    EXPECT_FALSE(pendingCall(kind, "Bash", std::nullopt, lines));
    EXPECT_FALSE(settled(kind, "t0", lines));
    EXPECT_FALSE(settled(kind, "a", lines));
  }
}

TEST(Transcripts, CodexTurnIsTheLastRealTurnContext) {
  // The last line holds the marker text only escaped inside a string: it does not count.
  const std::optional<QJsonObject> turn = codexTurn(fixturePath("agents/codex-rollout.jsonl"));
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->value("approvals_reviewer").toString(), "auto_review");

  TempHome home;
  const QString noTurn = home.write("a.jsonl", "{\"type\":\"session_meta\",\"payload\":{}}\n");
  EXPECT_FALSE(codexTurn(noTurn));
  // The match on the last line without a line feed; a payload that is not an object gives nothing.
  const QString lastLine = home.write(
      "b.jsonl", "{\"x\":1}\n{\"type\":\"turn_context\",\"payload\":{\"approvals_reviewer\":\"user\"}}");
  EXPECT_EQ(codexTurn(lastLine)->value("approvals_reviewer").toString(), "user");
  const QString badPayload = home.write("c.jsonl", "{\"type\":\"turn_context\",\"payload\":3}\n");
  EXPECT_FALSE(codexTurn(badPayload));
  EXPECT_FALSE(codexTurn(home.write("empty.jsonl", "")));
}
