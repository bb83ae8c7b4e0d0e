#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Starting installed applications by desktop-file id.
namespace Launcher {
// The command of an Exec= value with its field codes (%f, %U, …) dropped and "%%" kept as "%";
// nothing when the value is empty or its quoting is broken.
std::optional<QStringList> command(const QString& exec);
// Starts the application of the entry without waiting for it: through `gio launch` when the tool is
// there (it honours D-Bus activation and the entry's own working folder), else the entry's Exec
// command. False when there is no such entry or nothing could be started.
bool openApp(const QString& desktopId, bool useGio = true);
}  // namespace Launcher
