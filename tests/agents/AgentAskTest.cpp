/*
 * Pins the JSON that asks and replies are exchanged in, along with the raw names of the agent
 * kinds, so that a change of format shows up as a failure. The ask tests start from one valid
 * sample, alter it or its JSON, and read it back; the reply tests run literal JSON texts through
 * the decoder. The tests share no state, since the sample is built anew on each call.
 */
#include "model/AgentAsk.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {
// The two questions differ in header, options and the last flag, so one round trip covers a header
// both present and absent and an options list both filled and empty. The icon stays unset.
AgentAsk sampleAsk() {
  AgentAsk a;
  a.id = "6F1C2B7A-0D3E-4F5A-9B8C-1D2E3F4A5B6C";
  a.pid = 4242;
  a.session = "shop";
  a.tool = "AskUserQuestion";
  a.summary = "Which one?";
  a.questions = {{"Which one?", std::nullopt, {"A", "B"}, false}, {"And?", QString("More"), {}, true}};
  // The first number is the reference moment in milliseconds and the second the distance from it:
  // 86400500 ms must come out as 86400.5 in "at". The half second shows that fractions survive.
  a.at = QDateTime::fromMSecsSinceEpoch(978307200000LL + 86400500LL, Qt::UTC);
  a.agent = AgentKind::claude;
  return a;
}

// Text that is not a JSON object gives an empty object, on which every check for an absent key
// passes; such checks need one beside them that reads a value.
QJsonObject parse(const QByteArray& b) {
  return QJsonDocument::fromJson(b).object();
}
}  // namespace

TEST(AgentKind, RawValuesAreExactAndOrdered) {
  EXPECT_EQ(AgentKinds::fromRaw("claude"), AgentKind::claude);
  // Raw names are matched by exact case.
  EXPECT_EQ(AgentKinds::fromRaw("Claude"), std::nullopt);
  EXPECT_EQ(AgentKinds::fromRaw("copilot"), std::nullopt);
  QStringList raws;
  for (AgentKind k : AgentKinds::all()) raws << AgentKinds::raw(k);
  // The order of all() is pinned too, not just its members.
  EXPECT_EQ(raws, QStringList({"claude", "codex", "gemini", "antigravity", "cursor", "opencode"}));
  // The command to run may differ from the raw name, which is "antigravity" here.
  EXPECT_EQ(AgentKinds::command(AgentKind::antigravity), "agy");
  EXPECT_EQ(AgentKinds::displayName(AgentKind::opencode), "OpenCode");
}

TEST(AgentAsk, RoundTripsAndWritesReferenceSeconds) {
  const AgentAsk a = sampleAsk();
  const QByteArray bytes = a.encode();
  // The encoded ask must fit on a single line.
  EXPECT_FALSE(bytes.contains('\n'));
  const QJsonObject o = parse(bytes);
  EXPECT_DOUBLE_EQ(o.value("at").toDouble(), 86400.5);
  EXPECT_EQ(o.value("agent").toString(), "claude");
  EXPECT_FALSE(o.contains("icon"));
  const QJsonArray qs = o.value("questions").toArray();
  EXPECT_FALSE(qs.at(0).toObject().contains("header"));  // absent header is left out
  EXPECT_EQ(qs.at(1).toObject().value("header").toString(), "More");
  auto back = AgentAsk::decode(bytes);
  ASSERT_TRUE(back);
  // Comparing the whole value covers the fields that have no check of their own above.
  EXPECT_EQ(*back, a);
}

TEST(AgentAsk, AbsentAgentAndIconAreLeftOutAndNullReadsAsAbsent) {
  AgentAsk a = sampleAsk();
  a.agent.reset();
  QJsonObject o = a.toJson();
  EXPECT_FALSE(o.contains("agent"));
  // toJson() leaves absent fields out, so the nulls are put in by hand to show that both forms
  // read the same.
  o.insert("agent", QJsonValue::Null);
  o.insert("icon", QJsonValue::Null);
  auto back = AgentAsk::fromJson(o);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->agent);
  EXPECT_FALSE(back->icon);
}

