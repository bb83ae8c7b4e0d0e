/*
 * Checks the text that AgentAsks::output builds from a reply, the hook's input and the agent kind.
 * A table pins exact answers, a second test follows the user's answers into agents that get them
 * as the reason of a refusal, and the last one holds the keys and values against a fixture of
 * accepted shapes. An empty optional means that the hook stays silent, which is a different result
 * from an answer that says "ask". The tests run with the shared flag L10n::testing set, so the
 * localized text in the expected answers is fixed.
 */
#include "agents/HookAnswers.h"

#include "l10n/L10n.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Text that does not parse, or whose root is an array, gives an empty object and no failure. A
// test that depends on the content has to check for that itself.
QJsonObject json(const QByteArray& text) {
  return QJsonDocument::fromJson(text).object();
}
// This sentence is spliced unescaped into the JSON literals of the table, so it must hold no
// character that JSON would escape, such as a double quote or a backslash.
const QString kDeny = "The user denied this from the Quillmaren notch.";

class HookAnswersTest : public ::testing::Test {
 protected:
  // The flag outlives the test object, so TearDown has to clear it or later tests in the same
  // process would run with it set.
  void SetUp() override { L10n::testing = true; }
  void TearDown() override { L10n::testing = false; }
};

// A missing or non-array value gives an empty list. For expectKeysWithin that means no key is
// allowed, so an entry lacking in the fixture fails the test when the answer has keys.
QStringList strings(const QJsonValue& v) {
  QStringList out;
  for (const QJsonValue& e : v.toArray()) out << e.toString();
  return out;
}

// Every key of `o` must be one the agent's published interface names.
void expectKeysWithin(const QJsonObject& o, const QStringList& allowed, const std::string& where) {
  // Only unexpected keys fail here; a missing key passes, so required values need their own
  // checks. EXPECT rather than ASSERT lets one run report every stray key.
  for (const QString& k : o.keys())
    EXPECT_TRUE(allowed.contains(k)) << where << ": unexpected key " << k.toStdString();
}
}  // namespace

