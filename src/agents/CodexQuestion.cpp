/*
 * Follows a session log to tell which question to the user, if one, is still open. parse() takes
 * the log a chunk at a time, with the question left open by the previous chunk, and returns the
 * state after the last line. A tool call with questions opens one or replaces it, and a user
 * message closes it. Callers must pass chunks in log order and feed each result into the next
 * call.
 */
#include "agents/CodexQuestion.h"

#include "agents/CodexScanner.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// These match the raw line, including its lack of spaces, before any JSON is parsed. Quotes inside
// a JSON string are escaped, so message text that merely quotes such a key does not match.
const QString kResponseItem = QStringLiteral(R"("type":"response_item")");
const QString kUserRole = QStringLiteral(R"("role":"user")");
const QString kFunctionCall = QStringLiteral(R"("type":"function_call")");
const QString kToolName = QStringLiteral("request_user_input");

QStringList optionsOf(const QJsonValue& value) {
  if (!value.isArray()) return {};
  const QJsonArray list = value.toArray();
  // Both flags stay true for an empty list, which gives no options. A list mixing text and objects
  // clears both and gives none either.
  bool allText = true, allObjects = true;
  for (const QJsonValue& v : list) {
    allText = allText && v.isString();
    allObjects = allObjects && v.isObject();
  }
  QStringList out;
  if (allText) {
    for (const QJsonValue& v : list) out << v.toString();
  } else if (allObjects) {
    for (const QJsonValue& v : list) {
      const QJsonValue label = v.toObject().value(QStringLiteral("label"));
      if (label.isString()) out << label.toString();
    }
  }
  return out;
}

// The arguments arrive as JSON text inside a JSON string, so they need a parse of their own. One
// element that is no object discards the whole list.
QList<AgentAsk::Question> questionsOf(const QString& arguments) {
  const QJsonDocument doc = QJsonDocument::fromJson(arguments.toUtf8());
  if (!doc.isObject()) return {};
  const QJsonValue list = doc.object().value(QStringLiteral("questions"));
  if (!list.isArray()) return {};
  const QJsonArray items = list.toArray();
  for (const QJsonValue& v : items)
    if (!v.isObject()) return {};
  QList<AgentAsk::Question> out;
  for (const QJsonValue& v : items) {
    const QJsonObject o = v.toObject();
    AgentAsk::Question q;
    // "title" wins over "question" here, the reverse of the order in readQuestions in
    // AskSummary.cpp.
    if (o.value(QStringLiteral("title")).isString())
      q.question = o.value(QStringLiteral("title")).toString();
    else if (o.value(QStringLiteral("question")).isString())
      q.question = o.value(QStringLiteral("question")).toString();
    if (o.value(QStringLiteral("header")).isString()) q.header = o.value(QStringLiteral("header")).toString();
    q.options = optionsOf(o.value(QStringLiteral("options")));
    const QJsonValue multi = o.value(QStringLiteral("multiSelect"));
    q.multiSelect = multi.isBool() && multi.toBool();
    out << q;
  }
  return out;
}
}  // namespace

std::optional<CodexQuestion> CodexQuestion::parse(const QString& chunk, const QString& thread,
                                                  const std::optional<CodexQuestion>& open,
                                                  const QDateTime& now) {
  // Starting from the open question keeps it alive through chunks that say nothing about it.
  std::optional<CodexQuestion> result = open;
  const QStringList lines = chunk.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    if (!line.contains(kResponseItem)) continue;
    if (line.contains(kUserRole)) {
      result.reset();
      continue;
    }
    if (!line.contains(kToolName) || !line.contains(kFunctionCall)) continue;
    const std::optional<QJsonObject> object = parseJsonObject(line.toUtf8());
    if (!object) continue;
    const QJsonValue payloadValue = object->value(QStringLiteral("payload"));
    if (!payloadValue.isObject()) continue;
    const QJsonObject payload = payloadValue.toObject();
    const QJsonValue name = payload.value(QStringLiteral("name"));
    const QJsonValue arguments = payload.value(QStringLiteral("arguments"));
    // The text test above also passes when the tool's name only appears somewhere in the line, so
    // the parsed name is checked. A longer name with this beginning is accepted too.
    if (!name.isString() || !name.toString().startsWith(kToolName) || !arguments.isString()) continue;

    const QList<AgentAsk::Question> questions = questionsOf(arguments.toString());
    // A call without usable questions leaves the earlier question standing.
    if (questions.isEmpty()) continue;
    const QJsonValue stamp = object->value(QStringLiteral("timestamp"));
    const std::optional<QDateTime> at = stamp.isString() ? CodexStatus::iso(stamp.toString()) : std::nullopt;
    const QJsonValue call = payload.value(QStringLiteral("call_id"));
    // The last call in the chunk wins. Without a "call_id" a new id is made on each parse, so
    // reading the same line twice does not give a stable id.
    result =
        CodexQuestion{thread, call.isString() ? call.toString() : newUuidText(), questions, at.value_or(now)};
  }
  return result;
}
