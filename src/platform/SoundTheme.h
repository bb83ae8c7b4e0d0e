#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

// The desktop's event sounds: the XDG sound theme the desktop is set to, the themes it inherits, and
// "freedesktop", which every theme falls back on, looked up in the XDG data folders.
namespace SoundTheme {

inline constexpr char kFallback[] = "freedesktop";

// The theme the desktop is set to (GTK's settings, then KDE's), read below `configHome`; empty when
// none is named.
QString current(const QString& configHome);

// The data folders a theme is looked up in: $XDG_DATA_HOME, then $XDG_DATA_DIRS (or its default).
QStringList dataDirs();

// Every sound the theme holds, its parents' and the fallback's, by name (the file name without
// its extension) with the file that plays it; the first theme holding a name wins. Nothing when
// none of them is installed.
QMap<QString, QString> sounds(const QStringList& dataDirs, const QString& theme);

// This machine's: the current theme's sounds, read once per process.
const QMap<QString, QString>& installed();

}  // namespace SoundTheme
