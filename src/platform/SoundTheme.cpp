/*
 * Works out which sound theme the desktop uses and maps each sound name to the file that plays it.
 * current() asks the settings of the desktops it is given, then GTK's and KDE's files, and takes
 * the first name that passes plainName(). sounds() puts that theme, its ancestors and the fallback
 * in order, then scans their folders below each data folder, keeping the first file found for a
 * name. installed() joins the two and keeps the result for the process.
 */
#include "platform/SoundTheme.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QXmlStreamReader>
#include <functional>

namespace SoundTheme {

namespace {
// A theme's own folders and parents, from its index.theme in the first data folder that has it.
struct Index {
  QStringList directories;
  QStringList inherits;
};

// The first data folder holding an index.theme decides alone; indexes of the same theme in later
// folders are not merged in. Without one, both lists are empty.
Index readIndex(const QStringList& dataDirs, const QString& theme) {
  for (const QString& dir : dataDirs) {
    const QString file = dir + QStringLiteral("/sounds/") + theme + QStringLiteral("/index.theme");
    if (!QFileInfo(file).isFile()) continue;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Sound Theme"));
    auto list = [&](const QString& key) {
      QStringList out;
      // QSettings already splits an unquoted comma list, while a quoted value arrives as one
      // string, so each part is split again: a quoted "stereo,surround" still gives two folders.
      for (const QString& v : ini.value(key).toStringList())
        for (const QString& part : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << part.trimmed();
      return out;
    };
    return {list(QStringLiteral("Directories")), list(QStringLiteral("Inherits"))};
  }
  return {};
}

// A theme name is one folder name: nothing that climbs out of the sounds folder.
bool plainName(const QString& theme) {
  return !theme.isEmpty() && !theme.contains(QLatin1Char('/')) && theme != QLatin1String(".") &&
         theme != QLatin1String("..");
}

QString iniValue(const QString& file, const QString& group, const QString& key) {
  if (!QFileInfo(file).isFile()) return {};
  QSettings ini(file, QSettings::IniFormat);
  return ini.value(group + QLatin1Char('/') + key).toString().trimmed();
}

// Xfce keeps its settings channels as XML: <property name="Net"><property name="SoundThemeName"
// type="string" value="…"/>.
QString xfceTheme(const QString& configHome) {
  const QString file = configHome + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xsettings.xml");
  QFile f(file);
  if (!QFileInfo(file).isFile() || QFileInfo(file).size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
    return {};
  QXmlStreamReader xml(&f);
  // Names of the property elements now open, outermost first. Matching the whole stack keeps a
  // SoundThemeName nested elsewhere from being taken; Net's other properties are pushed and popped
  // again before it. Broken XML ends the loop, which gives an empty name.
  QStringList path;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
      path << xml.attributes().value(QLatin1String("name")).toString();
      if (path == QStringList{QStringLiteral("Net"), QStringLiteral("SoundThemeName")})
        return xml.attributes().value(QLatin1String("value")).toString().trimmed();
    } else if (xml.isEndElement() && xml.name() == QLatin1String("property") && !path.isEmpty()) {
      path.removeLast();
    }
  }
  return {};
}

QString kdeTheme(const QString& configHome) {
  return iniValue(configHome + QStringLiteral("/kdeglobals"), QStringLiteral("Sounds"),
                  QStringLiteral("Theme"));
}

QString gtkTheme(const QString& configHome) {
  for (const char* gtk : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
    const QString name = iniValue(configHome + QLatin1String(gtk), QStringLiteral("Settings"),
                                  QStringLiteral("gtk-sound-theme-name"));
    // An unusable name in the GTK 4 file still lets the GTK 3 file answer.
    if (plainName(name)) return name;
  }
  return {};
}

// The GSettings schema each GTK-based desktop keeps its sound theme in.
struct GSettingsDesktop {
  const char* desktop;
  const char* schema;
};
constexpr GSettingsDesktop kGSettingsDesktops[] = {
    {"GNOME", "org.gnome.desktop.sound"},
    {"Unity", "org.gnome.desktop.sound"},
    {"Budgie", "org.gnome.desktop.sound"},
    {"Pantheon", "org.gnome.desktop.sound"},
    {"MATE", "org.mate.sound"},
    {"X-Cinnamon", "org.cinnamon.desktop.sound"},
    {"Cinnamon", "org.cinnamon.desktop.sound"},
};
}  // namespace

QString current(const QString& configHome, const QString& desktops, const GSettingsRead& gsettings) {
  // Desktops are tried in the listed order. With "ubuntu:GNOME", "ubuntu" matches no table row and
  // leaves the name empty, so the loop goes on to GNOME and its schema.
  for (const QString& desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    QString name;
    if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) {
      name = kdeTheme(configHome);
    } else if (desktop.compare(QLatin1String("XFCE"), Qt::CaseInsensitive) == 0) {
      name = xfceTheme(configHome);
    } else {
      for (const GSettingsDesktop& d : kGSettingsDesktops)
        if (gsettings && desktop.compare(QLatin1String(d.desktop), Qt::CaseInsensitive) == 0)
          name = gsettings(QString::fromLatin1(d.schema), QStringLiteral("theme-name")).trimmed();
    }
    if (plainName(name)) return name;
  }
  const QString gtk = gtkTheme(configHome);
  if (!gtk.isEmpty()) return gtk;
  const QString kde = kdeTheme(configHome);
  return plainName(kde) ? kde : QString();
}

