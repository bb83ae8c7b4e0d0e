#pragma once
#include "model/SoundEvent.h"

#include <QString>
#include <QStringList>

// The named alert sounds and playback of sound values. A sound value is empty (silence), an
// absolute path beginning with "/" (a custom audio file) or the name of a shipped alert sound.
namespace Sounds {

// Custom audio files larger than this are never played (the same limit as stored sound files).
inline constexpr qint64 kMaxFileBytes = 8'000'000;

// The names of the alert sounds this machine has, sorted; read once per process.
const QStringList& system();

// The text a picker shows for a sound value.
QString displayName(const QString& sound);

// Plays the user's sound for the event when sounds are switched on: the sound map's entry (even an
// empty one), else the default pack's, at the settings volume.
void play(SoundEvent event);

// Plays one sound value at a volume, whatever the sounds switch says (previews). A path plays only
// when it is a regular file within kMaxFileBytes; an unknown name plays nothing. Never fails.
void play(const QString& name, double volume);

}  // namespace Sounds
