#include "platform/SoundPlayer.h"

#include <QDir>
#include <QFileInfo>

namespace {
SoundPlayer* installed = nullptr;
}

// Provided by the platform implementation.
SoundPlayer& systemSoundPlayer();

QStringList SoundPlayer::builtInNames() {
  QStringList names;
  const auto entries = QDir(QStringLiteral(":/sounds")).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& info : entries) names.append(info.completeBaseName());
  names.sort(Qt::CaseSensitive);
  return names;
}

SoundPlayer& SoundPlayer::current() {
  return installed ? *installed : systemSoundPlayer();
}

void SoundPlayer::setCurrent(SoundPlayer* player) {
  installed = player;
}
