/*
 * Hands out the installed replacement player when there is one, else the platform's, and lists the
 * sound theme's names in case-sensitive order.
 */
#include "platform/SoundPlayer.h"

#include "platform/SoundTheme.h"

namespace {
SoundPlayer* installed = nullptr;
}

// Provided by the platform implementation.
SoundPlayer& systemSoundPlayer();

QStringList SoundPlayer::namedSounds() {
  QStringList names = SoundTheme::installed().keys();
  names.sort(Qt::CaseSensitive);
  return names;
}

SoundPlayer& SoundPlayer::current() {
  return installed ? *installed : systemSoundPlayer();
}

void SoundPlayer::setCurrent(SoundPlayer* player) {
  installed = player;
}
