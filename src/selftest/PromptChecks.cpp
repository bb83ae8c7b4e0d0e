// Prompts built from the agents' hook input, and the answers printed back to each agent.
#include "selftest/Check.h"
#include "selftest/SelfTest.h"

#include "agents/AskSummary.h"
#include "agents/HookAnswers.h"
#include "agents/HookProcess.h"
#include "agents/Transcripts.h"
#include "l10n/L10n.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace SelfCheck {

namespace {
// Turns sample hook input of each agent into a prompt and checks its tool, summary and questions,
// then turns replies into the text printed for that agent. That text is parsed back to JSON before
// comparing, so key order and spacing don't matter. The agents nest their input and answers
// differently, which is why the samples and expected keys vary. The mode check reads a transcript
// and a config from a temporary folder, and the transcript check returns a bool instead of
// stopping the run.
const QString kSession = QStringLiteral("s");

// Fixes the remaining arguments, so that the checks differ only in input, agent and id.
AgentAsk ask(const QJsonObject& input, AgentKind kind, const char* id) {
  return AgentAsks::ask(input, kind, QString::fromLatin1(id), 1, kSession);
}

// No text and text that isn't a JSON object both come back empty, so a check that nothing is
// printed must look at output() itself.
std::optional<QJsonObject> json(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

// For answers nested under hookSpecificOutput and decision, as checked for Claude and Codex. A
// missing level gives an empty result; agents that answer at the top level are read with json()
// directly.
std::optional<QJsonObject> decision(const AskReply& reply, const QJsonObject& input, AgentKind kind) {
  const auto root = json(AgentAsks::output(reply, input, kind));
  if (!root || !root->value("hookSpecificOutput").isObject()) return std::nullopt;
  const QJsonValue d = root->value("hookSpecificOutput").toObject().value("decision");
  if (!d.isObject()) return std::nullopt;
  return d.toObject();
}

QJsonObject i1() {
  return {{"tool_name", "Bash"},
          {"tool_input", QJsonObject{{"command", "rm -rf build"}, {"description", "Clean"}}}};
}

QJsonObject i2() {
  const QJsonObject question{{"question", L("Màu nào?")},
                             {"header", L("Màu")},
                             {"multiSelect", false},
                             {"options", QJsonArray{QJsonObject{{"label", L("Đỏ")}, {"description", "x"}},
                                                    QJsonObject{{"label", "Xanh"}, {"description", "y"}}}}};
  return {{"tool_name", "AskUserQuestion"}, {"tool_input", QJsonObject{{"questions", QJsonArray{question}}}}};
}

// Here the options are plain strings inside toolCall and args, while i2 has objects with a label.
// Both must give the same option list.
QJsonObject i5() {
  const QJsonObject question{
      {"question", L("Màu?")}, {"options", QJsonArray{L("Đỏ"), "Xanh"}}, {"is_multi_select", false}};
  return {{"toolCall", QJsonObject{{"name", "ask_question"},
                                   {"args", QJsonObject{{"questions", QJsonArray{question}}}}}}};
}

bool hasValue(const std::optional<QJsonObject>& o, const char* key, const char* value) {
  // toString() turns a missing or non-string value into a null string, so the type is tested too.
  return o && o->value(QLatin1String(key)).toString() == QLatin1String(value) &&
         o->value(QLatin1String(key)).isString();
}
}  // namespace

void agentPrompts() {
  // The command becomes the summary, even though the input also has a description.
  QM_CHECK(ask(i1(), AgentKind::claude, "a").summary == QLatin1String("rm -rf build"));

  const AgentAsk question = ask(i2(), AgentKind::claude, "b");
  QM_CHECK(question.isQuestion());
  // The input passes through L() while the expected text doesn't, so this holds only when L()
  // gives back the Vietnamese source text.
  QM_CHECK(question.questions[0].options == (QStringList{QString::fromUtf8("Đỏ"), QStringLiteral("Xanh")}));
  QM_CHECK(question.summary == QString::fromUtf8("Màu nào?"));

  const QJsonObject i3{{"tool_name", "shell"},
                       {"tool_input", QJsonObject{{"command", QJsonArray{"bash", "-lc", "touch x"}}}}};
  // A command given as a list is joined with spaces.
  QM_CHECK(ask(i3, AgentKind::codex, "c").summary == QLatin1String("bash -lc touch x"));

  const QJsonObject i4{
      {"toolCall", QJsonObject{{"name", "run_command"}, {"args", QJsonObject{{"CommandLine", "npm test"}}}}},
      {"workspacePaths", QJsonArray{"/p/app"}}};
  const AgentAsk command = ask(i4, AgentKind::antigravity, "d");
  QM_CHECK(command.tool == QLatin1String("run_command") && command.summary == QLatin1String("npm test"));

  // For these two agents, passing means printing nothing. Antigravity, Cursor and OpenCode must
  // print an explicit "ask" instead, as checked further down.
  QM_CHECK(!AgentAsks::output(AskReply::pass(), i1(), AgentKind::claude));
  QM_CHECK(!AgentAsks::output(AskReply::pass(), i1(), AgentKind::gemini));
  QM_CHECK(hasValue(decision(AskReply::allow(), i1(), AgentKind::claude), "behavior", "allow"));
  QM_CHECK(hasValue(decision(AskReply::deny(), i1(), AgentKind::codex), "behavior", "deny"));

  const auto answered =
      decision(AskReply::withAnswers({{L("Màu nào?"), QStringLiteral("Xanh")}}), i2(), AgentKind::claude);
  QM_CHECK(answered && answered->value("updatedInput").isObject());
  const QJsonObject updated = answered->value("updatedInput").toObject();
  // The answer is filed under the full question text, and the original questions must stay beside
  // it in the updated input.
  QM_CHECK(updated.value("answers").toObject().value(QString::fromUtf8("Màu nào?")).toString() ==
           QLatin1String("Xanh"));
  QM_CHECK(updated.contains("questions"));

  QM_CHECK(hasValue(json(AgentAsks::output(AskReply::deny(), {}, AgentKind::gemini)), "decision", "deny"));
  QM_CHECK(
      hasValue(json(AgentAsks::output(AskReply::pass(), {}, AgentKind::antigravity)), "decision", "ask"));
}

void agentModes() {
  // The Codex transcript: the last real turn context wins; one quoted inside another line is none.
  const QString folder =
      QDir::tempPath() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  QDir().mkpath(folder);
  {
    // The scope closes both files before approvalMode reads them.
    QFile rollout(folder + QStringLiteral("/rollout.jsonl"));
    if (rollout.open(QIODevice::WriteOnly))
      rollout.write(R"({"type":"turn_context","payload":{"approvals_reviewer":"user"}})"
                    "\n"
                    R"({"type":"turn_context","payload":{"approvals_reviewer":"auto_review"}})"
                    "\n"
                    R"({"type":"response_item","payload":{"output":"{\"type\":\"turn_context\"}"}})"
                    "\n");
    QFile config(folder + QStringLiteral("/config.json"));
    if (config.open(QIODevice::WriteOnly))
      config.write(R"({"userSettings":{"permissionPreset":"AGENT_PERMISSION_PRESET_TURBO"}})");
  }
  const QString configPath = folder + QStringLiteral("/config.json");
  const AgentAsks::HookServices services = AgentAsks::HookServices::standard();
  const QJsonObject codexInput{{"permission_mode", "default"},
                               {"transcript_path", QString(folder + QStringLiteral("/rollout.jsonl"))}};
  const auto codexMode = AgentAsks::approvalMode(AgentKind::codex, codexInput, configPath, services);
  // "auto_review" stands only in the transcript, so neither the input's "default" nor the preset
  // in the config may win.
  QM_CHECK(codexMode == QStringLiteral("auto_review"));
  QM_CHECK(AgentAsks::selfApproved(*codexMode, QStringLiteral("exec_command")));
  // Even when commands approve themselves, a question to the user still has to reach the user.
  QM_CHECK(!AgentAsks::selfApproved(*codexMode, QStringLiteral("request_user_input")));
  QM_CHECK(!AgentAsks::selfApproved(QStringLiteral("user"), QStringLiteral("exec_command")));
  // An unknown mode approves nothing.
  QM_CHECK(!AgentAsks::selfApproved(QString(), QStringLiteral("exec_command")));

  const auto preset = AgentAsks::approvalMode(AgentKind::antigravity, {}, configPath, services);
  QM_CHECK(preset == QStringLiteral("AGENT_PERMISSION_PRESET_TURBO"));
  QM_CHECK(AgentAsks::selfApproved(*preset, QStringLiteral("run_command")));
  QM_CHECK(!AgentAsks::selfApproved(*preset, QStringLiteral("ask_question")));
  // Claude's input names a mode, yet no approval mode may come back for it.
  QM_CHECK(!AgentAsks::approvalMode(AgentKind::claude, {{"permission_mode", "bypassPermissions"}}, configPath,
                                    services));
  // Has to follow the last approvalMode call, since those calls are given paths in this folder.
  QDir(folder).removeRecursively();

  const AgentAsk question = ask(i5(), AgentKind::antigravity, "e");
  QM_CHECK(question.isQuestion());
  QM_CHECK(question.questions[0].options == (QStringList{QString::fromUtf8("Đỏ"), QStringLiteral("Xanh")}));

  const auto chosen = json(AgentAsks::output(AskReply::withAnswers({{L("Màu?"), QStringLiteral("Xanh")}}),
                                             i5(), AgentKind::antigravity));
  // For this agent a chosen answer travels as a refusal whose reason carries the text "Xanh";
  // Claude gets it as updated input instead.
  QM_CHECK(hasValue(chosen, "decision", "deny") && chosen->value("reason").isString() &&
           chosen->value("reason").toString().contains(QLatin1String("Xanh")));
  // Gemini must refuse too when answers are given, even with empty input.
  QM_CHECK(hasValue(
      json(AgentAsks::output(AskReply::withAnswers({{QString::fromUtf8("Màu?"), QStringLiteral("Xanh")}}), {},
                             AgentKind::gemini)),
      "decision", "deny"));

  // Cursor puts the command at the top level, without a tool name.
  const QJsonObject i6{{"command", "npm i"}, {"hook_event_name", "beforeShellExecution"}};
  const AgentAsk shell = ask(i6, AgentKind::cursor, "f");
  QM_CHECK(shell.summary == QLatin1String("npm i") && shell.action() == QString::fromUtf8("Chạy lệnh"));
  QM_CHECK(hasValue(json(AgentAsks::output(AskReply::pass(), {}, AgentKind::cursor)), "permission", "ask"));
}