TEST_F(HookAnswersTest, AnswerTablePerAgent) {
  const QJsonObject claudeQuestion = json(fixture("agents/hooks/claude-ask-user-question.json"));
  const QJsonObject antigravity = json(fixture("agents/hooks/antigravity-pre-tool-use.json"));
  const QMap<QString, QString> answers{{"Which library should we use for date formatting?", "Luxon"}};
  // One row is one call of AgentAsks::output; the name serves only to identify the row when it
  // fails.
  struct Case {
    const char* name;
    AgentKind kind;
    AskReply reply;
    QJsonObject input;
    std::optional<QString> expected;  // compact JSON (keys sorted, as written), nothing for silence
  };
  // The comparison is of text, not of parsed JSON, so the expected strings must list keys in
  // QJsonObject's sorted order: "agent_message", then "permission", then "user_message". The rows
  // with the delimiter j need it because their content holds a parenthesis followed by a double
  // quote, as in command(npm test)", which would end a plain raw string early.
  const std::vector<Case> cases = {
      {"claude pass", AgentKind::claude, AskReply::pass(), {}, std::nullopt},
      {"codex pass", AgentKind::codex, AskReply::pass(), {}, std::nullopt},
      {"gemini pass", AgentKind::gemini, AskReply::pass(), {}, std::nullopt},
      {"antigravity pass", AgentKind::antigravity, AskReply::pass(), {}, R"({"decision":"ask"})"},
      {"cursor pass", AgentKind::cursor, AskReply::pass(), {}, R"({"permission":"ask"})"},
      {"opencode pass", AgentKind::opencode, AskReply::pass(), {}, R"({"status":"ask"})"},
      {"claude allow",
       AgentKind::claude,
       AskReply::allow(),
       {},
       R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"},
      {"codex deny",
       AgentKind::codex,
       AskReply::deny(),
       {},
       R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":")" + kDeny +
           R"("},"hookEventName":"PermissionRequest"}})"},
      {"claude answers keep the questions", AgentKind::claude, AskReply::withAnswers(answers), claudeQuestion,
       QString::fromUtf8(
           QJsonDocument(
               QJsonObject{
                   {"hookSpecificOutput",
                    QJsonObject{
                        {"hookEventName", "PermissionRequest"},
                        {"decision",
                         QJsonObject{
                             {"behavior", "allow"},
                             {"updatedInput",
                              QJsonObject{{"questions", claudeQuestion["tool_input"].toObject()["questions"]},
                                          {"answers", QJsonObject{{answers.firstKey(), "Luxon"}}}}}}}}}})
               .toJson(QJsonDocument::Compact))},
      {"claude answers without tool input",
       AgentKind::claude,
       AskReply::withAnswers({{"Q", "A"}}),
       {},
       R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":{"Q":"A"}}},"hookEventName":"PermissionRequest"}})"},
      {"gemini allow has no overrides", AgentKind::gemini, AskReply::allow(), antigravity,
       R"({"decision":"allow"})"},
      {"gemini deny",
       AgentKind::gemini,
       AskReply::deny(),
       {},
       R"({"decision":"deny","reason":")" + kDeny + R"("})"},
      {"antigravity allow command", AgentKind::antigravity, AskReply::allow(), antigravity,
       R"j({"decision":"allow","permissionOverrides":["command(npm test)"]})j"},
      {"antigravity allow file", AgentKind::antigravity, AskReply::allow(),
       json(R"({"toolCall":{"args":{"TargetFile":"/src/a.c"}}})"),
       R"j({"decision":"allow","permissionOverrides":["write_file(/src/a.c)"]})j"},
      {"antigravity allow bare", AgentKind::antigravity, AskReply::allow(), {}, R"({"decision":"allow"})"},
      {"cursor allow", AgentKind::cursor, AskReply::allow(), {}, R"({"permission":"allow"})"},
      {"cursor answers",
       AgentKind::cursor,
       AskReply::withAnswers({{"Q", "A"}}),
       {},
       R"({"permission":"allow"})"},
      {"cursor deny",
       AgentKind::cursor,
       AskReply::deny(),
       {},
       R"({"agent_message":")" + kDeny + R"(","permission":"deny","user_message":"Đã từ chối trên notch"})"},
      {"opencode allow", AgentKind::opencode, AskReply::allow(), {}, R"({"status":"allow"})"},
      {"opencode answers", AgentKind::opencode, AskReply::withAnswers({}), {}, R"({"status":"allow"})"},
      {"opencode deny", AgentKind::opencode, AskReply::deny(), {}, R"({"status":"deny"})"},
  };
  for (const Case& c : cases) {
    // Comparing the optionals themselves keeps silence apart from an empty string: std::nullopt
    // equals only std::nullopt.
    EXPECT_EQ(AgentAsks::output(c.reply, c.input, c.kind), c.expected) << c.name;
  }
}

TEST_F(HookAnswersTest, AnswersAsAReasonForAgentsWithoutAnswerInput) {
  // Inserted as B, A on purpose: QMap iterates by key, so the sentence below lists "A" first
  // whatever the order of insertion.
  const QMap<QString, QString> answers{{"B", "x"}, {"A", "y"}};
  const QString sentence = AgentAsks::answered(answers);
  EXPECT_EQ(
      sentence,
      "The user already answered this on the Quillmaren notch, so the dialog was not shown. Their answers: "
      "\"A\" \u2192 \"y\"; \"B\" \u2192 \"x\". Continue with these answers; do not ask again.");
  // With no answers the joined list is empty, which leaves the space after the colon directly
  // before the full stop.
  EXPECT_EQ(
      AgentAsks::answered({}),
      "The user already answered this on the Quillmaren notch, so the dialog was not shown. Their answers: "
      ". Continue with these answers; do not ask again.");

  for (AgentKind kind : {AgentKind::gemini, AgentKind::antigravity}) {
    // For these two agents a "deny" does not mean that the user refused. It stops the tool call,
    // and its reason carries the answers back to the agent.
    const QJsonObject o = json(AgentAsks::output(AskReply::withAnswers(answers), {}, kind)->toUtf8());
    EXPECT_EQ(o["decision"].toString(), "deny");
    EXPECT_EQ(o["reason"].toString(), sentence);
  }
  // Codex refuses any input rewrite in a permission answer: the answers go back as the refusal's reason.
  const QJsonObject codex =
      json(AgentAsks::output(AskReply::withAnswers(answers),
                             json(fixture("agents/hooks/codex-permission-request.json")), AgentKind::codex)
               ->toUtf8());
  // Each missing level turns into an empty object, so a wrong shape shows up as a failed string
  // comparison below instead of a crash.
  const QJsonObject decision = codex["hookSpecificOutput"].toObject()["decision"].toObject();
  EXPECT_EQ(decision["behavior"].toString(), "deny");
  EXPECT_EQ(decision["message"].toString(), sentence);
  // This is the contrast with Claude, whose answers travel in "updatedInput" of an "allow", as the
  // table above shows.
  EXPECT_FALSE(decision.contains("updatedInput"));
}

