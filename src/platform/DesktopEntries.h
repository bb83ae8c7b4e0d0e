#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Installed applications, known by their desktop-file ids (what the application bundle identifier
// is elsewhere). Read from the XDG application folders at every call; nothing is cached.
namespace DesktopEntries {
// $XDG_DATA_HOME/applications, then <dir>/applications for each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), then the Flatpak and Snap export folders.
QStringList applicationFolders();
// The path of the desktop entry with this id ("org.example.App" or "org.example.App.desktop"),
// honouring ids of entries in sub-folders ("kde-foo" for "kde/foo.desktop"); nothing when none.
std::optional<QString> find(const QString& desktopId);
}  // namespace DesktopEntries
