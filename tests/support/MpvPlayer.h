#pragma once
#include <QProcess>
#include <QString>

// A real MPRIS player for tests: mpv with its MPRIS plugin on this program's session bus, playing
// a generated tone in a loop with no audio output. Killed when the object goes.
class MpvPlayer {
 public:
  static const QString kPlugin;
  // mpv and its plugin are installed.
  static bool available();
  // A mono 16-bit WAV of a quiet tone, `seconds` long.
  static bool writeWav(const QString& path, int seconds);

  ~MpvPlayer();
  // Plays `wav` under `title`; false when mpv does not start.
  bool start(const QString& wav, const QString& title);
  QProcess& process() { return process_; }
  void kill();

 private:
  QProcess process_;
};
