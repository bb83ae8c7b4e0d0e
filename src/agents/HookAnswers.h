#pragma once
#include "model/AgentAsk.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

namespace AgentAsks {
// English on purpose: the agent reads it, not the user.
inline constexpr const char* kDenyMessage = "The user denied this from the Quillmaren notch.";

// The text the hook prints for this agent (compact JSON, slashes unescaped, UTF-8), or nothing when
// silence serves the agent best (a pass for Claude, Codex and Gemini).
std::optional<QString> output(const AskReply& reply, const QJsonObject& input, AgentKind kind);

// The answers as an English sentence, for agents that take them only as the reason of a refusal.
QString answered(const QMap<QString, QString>& answers);
}  // namespace AgentAsks
