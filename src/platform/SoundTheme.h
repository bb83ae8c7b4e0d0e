#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// The desktop's event sounds: the XDG sound theme the desktop is set to, the themes it inherits, and
// "freedesktop", which every theme falls back on, looked up in the XDG data folders.
namespace SoundTheme {

inline constexpr char kFallback[] = "freedesktop";

// Reads one text key of a GSettings schema; empty when the schema or key is not installed.
using GSettingsRead = std::function<QString(const QString& schema, const QString& key)>;

// The theme the desktop is set to, asked where `desktops` (XDG_CURRENT_DESKTOP, colon-separated)
// keeps it: GNOME, MATE and Cinnamon in GSettings, KDE in kdeglobals, Xfce in its xsettings channel
// below `configHome`; then GTK's settings and KDE's file whatever the desktop. Empty when none is
// named.
QString current(const QString& configHome, const QString& desktops, const GSettingsRead& gsettings);

// This session's: $XDG_CURRENT_DESKTOP and the desktop's own GSettings.
QString current(const QString& configHome);

// The GSettings value through GIO (the desktop's dconf, or the backend GSETTINGS_BACKEND names).
QString gsettingsText(const QString& schema, const QString& key);

// The data folders a theme is looked up in: $XDG_DATA_HOME, then $XDG_DATA_DIRS (or its default).
QStringList dataDirs();

// Every sound the theme holds, its parents' and the fallback's, by name (the file name without
// its extension) with the file that plays it; the first theme holding a name wins. Nothing when
// none of them is installed.
QMap<QString, QString> sounds(const QStringList& dataDirs, const QString& theme);

// This machine's: the current theme's sounds, read once per process.
const QMap<QString, QString>& installed();

}  // namespace SoundTheme
