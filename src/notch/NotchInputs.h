#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Plain records of the readers the island shows but that other subsystems publish (media, calls,
// microphone and camera use, volume and brightness). The stores hand them over as they are.

// What a player is playing.
struct PlayingNow {
  QString title;
  QString artist;
  QString album;
  QString source;   // the player's desktop-file id (or MPRIS bus name)
  QString appName;  // the player's display name
  bool playing = false;
  double position = 0;   // seconds; negative when unknown
  double duration = 0;   // seconds; 0 when unknown
  bool canSeek = false;  // the player takes a position
  std::optional<QUrl> artwork;
  bool operator==(const PlayingNow&) const = default;
};

// An ongoing call.
struct CallInput {
  QString app;
  bool muted = false;
  bool video = false;
  QDateTime since;
  QString name;  // the application's display name; empty: `app` is shown
  bool operator==(const CallInput&) const = default;
};

// Who uses the microphone, and whether a camera is in use.
struct SensorInput {
  QStringList micApps;  // display names of the applications using it, in the store's order
  bool camera = false;
  bool micMuted = false;
  bool operator==(const SensorInput&) const = default;
};

// A volume or brightness change on show.
struct LevelInput {
  enum class Kind { volume, brightness };
  Kind kind = Kind::volume;
  double value = 0;  // 0…1
  bool muted = false;
  // "sun.min.fill" / "sun.max.fill"; "speaker.slash.fill", "speaker.wave.1/2/3.fill".
  QString symbol() const;
  bool operator==(const LevelInput&) const = default;
};