void openCodePrompts() {
  const QJsonObject i7{{"action", "bash"},
                       {"resources", QJsonArray{"git push"}},
                       {"metadata", QJsonObject{{"command", "git push origin"}}}};
  const AgentAsk push = ask(i7, AgentKind::opencode, "g");
  // The summary must come from the full command in metadata, "git push origin", not from the
  // shorter "git push" in resources.
  QM_CHECK(push.tool == QLatin1String("bash") && push.summary == QLatin1String("git push origin"));
  QM_CHECK(push.action() == QString::fromUtf8("Chạy lệnh"));
  QM_CHECK(hasValue(json(AgentAsks::output(AskReply::allow(), i7, AgentKind::opencode)), "status", "allow"));
  QM_CHECK(hasValue(json(AgentAsks::output(AskReply::pass(), i7, AgentKind::opencode)), "status", "ask"));
}

// Returns false at the first mismatch instead of ending the process, so the caller has to act on
// the result.
bool transcripts() {
  auto line = [](const char* text) { return QJsonDocument::fromJson(text).object(); };
  // Claude: the second of two Bash calls is pending until a result for it arrives.
  QList<QJsonObject> claude{
      line(R"({"type":"assistant","message":{"content":[)"
           R"({"type":"tool_use","id":"t1","name":"Bash","input":{"command":"ls"}},)"
           R"({"type":"tool_use","id":"t2","name":"Bash","input":{"command":"rm x"}}]}})"),
      line(R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1"}]}})")};
  const QJsonObject rm{{QStringLiteral("command"), QStringLiteral("rm x")}};
  // Both calls are to Bash. t1 already has its result and a different command, so t2 is the one
  // still pending.
  if (AgentAsks::pendingCall(AgentKind::claude, QStringLiteral("Bash"), rm, claude) != QStringLiteral("t2"))
    return false;
  // Each line is tested alone. The result for t1 must not settle t2, and neither may the line that
  // starts the call.
  for (const QJsonObject& l : std::as_const(claude))
    if (AgentAsks::settled(AgentKind::claude, QStringLiteral("t2"), {l})) return false;
  claude << line(R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t2"}]}})");
  bool settled = false;
  // One settling line among the three is enough. std::as_const keeps the loop from detaching the
  // shared list.
  for (const QJsonObject& l : std::as_const(claude))
    settled = settled || AgentAsks::settled(AgentKind::claude, QStringLiteral("t2"), {l});
  if (!settled) return false;

  // Codex: a call whose output is in the file is settled.
  const QList<QJsonObject> codex{line(R"({"payload":{"type":"function_call","call_id":"c1"}})"),
                                 line(R"({"payload":{"type":"function_call_output","call_id":"c1"}})")};
  // The call already has its output, so there may be nothing pending. value_or then passes on a
  // null id, and settled must hold for that as well.
  const QString call = AgentAsks::pendingCall(AgentKind::codex, QStringLiteral("shell"), std::nullopt, codex)
                           .value_or(QString());
  return AgentAsks::settled(AgentKind::codex, call, codex);
}

}  // namespace SelfCheck
