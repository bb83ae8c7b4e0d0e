#pragma once
#include "sensors/Devices.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The devices card: one small chip per connected device, in the store's order.
namespace DeviceChips {

struct Chip {
  QString id;
  QString symbol;
  QString text;      // the name without a battery reading, else the lowest percent, "64%"
  bool name = true;  // the text is the name (kept to a short width)
  bool low = false;  // a battery at 20 % or less: drawn red
  QString tooltip;   // the name, and " · " with the battery text when there is one
  QString art;       // the icon theme's name of the device's picture, drawn in place of the symbol
  bool operator==(const Chip&) const = default;
};
QList<Chip> chips(const QList<Device>& devices);
// The icon theme's name in a device's art ("icon:audio-headset"); empty for any other art.
QString themeIcon(const std::optional<QString>& art);
// The devices module's own colour, else blue.
QColor tint(const std::optional<QColor>& moduleColor);

}  // namespace DeviceChips
