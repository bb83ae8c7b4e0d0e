#pragma once
#include <QDateTime>
#include <QString>

enum class LevelKind { volume, brightness };

// One level change to show.
struct LevelHUD {
  LevelKind kind = LevelKind::volume;
  double value = 0;    // 0 to 1
  bool muted = false;  // volume only
  QDateTime at;
  bool operator==(const LevelHUD&) const = default;

  // The symbol drawn beside the level.
  QString symbol() const {
    if (kind == LevelKind::brightness)
      return value < 0.5 ? QStringLiteral("sun.min.fill") : QStringLiteral("sun.max.fill");
    if (muted || value == 0) return QStringLiteral("speaker.slash.fill");
    if (value < 0.34) return QStringLiteral("speaker.wave.1.fill");
    if (value < 0.67) return QStringLiteral("speaker.wave.2.fill");
    return QStringLiteral("speaker.wave.3.fill");
  }
};
