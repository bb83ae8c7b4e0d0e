#pragma once
#include "platform/AudioSystem.h"
#include "platform/MediaSessions.h"

#include <QPointer>

// Media sessions set by the test; reads answer on the next event-loop turn, or are held back
// while `hold` is set (a read in flight) until release().
class FakeMediaSessions final : public MediaSessions {
  Q_OBJECT
 public:
  struct Sent {
    QString service;
    PlayerAction action;
    double seconds;
    bool operator==(const Sent&) const = default;
  };

  MediaSessionsRead next;
  bool hold = false;
  bool accept = true;  // answer of send()
  QList<Sent> sent;
  int reads = 0;

  void read(QObject* context, std::function<void(MediaSessionsRead)> done) override;
  void send(const QString& service, PlayerAction action, double seconds, QObject* context,
            std::function<void(bool ok)> done) override;
  // Answers every held read with `next`.
  void release();

 private:
  QList<std::pair<QPointer<QObject>, std::function<void(MediaSessionsRead)>>> held_;
};

// A sound server whose state the test sets.
class FakeAudioSystem final : public AudioSystem {
  Q_OBJECT
 public:
  AudioSnapshot state{true, OutputLevel{QStringLiteral("speakers"), 0.5, false}, false, {}, {}};
  bool muteWorks = true;
  QList<bool> muteRequests;

  AudioSnapshot snapshot() const override { return state; }
  std::optional<OutputLevel> output() const override { return state.output; }
  void setInputMuted(bool muted, QObject* context, std::function<void(bool ok)> done) override;
  void moveOutput(const QString& device);
};

// A media session as a player publishes it.
MediaSession session(const QString& id, const QString& status, const QString& title = QString(),
                     const QString& service = QString());

// Runs the event loop until `done` holds or `ms` pass; returns whether it held.
bool spinUntil(const std::function<bool()>& done, int ms = 20000);
