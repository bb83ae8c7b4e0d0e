/*
 * Builds the four report lines in a fixed order: now playing, sound output, microphone, camera.
 * Each part handles a failed read before it looks at values, so a failure is not printed as
 * "none".
 */
#include "store/MediaDump.h"

#include "sensors/Sensors.h"
#include "store/MediaStore.h"

#include <cmath>

QStringList dumpMediaLines(const MediaStore& media, bool mediaRead, const AudioSnapshot& sound,
                           const std::optional<QList<qint32>>& cameraHolders) {
  QStringList out;
  // Tested first because the store keeps its last track when a read fails, and that track would
  // otherwise be printed as current.
  if (media.readFailed())
    out << QStringLiteral("Now playing: failed (session bus)");
  else if (!mediaRead)
    out << QStringLiteral("Now playing: not read yet");
  else if (!media.hasNowPlaying())
    out << QStringLiteral("Now playing: none");
  else
    out << QStringLiteral("Now playing: ") + media.source() + QStringLiteral(" — ") +
               (media.title().isEmpty() ? QStringLiteral("-") : media.title()) +
               (media.playing() ? QStringLiteral(" (playing)") : QStringLiteral(" (paused)"));

  if (!sound.connected) {
    out << QStringLiteral("Sound output: failed (no sound server)")
        << QStringLiteral("Microphone: failed (no sound server)");
  } else {
    // The level is a fraction rounded to a whole percentage, so 0.456 prints as 46%.
    out << QStringLiteral("Sound output: ") +
               (sound.output
                    ? sound.output->device + u' ' + QString::number(std::lround(sound.output->value * 100)) +
                          QStringLiteral("% muted=") +
                          (sound.output->muted ? QStringLiteral("true") : QStringLiteral("false"))
                    : QStringLiteral("none"));
    // A missing input counts as not muted for the state. The line below goes back to the optional
    // itself, so that it can print "no input".
    const SensorState mic = Sensors::state(sound.recording, sound.inputMuted.value_or(false), false);
    out << QStringLiteral("Microphone: ") +
               (mic.micApps.isEmpty() ? QStringLiteral("none") : mic.micApps.join(QStringLiteral(", "))) +
               (sound.inputMuted ? (*sound.inputMuted ? QStringLiteral(" · muted") : QString())
                                 : QStringLiteral(" · no input"));
  }

  // An absent list means the holders could not be read, while an empty one means the camera is
  // free.
  if (!cameraHolders) {
    out << QStringLiteral("Camera: failed (process table)");
  } else if (cameraHolders->isEmpty()) {
    out << QStringLiteral("Camera: none");
  } else {
    QStringList pids;
    for (qint32 p : *cameraHolders) pids << QString::number(p);
    out << QStringLiteral("Camera: in use by ") + pids.join(QStringLiteral(", "));
  }
  return out;
}
