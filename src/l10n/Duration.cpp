#include "l10n/Duration.h"

#include "l10n/L10n.h"

#include <algorithm>
#include <cmath>

QString mmss(double seconds) {
  if (!std::isfinite(seconds)) return QStringLiteral("0:00");
  double up = std::ceil(seconds);
  if (up < 0) up = 0;
  if (up > 9.0e15) return QStringLiteral("0:00");
  const qint64 s = qint64(up);
  if (s >= 3600) return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

QString ago(double seconds) {
  // Not a number or endless: nothing sensible to count, so the smallest unit at zero.
  if (!std::isfinite(seconds)) return L(QStringLiteral("{0} giây"), 0);
  if (seconds < 60) return L(QStringLiteral("{0} giây"), static_cast<long long>(seconds));
  if (seconds < 3600) return L(QStringLiteral("{0} phút"), static_cast<long long>(seconds / 60));
  // Clamp so the conversion stays defined for absurd ages.
  return L(QStringLiteral("{0} giờ"), static_cast<long long>(std::min(seconds / 3600, 9.0e15)));
}

int minutesLeft(double seconds) {
  if (!std::isfinite(seconds)) return 1;
  return int(std::trunc(std::clamp(seconds, -1.0e9, 1.0e9) / 60)) + 1;
}

QString timeLeft(double seconds) {
  if (std::isfinite(seconds) && seconds >= 60 && seconds < 3600)
    return L(QStringLiteral("{0} phút"), minutesLeft(seconds));
  return ago(seconds);
}
