/*
 * Turns seconds into clock text, rounding up: 59.2 gives 1:00 and 3600 gives 1:00:00. Values that
 * are not finite give 0:00.
 */
#include "store/Duration.h"

#include <cmath>

QString mmss(double seconds) {
  if (!std::isfinite(seconds)) return QStringLiteral("0:00");
  double up = std::ceil(seconds);
  if (up < 0) up = 0;
  // Checked before the cast, since converting a double too large for qint64 is undefined.
  if (up > 9.0e15) return QStringLiteral("0:00");
  const qint64 s = qint64(up);
  if (s >= 3600) return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}
