#pragma once
#include "model/SoundEvent.h"

#include <QList>
#include <QMap>
#include <QString>

// A sound value: empty (silence), an absolute path beginning with "/" (a custom file), or the name
// of one of the named alert sounds the application ships.
struct SoundPack {
  QString name;
  QMap<SoundEvent, QString> map;  // every event, "" for an explicit silence

  // The five built-in packs, rebuilt (and their names translated) at every read. The first one is
  // the default: it fills a fresh sound map and sounds every event the user's map lacks.
  static QList<SoundPack> all();

  // The map keyed by event raw names, as the settings store keeps it.
  QMap<QString, QString> rawMap() const;
};
