#pragma once
#include "model/AgentAsk.h"

#include <QJsonObject>

namespace AgentAsks {
// Longest summary kept, in user-perceived characters; a longer one is cut and ends in "…".
inline constexpr int kSummaryLimit = 600;

// Reads one hook payload into an ask: the tool's name, a one-line summary and the questions.
// Never fails; `at` is the clock's now.
AgentAsk ask(const QJsonObject& input, AgentKind kind, const QString& id, qint32 pid, const QString& session);

// The summary text cut to its first `limit` user-perceived characters (no mark added).
QString cutSummary(const QString& text, int limit = kSummaryLimit);
}  // namespace AgentAsks
