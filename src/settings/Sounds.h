#pragma once
#include "model/SoundEvent.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The named alert sounds and playback of sound values. A sound value is empty (silence), an
// absolute path beginning with "/" (a custom audio file) or the name of a sound of the desktop's
// sound theme ("complete", "dialog-warning"). Values naming the alert sounds of older versions
// ("Glass", "Sosumi") stay as stored and play as the nearest sound of the freedesktop theme.
namespace Sounds {

// Custom audio files larger than this are never played (the same limit as stored sound files).
inline constexpr qint64 kMaxFileBytes = 8'000'000;

// The names of the sounds this machine's sound theme has, sorted; read once per process.
const QStringList& system();

// The names of the older alert sounds, each with the freedesktop sound it plays as.
const QMap<QString, QString>& legacy();
// The theme sound a value plays as: a legacy name's counterpart, any other value as it is.
QString current(const QString& sound);
// Whether a pack may name this sound: one of system(), or a legacy name.
bool known(const QString& name);

// The text a picker shows for a sound value: "Dialog warning" for "dialog-warning" (and so for
// "Sosumi"), "♪ name" for a file, "Không" for silence.
QString displayName(const QString& sound);

// Plays the user's sound for the event when sounds are switched on: the sound map's entry (even an
// empty one), else the default pack's, at the settings volume.
void play(SoundEvent event);

// Plays one sound value at a volume, whatever the sounds switch says (previews). A path plays only
// when it is a regular file within kMaxFileBytes; an unknown name plays nothing. Never fails.
void play(const QString& name, double volume);

}  // namespace Sounds
