/*
 * Picks the usage windows that get a badge at a given level and words their texts. badges() first
 * finds the worst hot window, then keeps up to kMaxBadges in list order, and finally splits the
 * list into shown and hidden. fit() then takes one row width per level and returns the first level
 * that fits.
 */
#include "notch/cards/LimitCard.h"

#include <algorithm>
#include <cmath>

namespace LimitCard {

namespace {
QString percent(double used) {
  // Only the text is rounded; thresholds compare the raw value, so 89.6 reads "90%" yet is still
  // coloured as warm.
  return QString::number(std::lround(used)) + QLatin1Char('%');
}
}  // namespace

Result badges(const QList<LimitWindow>& windows, int level, const QDateTime& now) {
  // The worst hot window: largest use, then the later reset, then the earlier in the list.
  int worst = -1;
  for (int i = 0; i < windows.size(); ++i) {
    const LimitWindow& w = windows[i];
    // Written as a negation so that a NaN use is skipped as well.
    if (!(w.used >= kHot)) continue;
    if (worst < 0) {
      worst = i;
      continue;
    }
    const LimitWindow& b = windows[worst];
    if (w.used > b.used || (w.used == b.used && w.resets > b.resets)) worst = i;
  }
  QList<int> kept;
  for (int i = 0; i < windows.size() && kept.size() < kMaxBadges; ++i)
    if (level < 2 || windows[i].used >= kWarm) kept << i;
  // The worst window takes the last slot when the cut left it out: uses 20, 30, 40, 95 at level 0
  // keep 0, 1, 2, then become 0, 1, 3, and the 40 is hidden.
  if (worst >= 0 && kept.size() == kMaxBadges && !kept.contains(worst)) kept[kMaxBadges - 1] = worst;
  std::sort(kept.begin(), kept.end());

  Result r;
  for (int i = 0; i < windows.size(); ++i) {
    const LimitWindow& w = windows[i];
    if (!kept.contains(i)) {
      r.hidden << w;
      continue;
    }
    Badge b;
    b.window = w;
    if (i == worst && w.used >= kFull)
      b.detail = QStringLiteral("→ ") + w.resetText(now);
    else if (i == worst)
      b.detail = percent(w.used) + QStringLiteral(" · ") + w.resetText(now);
    else if (w.used >= kWarm)
      b.detail = percent(w.used);
    if (!(level > 0 && w.used < kWarm)) b.label = w.label;
    r.shown << b;
  }
  return r;
}

QColor colour(double used) {
  if (used >= kHot) return QColor(255, 69, 58);
  if (used >= kWarm) return QColor(255, 159, 10);
  return QColor(48, 209, 88);
}

QString tooltip(const LimitWindow& w, const QDateTime& now) {
  return w.label + QStringLiteral(" · ") + percent(w.used) + QStringLiteral(" · ") + w.resetText(now);
}

QString hiddenTooltip(const QList<LimitWindow>& hidden, const QDateTime& now) {
  QStringList lines;
  for (const LimitWindow& w : hidden) lines << tooltip(w, now);
  return lines.join(QLatin1Char('\n'));
}

int fit(const QList<double>& widths, double room) {
  for (int i = 0; i < widths.size(); ++i)
    if (widths[i] <= room) return i;
  return -1;
}

}  // namespace LimitCard
