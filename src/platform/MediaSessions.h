#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One media session published by a player or a browser on the session bus, as last read.
struct MediaSession {
  QString service;       // bus name, the address of commands
  QString desktopEntry;  // desktop-file id the player names, or the bus name's own part
  QString identity;      // the player's display name
  QString status;        // "Playing", "Paused", "Stopped" or empty
  std::optional<QString> title;
  QStringList artists;
  QString trackId;                 // object path of the current track, empty when none
  std::optional<double> length;    // seconds
  std::optional<double> position;  // seconds, read at the time of the read
  QString artUrl;
  bool canControl = true;
  bool canSeek = false;
  bool canRaise = false;
  bool operator==(const MediaSession&) const = default;
};

// The outcome of one read: `failed` tells a bus that could not be asked apart from "no sessions".
struct MediaSessionsRead {
  bool failed = false;
  QList<MediaSession> sessions;
};

enum class PlayerAction { playPause, next, previous, setPosition, raise };

// Media sessions of the desktop. Main thread only; every bus call has a time-out and answers
// through its callback on the main thread, never blocking.
class MediaSessions : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The sessions with their current positions; `done` runs on the main thread once all answers
  // are in or timed out, and not at all when `context` is gone.
  virtual void read(QObject* context, std::function<void(MediaSessionsRead)> done) = 0;
  // `seconds` is the target position for setPosition. `done` tells whether the player accepted.
  virtual void send(const QString& service, PlayerAction action, double seconds, QObject* context,
                    std::function<void(bool ok)> done) = 0;

 Q_SIGNALS:
  // A session appeared, went away or changed a property (position changes are not signalled).
  void changed();
};
