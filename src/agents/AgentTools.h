#pragma once
#include "model/AgentAsk.h"
#include "model/WatchItem.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Small services around the agents: finding their command-line tools, the setup steps only the user
// can take, opening such a step in a terminal, the watch item that stands for an agent, and answers
// sent to a Codex thread through the `codex` tool.
namespace AgentAsks {
// Folders searched for agents' tools (the shared tool search, platform/ToolSearch.h).
QStringList toolFolders();
// Full path of the first executable file named `tool` in those folders, or nothing.
std::optional<QString> cli(const QString& tool);

bool codexTrusted();
bool geminiSignedIn();

struct SetupStep {
  QString missing;  // shown to the user
  QString button;   // title of the button that fixes it
  QString command;  // run in a terminal
  bool operator==(const SetupStep&) const = default;
};
std::optional<SetupStep> setupStep(AgentKind kind);

// The setup script for a command: "<runtime>/setup/<command>-setup.command", in a folder only this
// user can reach (a terminal runs it later, by its path).
QString setupScriptPath(const QString& command);
QByteArray setupScript(const QString& command);

// How a terminal emulator is started to run one script.
struct TerminalLaunch {
  QString program;
  QStringList arguments;
  bool operator==(const TerminalLaunch&) const = default;
};
// $TERMINAL, x-terminal-emulator, then the common terminals, the first found on PATH.
std::optional<TerminalLaunch> terminalFor(const QString& script);

// Starts a terminal detached; tests put a recorder in its place (an empty one restores the default).
using TerminalLauncher = std::function<bool(const TerminalLaunch&)>;
void setTerminalLauncher(TerminalLauncher fn);

// Writes the setup script and opens it in the user's terminal. Returns nothing when a terminal was
// started; otherwise the script's path, for the caller to show so the user can run it by hand.
// Nothing is written, started or shown (and a line is logged) when the folder is not private.
std::optional<QString> openInTerminal(const QString& command);

// Sends an answer to a Codex thread ("codex queue --thread … --message …") in the background and
// logs the outcome to "asks.log". Empty thread or message, or no `codex` tool: nothing happens.
void codexReply(const QString& thread, const QString& message);
// The same, run to its end on the calling thread; returns the line logged (empty when nothing ran).
QString codexReplyNow(const QString& thread, const QString& message);

inline constexpr int kCodexReplyTimeoutMs = 60000;

// The watch item that stands for an agent: the user's own item matching the agent's preset (same
// kind, process and arguments), else the preset itself; nothing when no preset fits the agent.
// `presets` is the first preset group (the command-line agents).
template <class Item>
std::optional<Item> agentItem(AgentKind kind, const QList<Item>& presets, const QList<Item>& items) {
  const QString name = AgentKinds::displayName(kind);
  const QString tool = AgentKinds::command(kind);
  const Item* preset = nullptr;
  for (const Item& p : presets) {
    if (p.name.startsWith(name) || (p.cli && *p.cli == tool)) {
      preset = &p;
      break;
    }
  }
  if (!preset) return std::nullopt;
  for (const Item& item : items)
    if (item.kind == preset->kind && item.process == preset->process && item.args == preset->args)
      return item;
  return *preset;
}
// The same over the built-in command-line agents' presets: what toasts, ask cards and ask chips
// show for an agent.
std::optional<WatchItem> agentItem(AgentKind kind, const QList<WatchItem>& items);
}  // namespace AgentAsks
