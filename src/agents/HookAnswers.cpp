/*
 * Puts the user's reply into the JSON that each agent's hook reads. output() picks the builder by
 * agent kind and turns its object into text, while a builder that returns nothing keeps the hook
 * silent. Chosen answers take three ways: Claude gets them inside the tool input, Codex, Gemini
 * and Antigravity as the reason of a refusal worded by answered(), and Cursor and OpenCode get a
 * plain allow. Nothing is kept between calls.
 */
#include "agents/HookAnswers.h"

#include "l10n/L10n.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {
using Kind = AskReply::Kind;

QJsonObject answersObject(const QMap<QString, QString>& answers) {
  QJsonObject o;
  for (auto it = answers.cbegin(); it != answers.cend(); ++it) o.insert(it.key(), it.value());
  return o;
}

std::optional<QJsonObject> permissionRequest(const AskReply& reply, const QJsonObject& input,
                                             AgentKind kind) {
  QJsonObject decision;
  switch (reply.kind) {
    case Kind::pass:
      return std::nullopt;
    case Kind::allow:
      decision.insert("behavior", "allow");
      break;
    case Kind::deny:
      decision.insert("behavior", "deny");
      decision.insert("message", QString::fromLatin1(AgentAsks::kDenyMessage));
      break;
    case Kind::answers:
      if (kind == AgentKind::codex) {
        // Codex fails closed on any "updatedInput" in a permission answer, so the answers travel as
        // the reason of a refusal, which the model reads and carries on with.
        decision.insert("behavior", "deny");
        decision.insert("message", AgentAsks::answered(reply.answers));
      } else {
        const QJsonValue toolInput = input.value("tool_input");
        // Starts from the agent's own tool input so that its other fields survive; a missing or
        // non-object one starts empty. {"questions": []} with the answer Red to Color becomes
        // {"questions": [], "answers": {"Color": "Red"}}.
        QJsonObject updated = toolInput.isObject() ? toolInput.toObject() : QJsonObject();
        updated.insert("answers", answersObject(reply.answers));
        decision.insert("behavior", "allow");
        decision.insert("updatedInput", updated);
      }
      break;
  }
  return QJsonObject{
      {"hookSpecificOutput", QJsonObject{{"hookEventName", "PermissionRequest"}, {"decision", decision}}}};
}

// toObject() gives an empty object for a missing or mistyped level, so nothing needs checking on
// the way down. CommandLine wins when both are there: ls -l becomes command(ls -l).
std::optional<QString> permissionPattern(const QJsonObject& input) {
  const QJsonObject args = input.value("toolCall").toObject().value("args").toObject();
  if (args.value("CommandLine").isString()) return "command(" + args.value("CommandLine").toString() + ")";
  if (args.value("TargetFile").isString()) return "write_file(" + args.value("TargetFile").toString() + ")";
  return std::nullopt;
}

std::optional<QJsonObject> geminiLike(const AskReply& reply, const QJsonObject& input, AgentKind kind) {
  const bool antigravity = kind == AgentKind::antigravity;
  switch (reply.kind) {
    case Kind::allow: {
      QJsonObject o{{"decision", "allow"}};
      if (antigravity) {
        // Without either argument the allow goes out with no override.
        if (auto pattern = permissionPattern(input)) o.insert("permissionOverrides", QJsonArray{*pattern});
      }
      return o;
    }
    case Kind::deny:
      return QJsonObject{{"decision", "deny"}, {"reason", QString::fromLatin1(AgentAsks::kDenyMessage)}};
    case Kind::answers:
      return QJsonObject{{"decision", "deny"}, {"reason", AgentAsks::answered(reply.answers)}};
    case Kind::pass:
      if (antigravity) return QJsonObject{{"decision", "ask"}};
      return std::nullopt;
  }
  return std::nullopt;
}

QJsonObject cursor(const AskReply& reply) {
  switch (reply.kind) {
    case Kind::allow:
    case Kind::answers:
      return {{"permission", "allow"}};
    case Kind::deny:
      // Two messages for two readers: user_message goes through L(), agent_message stays the fixed
      // English text.
      return {{"permission", "deny"},
              {"user_message", L(QStringLiteral("Đã từ chối trên notch"))},
              {"agent_message", QString::fromLatin1(AgentAsks::kDenyMessage)}};
    case Kind::pass:
      break;
  }
  // Reached by a pass: Cursor is told to ask, never left without an answer.
  return {{"permission", "ask"}};
}

QJsonObject opencode(const AskReply& reply) {
  switch (reply.kind) {
    case Kind::allow:
    case Kind::answers:
      return {{"status", "allow"}};
    case Kind::deny:
      return {{"status", "deny"}};
    case Kind::pass:
      break;
  }
  return {{"status", "ask"}};
}
}  // namespace

namespace AgentAsks {
std::optional<QString> output(const AskReply& reply, const QJsonObject& input, AgentKind kind) {
  std::optional<QJsonObject> object;
  switch (kind) {
    case AgentKind::claude:
    case AgentKind::codex:
      object = permissionRequest(reply, input, kind);
      break;
    case AgentKind::gemini:
    case AgentKind::antigravity:
      object = geminiLike(reply, input, kind);
      break;
    case AgentKind::cursor:
      object = cursor(reply);
      break;
    case AgentKind::opencode:
      object = opencode(reply);
      break;
  }
  if (!object) return std::nullopt;
  return QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact));
}

QString answered(const QMap<QString, QString>& answers) {
  QStringList entries;
  for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
    entries.append('"' + it.key() + "\" \u2192 \"" + it.value() + '"');
  }
  // The map is already in key order, but this sorts the finished text, where the closing quote
  // counts: of the keys a and a b, the second comes out first, since a space sorts before a quote.
  std::sort(entries.begin(), entries.end());
  return QStringLiteral(
             "The user already answered this on the Quillmaren notch, so the dialog was not shown. "
             "Their answers: ") +
         entries.join(QStringLiteral("; ")) +
         QStringLiteral(". Continue with these answers; do not ask again.");
}
}  // namespace AgentAsks
