#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/LevelSources.h"

enum class LevelKind { volume, brightness };

// One volume or brightness change to show.
struct LevelHUD {
  LevelKind kind = LevelKind::volume;
  double value = 0;  // 0-1
  bool muted = false;
  QDateTime at;
  bool operator==(const LevelHUD&) const = default;
  QString symbol() const;
};

// One sample of the output volume and the display brightness; each part absent when unreadable.
struct LevelSample {
  using Volume = VolumeReading;
  std::optional<Volume> volume;
  std::optional<double> brightness;  // present only when 0 or more
  bool operator==(const LevelSample&) const = default;
};

namespace Levels {
// The indicator one sample makes against the previous one: volume (same device, moved more than
// 0.004 or mute flipped) before brightness (moved more than 0.004); nothing otherwise.
std::optional<LevelHUD> compare(const LevelSample& previous, const LevelSample& next, const QDateTime& now);
}  // namespace Levels
