#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Starting installed applications by desktop-file id.
namespace Launcher {
// Starts the application of the entry without waiting for it: through `gio launch` when the tool is
// there (it honours D-Bus activation and the entry's own working folder), else the entry's Exec
// command. False when there is no such entry or nothing could be started.
bool openApp(const QString& desktopId, bool useGio = true);

// The desktop's system monitor: the desktop-file id of the first installed of GNOME's, Plasma's,
// MATE's, Xfce's and LXDE's; nothing without one. Reads the application folders.
std::optional<QString> systemMonitor();
// The id of the installed entry at this path (what find() gives for it); nothing for a file that is
// not the entry its id resolves to, so that only installed applications are started by a path.
std::optional<QString> installedEntryId(const QString& path);
}  // namespace Launcher