QString current(const QString& configHome) {
  return current(configHome, qEnvironmentVariable("XDG_CURRENT_DESKTOP"), gsettingsText);
}

QStringList dataDirs() {
  QStringList out{Paths::dataHome()};
  QString system = qEnvironmentVariable("XDG_DATA_DIRS");
  if (system.isEmpty()) system = QStringLiteral("/usr/local/share:/usr/share");
  // Order is precedence, as sounds() keeps the first file it meets; a folder listed twice stays at
  // its earlier place.
  for (const QString& dir : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (!out.contains(dir)) out << dir;
  return out;
}

QMap<QString, QString> sounds(const QStringList& dataDirs, const QString& theme) {
  static const QStringList kAudio{QStringLiteral("*.oga"), QStringLiteral("*.ogg"), QStringLiteral("*.wav")};
  const QString fallback = QString::fromLatin1(kFallback);
  // The theme, then its parents depth first, then the fallback; each once, so a theme that
  // inherits itself ends.
  QStringList order;
  QHash<QString, QStringList> folders;
  std::function<void(const QString&)> visit = [&](const QString& name) {
    // The fallback is skipped here so that it comes last even when a theme inherits it first: A
    // inheriting "freedesktop,B" gives A, B, freedesktop.
    if (!plainName(name) || name == fallback || order.contains(name)) return;
    order << name;
    const Index index = readIndex(dataDirs, name);
    folders.insert(name, index.directories);
    for (const QString& parent : index.inherits) visit(parent);
  };
  visit(theme);
  order << fallback;
  folders.insert(fallback, readIndex(dataDirs, fallback).directories);

  QMap<QString, QString> out;
  for (const QString& name : std::as_const(order)) {
    QStringList subs = folders.value(name);
    // A theme without an index, or whose index names no folders, is searched in "stereo".
    if (subs.isEmpty()) subs << QStringLiteral("stereo");
    for (const QString& dir : dataDirs)
      for (const QString& sub : std::as_const(subs)) {
        const QDir folder(dir + QStringLiteral("/sounds/") + name + QLatin1Char('/') + sub);
        // Sorted by name, so bell.oga is met before bell.wav and wins. completeBaseName() drops
        // only the last suffix: "a.b.oga" is the sound "a.b".
        for (const QFileInfo& f : folder.entryInfoList(kAudio, QDir::Files | QDir::Readable, QDir::Name))
          if (!out.contains(f.completeBaseName())) out.insert(f.completeBaseName(), f.absoluteFilePath());
      }
  }
  return out;
}

const QMap<QString, QString>& installed() {
  // Initialised on the first call only, so a theme changed later in the desktop's settings is not
  // picked up until the process restarts.
  static const QMap<QString, QString> all = sounds(dataDirs(), current(Paths::configHome()));
  return all;
}

}  // namespace SoundTheme
