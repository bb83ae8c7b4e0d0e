/*
 * Checks how AgentAsks::ask turns the hook input of each agent into an AgentAsk: tool name,
 * summary, translated action, questions and time. The inputs are recorded fixtures or small JSON
 * texts, parsed by json and passed to ask with the agent's kind, which tells it which shape to
 * expect. Cutting a long summary is checked both through ask and directly through cutSummary. The
 * labels are compared as fixed Vietnamese text while the L10n testing flag is set.
 */
#include "agents/AskSummary.h"

#include "l10n/L10n.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {
// Text that does not parse gives an empty object instead of an error, so a broken input would
// behave like {} in the cases below.
QJsonObject json(const QByteArray& text) {
  return QJsonDocument::fromJson(text).object();
}

class AskSummaryTest : public ::testing::Test {
 protected:
  // The flag is static and outlives the test object, so TearDown has to clear it for the tests
  // that run later in the process.
  void SetUp() override { L10n::testing = true; }
  void TearDown() override { L10n::testing = false; }
};
}  // namespace

TEST_F(AskSummaryTest, ToolSummaryAndActionPerAgent) {
  struct Case {
    const char* name;
    AgentKind kind;
    QJsonObject input;
    QString tool;
    QString summary;
    QString action;
  };
  // Several rows fix which field wins. Patterns and resources are joined with a space, an empty
  // path still beats a query, and input without a known field is shown as compact JSON. A missing
  // tool name becomes "?". For an MCP tool the action ends with the last non-empty piece between
  // underscores: mcp__github__create_issue gives issue, and mcp__x__ gives x.
  const std::vector<Case> cases = {
      {"claude bash", AgentKind::claude, json(fixture("agents/hooks/claude-permission-bash.json")), "Bash",
       "rm -rf build/", "Chạy lệnh"},
      {"codex command list", AgentKind::codex, json(fixture("agents/hooks/codex-permission-request.json")),
       "exec_command", "bash -lc git push origin main", "Chạy lệnh"},
      {"gemini", AgentKind::gemini, json(fixture("agents/hooks/gemini-before-tool.json")),
       "run_shell_command", "npm test", "Chạy lệnh"},
      {"antigravity tool call", AgentKind::antigravity,
       json(fixture("agents/hooks/antigravity-pre-tool-use.json")), "run_command", "npm test", "Chạy lệnh"},
      {"cursor whole input", AgentKind::cursor,
       json(fixture("agents/hooks/cursor-before-shell-execution.json")), "shell", "npm i", "Chạy lệnh"},
      {"opencode command wins", AgentKind::opencode,
       json(fixture("agents/hooks/opencode-permission-request.json")), "bash", "git push origin",
       "Chạy lệnh"},
      {"opencode older permission", AgentKind::opencode,
       json(fixture("agents/hooks/opencode-permission-updated.json")), "bash", "git push origin main",
       "Chạy lệnh"},
      {"opencode asked event", AgentKind::opencode,
       json(fixture("agents/hooks/opencode-permission-asked.json")), "bash", "git push origin main",
       "Chạy lệnh"},
      {"opencode asked without command", AgentKind::opencode,
       json(R"({"permission":"external_directory","patterns":["/srv/a/*","/srv/b/*"],"metadata":{}})"),
       "external_directory", "/srv/a/* /srv/b/*", "external_directory"},
      {"opencode resources", AgentKind::opencode, json(R"({"action":"edit","resources":["a","b"]})"), "edit",
       "a b", "Sửa file"},
      {"opencode pattern list", AgentKind::opencode,
       json(R"({"type":"webfetch","pattern":["https://x.org/*"]})"), "webfetch", "https://x.org/*",
       "Truy cập web"},
      {"opencode nothing", AgentKind::opencode, json(R"({})"), "?", "{}", "?"},
      {"empty path wins", AgentKind::claude,
       json(R"({"tool_name":"Glob","tool_input":{"path":"","query":"x"}})"), "Glob", "", "Glob"},
      {"compact json, slash kept", AgentKind::claude,
       json(R"({"tool_name":"Other","tool_input":{"a":1,"b":"x/y"}})"), "Other", R"({"a":1,"b":"x/y"})",
       "Other"},
      {"read", AgentKind::claude, json(R"({"tool_name":"Read","tool_input":{"file_path":"/etc/hosts"}})"),
       "Read", "/etc/hosts", "Đọc file"},
      {"mcp", AgentKind::claude, json(R"({"tool_name":"mcp__github__create_issue","tool_input":{}})"),
       "mcp__github__create_issue", "{}", "Dùng công cụ issue"},
      {"mcp short", AgentKind::claude, json(R"({"tool_name":"mcp__x__","tool_input":{}})"), "mcp__x__", "{}",
       "Dùng công cụ x"},
      {"no tool", AgentKind::gemini, json(R"({"tool_input":{"url":"https://a.b"}})"), "?", "https://a.b",
       "?"},
  };
  for (const Case& c : cases) {
    // The id, the number and the session name are the same in each case, since nothing checked
    // here depends on them.
    const AgentAsk a = AgentAsks::ask(c.input, c.kind, "ID", 7, "s");
    EXPECT_EQ(a.tool, c.tool) << c.name;
    EXPECT_EQ(a.summary, c.summary) << c.name;
    EXPECT_EQ(a.action(), c.action) << c.name;
    EXPECT_EQ(a.agent, c.kind) << c.name;
    // ask leaves the icon unset for each agent kind in the table.
    EXPECT_FALSE(a.icon) << c.name;
  }
}

TEST_F(AskSummaryTest, QuestionsInBothShapes) {
  const AgentAsk a = AgentAsks::ask(json(fixture("agents/hooks/claude-ask-user-question.json")),
                                    AgentKind::claude, "ID", 7, "s");
  // This stops the test before questions[0] is read from a list that may be empty.
  ASSERT_EQ(a.questions.size(), 1);
  EXPECT_TRUE(a.isQuestion());
  EXPECT_EQ(a.questions[0].options, QStringList({"date-fns", "Luxon"}));
  EXPECT_EQ(a.questions[0].header, QString("Library"));
  EXPECT_EQ(a.summary, "Which library should we use for date formatting?");
  EXPECT_EQ(a.action(), "AskUserQuestion");

  // The other shape: title stands in for question and is_multi_select for multiSelect. The second
  // question has neither a text nor a flag and is still kept, with an empty text.
  const AgentAsk b = AgentAsks::ask(json(R"({"tool_name":"request_user_input","tool_input":{"questions":[
            {"title":"Pick","options":["x",{"label":"no"}],"is_multi_select":true},
            {"options":[{"label":"L1"},{"nolabel":1},{"label":"L2"}]}]}})"),
                                    AgentKind::codex, "ID", 7, "s");
  ASSERT_EQ(b.questions.size(), 2);
  EXPECT_EQ(b.questions[0].question, "Pick");
  EXPECT_TRUE(b.questions[0].options.isEmpty());  // mixed list: neither shape
  EXPECT_TRUE(b.questions[0].multiSelect);
  EXPECT_EQ(b.questions[1].question, "");
  // In a list made of objects only, an entry without a label is skipped and its neighbours stay,
  // unlike the mixed list above, which is dropped whole.
  EXPECT_EQ(b.questions[1].options, QStringList({"L1", "L2"}));
  EXPECT_FALSE(b.questions[1].header);

  // One entry that is not an object discards the whole question list, even though the entry before
  // it could be read.
  const AgentAsk mixed =
      AgentAsks::ask(json(R"({"tool_name":"q","tool_input":{"questions":[{"question":"a"},"b"]}})"),
                     AgentKind::claude, "ID", 7, "s");
  EXPECT_TRUE(mixed.questions.isEmpty());
}

TEST_F(AskSummaryTest, LongSummaryKeepsItsFirst600Characters) {
  // The text has 601 characters, so the cut drops just the z and the y stays as number 600.
  const QString command = QString(599, 'x') + "yz";
  QJsonObject input{{"tool_name", "Bash"}, {"tool_input", QJsonObject{{"command", command}}}};
  const AgentAsk a = AgentAsks::ask(input, AgentKind::claude, "ID", 7, "s");
  EXPECT_EQ(a.summary, command.left(600));

  // Cut by user-perceived characters: an emoji with a modifier is one character, never split.
  QString emoji;
  for (int i = 0; i < 700; ++i)
    emoji += QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // thumbs up, skin tone
  const QString cut = AgentAsks::cutSummary(emoji);
  // Each emoji here is two code points of two UTF-16 units each, so 600 of them take 2400 of the
  // 2800 units. Cutting at 600 units would keep only 150.
  EXPECT_EQ(cut, emoji.left(600 * 4));
  const QString exact(600, 'y');
  // The limit is inclusive: a text of exactly 600 characters comes back unchanged, with no mark
  // added.
  EXPECT_EQ(AgentAsks::cutSummary(exact), exact);
}

TEST_F(AskSummaryTest, AtComesFromTheClock) {
  FakeClock clock;
  // ask takes no time argument, so the clock has to be set before it is called. The input is
  // empty, which shows that the time does not come from there.
  clock.setNow(QDateTime::fromMSecsSinceEpoch(1735725600000LL, Qt::UTC));
  const AgentAsk a = AgentAsks::ask(QJsonObject(), AgentKind::claude, "ID", 7, "s");
  EXPECT_EQ(a.at.toMSecsSinceEpoch(), 1735725600000LL);
}
