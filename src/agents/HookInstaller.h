#pragma once
#include "model/AgentAsk.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Puts our hook command into each agent's own settings, recognises it there and takes it out again,
// leaving everything else in those files as it was. OpenCode gets a generated plugin file instead.
namespace AgentAsks {
// The agent's settings file (absolute path).
QString settingsFile(AgentKind kind);

// The executable the hook command names: the override when set (tests), else the running program.
QString executablePath();
void setExecutablePathOverride(const QString& path);  // empty: back to the running program

// "'<executable>' --hook <raw value>", the path quoted for a POSIX shell.
QString command(AgentKind kind);
// Whether a hook command text starts our executable in hook mode.
bool isOurCommand(const QString& command);
// Whether an object of a hook list is ours, or holds ours in its own "hooks" list.
bool isOurs(const QJsonObject& object);

QString openCodePlugin();

// Never fails: every problem reads as not installed. `file` stands in for the settings file.
bool installed(AgentKind kind, const std::optional<QString>& file = std::nullopt);

struct HookEdit {
  bool ok = true;
  bool changed = false;  // the file was written or deleted
  QString error;         // names the file and what went wrong; empty when ok
};

// Installs (on) or removes our hook. A file that exists but cannot be read or parsed is left as it
// is and reported; removing from a missing file, or where nothing of ours is found, writes nothing.
// Before the first rewrite of an existing file it is copied to "<file>.quillmaren-backup"; a backup
// that already exists is kept, so it always holds the user's own version.
HookEdit setInstalled(bool on, AgentKind kind, const std::optional<QString>& file = std::nullopt);

inline constexpr const char* kBackupSuffix = ".quillmaren-backup";
}  // namespace AgentAsks
