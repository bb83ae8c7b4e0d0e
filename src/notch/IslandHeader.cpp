/*
 * Works out what the header right of the camera shows from sensor readings and settings.
 * `temperature` prefers a measured value and falls back to the machine's thermal state;
 * `fansButton` condenses all fans into one button. `fanPanel` builds on `rightContent`, so the
 * panel cannot show where the button is ruled out.
 */
#include "notch/IslandHeader.h"

#include "l10n/L10n.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace IslandHeader {
namespace {
const QColor kRed(255, 69, 58), kOrange(255, 159, 10), kGreen(48, 209, 88);
}

Temperature temperature(const QList<ThermalReading>& thermals, ThermalState state) {
  Temperature t;
  t.symbol = QStringLiteral("thermometer.medium");
  if (const auto hot = Thermals::hottest(thermals)) {
    t.reading = true;
    t.text = QString::number(std::lround(hot->celsius)) + QStringLiteral("°");
    // The colour follows the unrounded value: 84.6 reads "85°" but is still orange.
    t.color = hot->celsius >= 85 ? kRed : (hot->celsius >= 60 ? kOrange : kGreen);
    t.tooltip = L(QStringLiteral("Nhiệt độ")) + QStringLiteral(": ") + hot->name + QLatin1Char(' ') +
                QLocale().toString(hot->celsius, 'f', 1) + QStringLiteral("°C");
    return t;
  }
  switch (state) {
    case ThermalState::nominal:
      t.text = L(QStringLiteral("Mát"));
      t.color = kGreen;
      break;
    case ThermalState::fair:
      t.text = L(QStringLiteral("Ấm"));
      t.color = kOrange;
      break;
    case ThermalState::serious:
    case ThermalState::critical:
      t.text = L(QStringLiteral("Nóng"));
      t.color = kRed;
      break;
  }
  return t;
}

std::optional<FansButton> fansButton(const QList<FanReading>& fans, const QSet<int>& unavailable,
                                     const std::optional<QColor>& accent) {
  if (fans.isEmpty()) return std::nullopt;
  FansButton b;
  const bool forced = std::any_of(fans.begin(), fans.end(), [](const FanReading& f) { return f.forced; });
  b.tint = forced ? accent.value_or(QColor(Qt::cyan)) : QColor::fromRgbF(1, 1, 1, 0.7);

  // The fastest is sought among all fans, unreadable ones included; on a tie the first stays.
  const FanReading* fastest = &fans.first();
  for (const FanReading& f : fans)
    if (f.actual > fastest->actual) fastest = &f;
  b.rotorRpm = unavailable.contains(fastest->index) ? 0 : fastest->actual;
  b.rotorMinimum = fastest->minimum;
  b.rotorMaximum = fastest->maximum;

  // The text, unlike the rotor, counts readable fans only.
  int readable = 0;
  for (const FanReading& f : fans)
    if (!unavailable.contains(f.index)) readable = std::max(readable, f.actual);
  // Counts are compared, not indexes, so `unavailable` must hold only fans of this list.
  const bool noneReadable = unavailable.size() == fans.size();
  // Readable fans at 0 and 2400 show "2400"; if the readable ones all stand still the speed is
  // hidden, and if none can be read a dash appears in the secondary colour.
  b.speedShown = readable != 0 || noneReadable;
  b.speedText = noneReadable ? QStringLiteral("\u2014") : QString::number(readable);
  b.speedSecondary = readable == 0;

  b.tooltip = L(QStringLiteral("Quạt & nhiệt độ"));
  b.accessibility = L(QStringLiteral("Quạt"));
  if (fastest->actual != 0)
    b.accessibility += QStringLiteral(", ") + QString::number(fastest->actual) + QStringLiteral(" rpm");
  return b;
}

bool rightContent(bool fanBackend, bool systemLoad) {
  return fanBackend && systemLoad;
}

bool fanPanel(bool fanBackend, bool systemLoad, bool showFans, bool hasFans) {
  return rightContent(fanBackend, systemLoad) && showFans && hasFans;
}

}  // namespace IslandHeader
