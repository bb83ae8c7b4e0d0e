#include "platform/SoundTheme.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <functional>

namespace SoundTheme {

namespace {
// A theme's own folders and parents, from its index.theme in the first data folder that has it.
struct Index {
  QStringList directories;
  QStringList inherits;
};

Index readIndex(const QStringList& dataDirs, const QString& theme) {
  for (const QString& dir : dataDirs) {
    const QString file = dir + QStringLiteral("/sounds/") + theme + QStringLiteral("/index.theme");
    if (!QFileInfo(file).isFile()) continue;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Sound Theme"));
    auto list = [&](const QString& key) {
      QStringList out;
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
}  // namespace

QString current(const QString& configHome) {
  for (const char* gtk : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
    const QString name = iniValue(configHome + QLatin1String(gtk), QStringLiteral("Settings"),
                                  QStringLiteral("gtk-sound-theme-name"));
    if (plainName(name)) return name;
  }
  const QString kde =
      iniValue(configHome + QStringLiteral("/kdeglobals"), QStringLiteral("Sounds"), QStringLiteral("Theme"));
  return plainName(kde) ? kde : QString();
}

QStringList dataDirs() {
  QStringList out{Paths::dataHome()};
  QString system = qEnvironmentVariable("XDG_DATA_DIRS");
  if (system.isEmpty()) system = QStringLiteral("/usr/local/share:/usr/share");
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
    if (subs.isEmpty()) subs << QStringLiteral("stereo");
    for (const QString& dir : dataDirs)
      for (const QString& sub : std::as_const(subs)) {
        const QDir folder(dir + QStringLiteral("/sounds/") + name + QLatin1Char('/') + sub);
        for (const QFileInfo& f : folder.entryInfoList(kAudio, QDir::Files | QDir::Readable, QDir::Name))
          if (!out.contains(f.completeBaseName())) out.insert(f.completeBaseName(), f.absoluteFilePath());
      }
  }
  return out;
}

const QMap<QString, QString>& installed() {
  static const QMap<QString, QString> all = sounds(dataDirs(), current(Paths::configHome()));
  return all;
}

}  // namespace SoundTheme
