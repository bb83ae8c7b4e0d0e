#pragma once
#include "platform/AudioSystem.h"

#include <memory>

// The sound server through libpulse (PulseAudio, or PipeWire's Pulse server). A threaded main loop
// keeps a copy of the server's state current from its change events; reads copy it under a lock.
// A server that goes away, or stops answering for 3 s, reads as not connected and is dialled
// again every few seconds. Never starts a server of its own.
class PulseAudioSystem final : public AudioSystem {
  Q_OBJECT
 public:
  explicit PulseAudioSystem(QObject* parent = nullptr);
  ~PulseAudioSystem() override;

  AudioSnapshot snapshot() const override;
  std::optional<OutputLevel> output() const override;
  void setInputMuted(bool muted, QObject* context, std::function<void(bool ok)> done) override;

  struct Impl;  // public for the server's C callbacks

 private:
  std::unique_ptr<Impl> d_;
};
