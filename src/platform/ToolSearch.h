#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Finds command-line tools the user installed (agents, `gh`): the usual per-user and local folders
// first, then every absolute folder of PATH, since an application started at login often has a
// short PATH.
namespace ToolSearch {
QStringList folders();
// Full path of the first executable file named `tool` in those folders; nothing for a name that
// holds a "/" or is empty.
std::optional<QString> find(const QString& tool);
}  // namespace ToolSearch
