#pragma once
#include "platform/SoundPlayer.h"

#include <QString>
#include <QStringList>
#include <vector>

// Records what would have been played and installs itself as the current player for its lifetime.
class FakeSoundPlayer final : public SoundPlayer {
 public:
  struct Played {
    bool builtIn = false;
    QString what;  // built-in name or file path
    double volume = 0;
    bool operator==(const Played&) const = default;
  };

  FakeSoundPlayer() { SoundPlayer::setCurrent(this); }
  ~FakeSoundPlayer() override { SoundPlayer::setCurrent(nullptr); }
  FakeSoundPlayer(const FakeSoundPlayer&) = delete;
  FakeSoundPlayer& operator=(const FakeSoundPlayer&) = delete;

  void playNamed(const QString& name, double volume) override { played.push_back({true, name, volume}); }
  void playFile(const QString& path, double volume) override { played.push_back({false, path, volume}); }
  bool canPlay(const QString& extension) override { return !unplayable.contains(extension); }

  QStringList unplayable;  // extensions this machine's backend cannot decode
  std::vector<Played> played;
};