TEST(AgentAsk, StrictReadingRejectsBadRecords) {
  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> change;
  };
  // Each row spoils one field of a valid record, so a refusal can only come from that field.
  // 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits instead of refused.
  const std::vector<Case> cases = {
      {"unknown agent", [](QJsonObject& o) { o["agent"] = "copilot"; }},
      {"missing id", [](QJsonObject& o) { o.remove("id"); }},
      {"pid as text", [](QJsonObject& o) { o["pid"] = "42"; }},
      {"pid beyond 32 bits", [](QJsonObject& o) { o["pid"] = 4294967296.0; }},
      {"fractional pid", [](QJsonObject& o) { o["pid"] = 1.5; }},
      {"at as text", [](QJsonObject& o) { o["at"] = "yesterday"; }},
      {"question without options",
       [](QJsonObject& o) {
         // The options key is missing altogether; an empty list is accepted, as the sample's
         // second question shows.
         o["questions"] = QJsonArray{QJsonObject{{"question", "q"}, {"multiSelect", false}}};
       }},
      {"questions not a list", [](QJsonObject& o) { o["questions"] = QJsonObject(); }},
  };
  for (const Case& c : cases) {
    QJsonObject o = sampleAsk().toJson();
    c.change(o);
    EXPECT_FALSE(AgentAsk::fromJson(o)) << c.name;
  }
  // Strictness covers known fields only, so a record with an additional key still reads.
  QJsonObject extra = sampleAsk().toJson();
  extra.insert("future", 1);
  EXPECT_TRUE(AgentAsk::fromJson(extra)) << "unknown keys are ignored";
}

TEST(AgentAsk, IconIsCarriedThroughAndABrokenOneFailsTheAsk) {
  AgentAsk a = sampleAsk();
  Badge b;
  b.text = "AI";
  b.color = "#FF9F0A";
  a.icon = b;
  auto back = AgentAsk::decode(a.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->icon, a.icon);
  QJsonObject o = a.toJson();
  o["icon"] = QJsonObject{{"symbol", "star.fill"}};  // no id, shape, border, right
  // A null icon reads as none, but an incomplete one is not quietly dropped: the whole ask is
  // refused.
  EXPECT_FALSE(AgentAsk::fromJson(o));
}

TEST(AskReply, JsonFormsAndStrictReading) {
  struct Case {
    const char* json;
    std::optional<AskReply> expected;
  };
  // A reply names exactly one verdict and its value must be an object, so true, null and two
  // verdicts together are refused, while an unknown key such as "note" is passed over. Answers sit
  // one level down, under "_0", and must be text. An empty expected value means the text is
  // refused.
  const std::vector<Case> cases = {
      {R"({"allow":{}})", AskReply::allow()},
      {R"({"deny":{}})", AskReply::deny()},
      {R"({"pass":{}})", AskReply::pass()},
      {R"({"allow":{},"note":1})", AskReply::allow()},
      {R"({"answers":{"_0":{"Q":"A, B"}}})", AskReply::withAnswers({{"Q", "A, B"}})},
      {R"({"answers":{"_0":{}}})", AskReply::withAnswers({})},
      {R"({"allow":{},"deny":{}})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"allow":true})", std::nullopt},
      {R"({"allow":null})", std::nullopt},
      {R"({"answers":{"Q":"A"}})", std::nullopt},
      {R"({"answers":{"_0":{"Q":1}}})", std::nullopt},
      {R"(["allow"])", std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = AskReply::decode(c.json);
    EXPECT_EQ(r.has_value(), c.expected.has_value()) << c.json;
    // The values are compared only when both exist; a mismatch in presence has already failed
    // above, without reading an empty optional.
    if (r && c.expected) {
      EXPECT_EQ(*r, *c.expected) << c.json;
    }
  }
  // Compared byte for byte, so spacing and the empty inner object are part of the format.
  EXPECT_EQ(AskReply::withAnswers({}).encode(), QByteArray(R"({"answers":{"_0":{}}})"));
  EXPECT_EQ(AskReply::allow().encode(), QByteArray(R"({"allow":{}})"));
}

TEST(AskReply, Equality) {
  // The kind of reply counts, even where neither side carries an answer.
  EXPECT_FALSE(AskReply::allow() == AskReply::withAnswers({}));
  QMap<QString, QString> a;
  a.insert("x", "1");
  a.insert("y", "2");
  QMap<QString, QString> b;
  b.insert("y", "2");
  b.insert("x", "1");
  // QMap sorts by key, so the order of insertion leaves no trace.
  EXPECT_EQ(AskReply::withAnswers(a), AskReply::withAnswers(b));
  // A subset of the answers is not enough for equality.
  EXPECT_FALSE(AskReply::withAnswers(a) == AskReply::withAnswers({{"x", "1"}}));
}
