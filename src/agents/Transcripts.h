#pragma once
#include "model/AgentAsk.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Readers of the transcripts that Claude and Codex name in their hook payloads: the hook process
// reads their end to notice a prompt that was answered in the agent's own window.
namespace AgentAsks {
// Only this much of a transcript's end is read on each poll.
inline constexpr qint64 kTailBytes = 262144;

// The JSON objects of the file's last lines, in file order; a line cut by the window is dropped.
// Empty when the file cannot be read (a missing file, a folder, a FIFO).
QList<QJsonObject> tail(const QString& path);
QList<QJsonObject> tailOfBytes(const QByteArray& bytes);

// The "payload" of the last turn context of a Codex rollout file.
std::optional<QJsonObject> codexTurn(const QString& path);

// The transcript's id of the tool call the hook is asking about.
std::optional<QString> pendingCall(AgentKind kind, const QString& tool,
                                   const std::optional<QJsonObject>& input, const QList<QJsonObject>& lines);

// Whether the lines already hold a result for that call.
bool settled(AgentKind kind, const QString& call, const QList<QJsonObject>& lines);
}  // namespace AgentAsks
