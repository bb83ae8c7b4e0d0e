#pragma once
#include <QString>
#include <optional>

// The login item: an XDG autostart entry, written once when the application runs from an installed
// prefix (never from a build folder).
namespace Autostart {
inline constexpr const char* kFlag = "loginItemSet";

// The install prefix when exePath is <prefix>/bin/quillmaren with prefix /usr, /usr/local, a folder
// under /opt or under ~/.local/opt; nothing otherwise.
std::optional<QString> installedPrefix(const QString& exePath, const QString& home);
// <config>/autostart/quillmaren.desktop
QString entryPath();
QByteArray entry(const QString& exePath);
// Writes the entry and sets the flag, unless not installed or the flag is already set. An error
// text when writing failed (the flag stays unset, so the next start tries again).
std::optional<QString> registerOnce(const QString& exePath, const QString& home);
}  // namespace Autostart
