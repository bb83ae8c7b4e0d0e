#pragma once
#include "agents/HookGate.h"
#include "model/AgentAsk.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The `--hook <agent>` process: reads the agent's hook JSON on standard input, leaves an ask in the
// ask store, waits for the reply the application writes, prints the agent's answer and returns 0 on
// every path. QtCore only: no display, no QML, no event loop, and the session bus only when there is
// one. `startedMs` (the monotonic clock's milliseconds) is when the hook began, when an earlier
// process read part of its time away; the deadline counts from there.
int runHook(const QString& agent, qint64 startedMs = -1);

namespace AgentAsks {
inline constexpr double kHookDeadlineSeconds = HookGate::kDeadlineSeconds;
// Overrides the deadline (seconds) for tests and benchmarks.
inline constexpr const char* kDeadlineVariable = HookGate::kDeadlineVariable;

// What the hook reads of other parts (agent transcripts, Claude's session records). Each may be
// left empty: an empty reader finds nothing.
struct HookServices {
  std::function<QList<QJsonObject>(const QString& path)> tail;
  std::function<std::optional<QJsonObject>(const QString& path)> codexTurn;
  std::function<std::optional<QString>(AgentKind, const QString& tool,
                                       const std::optional<QJsonObject>& input,
                                       const QList<QJsonObject>& lines)>
      pendingCall;
  std::function<bool(AgentKind, const QString& call, const QList<QJsonObject>& lines)> settled;
  // The name of the Claude session with this id, when it has one.
  std::function<std::optional<QString>(const QString& sessionId)> claudeSessionName;
  // A process's working folder; the default reads /proc/<pid>/cwd.
  std::function<QString(qint32 pid)> processFolder;

  static HookServices standard();
};

struct HookOptions {
  double deadlineSeconds = kHookDeadlineSeconds;
  int pollMs = 200;
  HookServices services = HookServices::standard();
  // Told the path of the ask file once it is written (tests and diagnostics).
  std::function<void(const QString& askPath)> askWritten;
};

// The whole hook run with its input given and its output returned (what runHook prints).
QByteArray hookRun(const QString& agent, const QByteArray& input, const HookOptions& options);

// The kind named after "--hook"; anything that is not a raw value is Claude.
AgentKind hookKind(const QString& agent);
// The event names the agent's hook input may carry: "PermissionRequest", "BeforeTool", "PreToolUse",
// "beforeShellExecution", and OpenCode's permission events.
QStringList expectedEvents(AgentKind kind);
// The agent's auto-approval mode, when it is in one.
std::optional<QString> approvalMode(AgentKind kind, const QJsonObject& input,
                                    const QString& antigravityConfig, const HookServices& services);
bool isAutoApproval(const QString& mode);
// Whether the agent approves this tool call itself in that mode, so the hook steps aside.
bool selfApproved(const QString& mode, const QString& tool);
// The session or project name shown with the ask.
QString sessionName(AgentKind kind, const QJsonObject& input, qint32 parentPid, const HookServices& services);
}  // namespace AgentAsks
