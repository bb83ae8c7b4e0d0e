#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The default output's level as the sound server reports it.
struct OutputLevel {
  QString device;    // sink name
  double value = 0;  // 0 to 1 (above 1 when amplified, clamped by the reader)
  bool muted = false;
  bool operator==(const OutputLevel&) const = default;
};

// One application stream: who plays or records.
struct AudioClient {
  QString app;  // desktop-file id when the stream names one, else the process's program name
  qint64 pid = 0;
  bool operator==(const AudioClient&) const = default;
};

// What the sound server holds right now; `connected` false means nothing could be read (the server
// is down or refused us), which is not the same as an idle server.
struct AudioSnapshot {
  bool connected = false;
  std::optional<OutputLevel> output;
  std::optional<bool> inputMuted;  // default source's mute; none without a default source
  QList<AudioClient> playing;      // streams to outputs that are not paused, in server order
  QList<AudioClient> recording;    // streams from inputs that are not paused, in server order
  bool operator==(const AudioSnapshot&) const = default;
};

// The sound server. Reads are cheap copies of state the implementation keeps current from the
// server's own change events; call on the main thread.
class AudioSystem : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual AudioSnapshot snapshot() const = 0;
  // Only the default output's level, for the frequent level poll.
  virtual std::optional<OutputLevel> output() const = 0;
  // Mutes or unmutes the default input; `done` on the main thread with whether it was written.
  virtual void setInputMuted(bool muted, QObject* context, std::function<void(bool ok)> done) = 0;

 Q_SIGNALS:
  void defaultOutputChanged();
  void changed();
};