TEST_F(HookAnswersTest, SlashesStayUnescapedAndTextStaysUtf8) {
  // The command holds both a slash and a non-ASCII character, and Antigravity's allow echoes it in
  // "permissionOverrides", so one answer covers both kinds of escaping.
  auto out =
      AgentAsks::output(AskReply::allow(), json(R"({"toolCall":{"args":{"CommandLine":"rm -r a/b ✓"}}})"),
                        AgentKind::antigravity);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->contains("a/b ✓")) << out->toStdString();
  // The answer must be compact JSON on a single line; an indented document would contain line
  // breaks.
  EXPECT_FALSE(out->contains('\n'));
}

// Every answer we print, checked against the keys and values the agents' own published hook
// definitions accept (fixture taken from their packages).
TEST_F(HookAnswersTest, EveryAnswerIsWhatTheAgentAccepts) {
  const QJsonObject accepted = json(fixture("agents/hooks/accepted-outputs.json"));
  // json() turns a broken fixture into an empty object, so stop here with a clear cause rather
  // than with many unexpected keys below.
  ASSERT_FALSE(accepted.isEmpty());
  const QJsonObject claudeQuestion = json(fixture("agents/hooks/claude-ask-user-question.json"));
  // One reply of each kind used in the table: allow, deny, pass and answers.
  const std::vector<AskReply> replies = {AskReply::allow(), AskReply::deny(), AskReply::pass(),
                                         AskReply::withAnswers({{"Q", "A"}})};
  for (const AskReply& reply : replies) {
    const std::string where = reply.encode().toStdString();
    // Each name does double duty: it selects the shape in the fixture and, through fromRaw, the
    // agent kind.
    for (const char* name : {"claude", "codex"}) {
      const QJsonObject shape = accepted[name].toObject();
      auto out = AgentAsks::output(reply, claudeQuestion, *AgentKinds::fromRaw(name));
      // Silence has no shape to compare. The table above pins that a pass is silent for these
      // agents.
      if (!out) continue;
      const QJsonObject o = json(out->toUtf8());
      expectKeysWithin(o, strings(shape["topLevel"]), std::string(name) + " " + where);
      const QJsonObject hso = o["hookSpecificOutput"].toObject();
      expectKeysWithin(hso, strings(shape["hookSpecificOutput"]), std::string(name) + " " + where);
      EXPECT_EQ(hso["hookEventName"].toString(), "PermissionRequest");
      const QJsonObject decision = hso["decision"].toObject();
      const QString behavior = decision["behavior"].toString();
      // This has to hold before the behavior is used as a key below. An unknown one would find no
      // list of allowed keys and report every key as unexpected, hiding the real cause.
      ASSERT_TRUE(behavior == "allow" || behavior == "deny") << name << " " << where;
      // The allowed keys depend on the behavior: "updatedInput" goes with an allow, "message" with
      // a deny.
      expectKeysWithin(decision, strings(shape["decision"].toObject()[behavior]),
                       std::string(name) + " " + where);
    }
    for (AgentKind kind : {AgentKind::gemini, AgentKind::antigravity}) {
      auto out = AgentAsks::output(reply, {}, kind);
      if (!out) continue;
      const QJsonObject o = json(out->toUtf8());
      const QJsonObject shape = accepted["gemini"].toObject();
      QStringList keys = strings(shape["topLevel"]);
      // Antigravity is held to Gemini's shape plus this one key, which Gemini's own answers must
      // not contain.
      if (kind == AgentKind::antigravity) keys << "permissionOverrides";
      expectKeysWithin(o, keys, "gemini " + where);
      EXPECT_TRUE(strings(shape["decisions"]).contains(o["decision"].toString())) << where;
    }
    auto oc = AgentAsks::output(reply, {}, AgentKind::opencode);
    // OpenCode gets an answer even for a pass, {"status":"ask"}, so an empty optional is a failure
    // here and not a case to skip.
    ASSERT_TRUE(oc);
    const QJsonObject o = json(oc->toUtf8());
    expectKeysWithin(o, strings(accepted["opencode"]["topLevel"]), "opencode " + where);
    EXPECT_TRUE(strings(accepted["opencode"]["statuses"]).contains(o["status"].toString())) << where;
  }
}
