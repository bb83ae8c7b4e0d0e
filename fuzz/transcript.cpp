// The end of an agent's transcript (Claude's and Codex's JSON Lines) as the hook reads it while it
// waits: the pending tool call and whether it was settled in the agent's own window.
#include "FuzzTarget.h"
#include "agents/Transcripts.h"

QM_FUZZ_TARGET(transcript) {
  const QList<QJsonObject> lines = AgentAsks::tailOfBytes(fuzzBytes(data, size));
  for (AgentKind kind : {AgentKind::claude, AgentKind::codex}) {
    for (const QJsonObject& line : lines) {
      const QJsonObject input = line.value("tool_input").toObject();
      const QString tool = line.value("tool_name").toString(QStringLiteral("Bash"));
      if (auto call = AgentAsks::pendingCall(kind, tool, input, lines))
        (void)AgentAsks::settled(kind, *call, lines);
    }
    if (auto call = AgentAsks::pendingCall(kind, QStringLiteral("Bash"), std::nullopt, lines))
      (void)AgentAsks::settled(kind, *call, lines);
  }
  return 0;
}
