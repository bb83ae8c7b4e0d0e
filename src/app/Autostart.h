#pragma once
#include <QString>
#include <optional>

// The login item: an XDG autostart entry, written once when the application runs from an installed
// prefix (never from a build folder).
namespace Autostart {
inline constexpr const char* kFlag = "loginItemSet";

// Where the running program is installed, from its resolved path (/proc/self/exe): the installation
// folder holding quillmaren and quillmaren-app (the one this build installs to; <prefix>/opt/
// quillmaren under the home folder; /usr/lib/quillmaren or /usr/local/lib/quillmaren; a folder of
// /opt, or <prefix>/lib/quillmaren under /opt); or the prefix of a <prefix>/bin/quillmaren with
// prefix /usr, /usr/local, a folder under /opt or under ~/.local/opt. Nothing otherwise (a build
// folder).
std::optional<QString> installedPrefix(const QString& exePath, const QString& home);
// The same with the configured installation folder given.
std::optional<QString> installedPrefix(const QString& exePath, const QString& home,
                                       const QString& configured);
// <config>/autostart/quillmaren.desktop
QString entryPath();
QByteArray entry(const QString& exePath);
// Whether an autostart entry's text starts the program at login: not when the desktop hides it
// (Hidden=true) or switched it off (X-GNOME-Autostart-enabled=false).
bool starts(const QByteArray& text);
// The entry exists and starts the program.
bool registered();
// Writes the entry and sets the flag, unless not installed or the flag is already set. An error
// text when writing failed (the flag stays unset, so the next start tries again).
std::optional<QString> registerOnce(const QString& exePath, const QString& home);
}  // namespace Autostart
