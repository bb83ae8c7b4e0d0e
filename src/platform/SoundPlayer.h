#pragma once
#include <QString>
#include <QStringList>

// Plays short sounds, fire-and-forget: nothing is loaded ahead, nothing waits for the end, and
// overlapping calls may sound at once. Every failure (no audio device, unreadable or non-audio
// file, unknown name) is silent. Main thread only.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;

  // One of the desktop's theme sounds (a name of namedSounds()).
  virtual void playNamed(const QString& name, double volume) = 0;
  // An audio file the caller has already checked to be a regular file of sensible size.
  virtual void playFile(const QString& path, double volume) = 0;
  // Whether files with this extension (lower case, no dot) can be decoded here.
  virtual bool canPlay(const QString& extension) { return !extension.isEmpty(); }

  // The names of the sounds of the desktop's sound theme (its files without extension), sorted by
  // plain text comparison.
  static QStringList namedSounds();

  // The player in use: the system's, unless a test installed its own.
  static SoundPlayer& current();
  // Installs a replacement (tests); nullptr goes back to the system player.
  static void setCurrent(SoundPlayer* player);
};
