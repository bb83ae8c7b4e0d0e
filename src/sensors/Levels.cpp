/*
 * Compares two successive level samples and reports at most one change to show. Volume is looked
 * at first, so when both levels moved, the brightness change is not reported.
 */
#include "sensors/Levels.h"

#include <cmath>

QString LevelHUD::symbol() const {
  if (kind == LevelKind::brightness)
    return value < 0.5 ? QStringLiteral("sun.min.fill") : QStringLiteral("sun.max.fill");
  if (muted || value == 0) return QStringLiteral("speaker.slash.fill");
  if (value < 0.34) return QStringLiteral("speaker.wave.1.fill");
  if (value < 0.67) return QStringLiteral("speaker.wave.2.fill");
  return QStringLiteral("speaker.wave.3.fill");
}

namespace Levels {
namespace {
// A change of exactly 0.004 is none: the small margin absorbs the binary rounding of decimal levels.
constexpr double kStep = 0.004 + 1e-9;
}  // namespace

std::optional<LevelHUD> compare(const LevelSample& previous, const LevelSample& next, const QDateTime& now) {
  const auto& o = previous.volume;
  const auto& n = next.volume;
  // Both samples must come from the same device, so switching outputs does not count as a volume
  // change. Toggling mute counts even at an equal level.
  if (o && n && o->device == n->device && (std::abs(o->value - n->value) > kStep || o->muted != n->muted))
    return LevelHUD{LevelKind::volume, n->value, n->muted, now};
  if (previous.brightness && next.brightness && std::abs(*previous.brightness - *next.brightness) > kStep)
    return LevelHUD{LevelKind::brightness, *next.brightness, false, now};
  return std::nullopt;
}
}  // namespace Levels
