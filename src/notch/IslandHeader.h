#pragma once
#include "model/ThermalReading.h"
#include "sensors/Thermals.h"
#include "smc/Fans.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// Rules of the open island's header right of the camera: the temperature indicator, the fans
// button and the fan panel below the header. Pure functions.
namespace IslandHeader {

// The box the right column takes, and so the least width of either column.
constexpr double kRightWidth = 120;

struct Temperature {
  bool reading = false;  // a qualifying reading; otherwise the machine's thermal state as a word
  QString symbol;
  QString text;     // "72°", or "Mát" / "Ấm" / "Nóng"
  QColor color;     // green, orange or red
  QString tooltip;  // only with a reading
  bool operator==(const Temperature&) const = default;
};
Temperature temperature(const QList<ThermalReading>& thermals, ThermalState state);

struct FansButton {
  int rotorRpm = 0;  // the fastest fan, 0 when it cannot be read
  int rotorMinimum = 0;
  int rotorMaximum = 0;
  bool speedShown = false;
  QString speedText;            // the fastest readable speed, or "—" when no fan can be read
  bool speedSecondary = false;  // drawn in the secondary colour instead of the tint
  QColor tint;
  QString tooltip;
  QString accessibility;
  bool operator==(const FansButton&) const = default;
};
// Nothing when there are no fans.
std::optional<FansButton> fansButton(const QList<FanReading>& fans, const QSet<int>& unavailable,
                                     const std::optional<QColor>& accent);

// The indicator and the button show only with a fan backend and the load setting on.
bool rightContent(bool fanBackend, bool systemLoad);
// The fan panel under the header.
bool fanPanel(bool fanBackend, bool systemLoad, bool showFans, bool hasFans);

}  // namespace IslandHeader
