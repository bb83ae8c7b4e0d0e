/*
 * Makes one chip per device in the given order, showing the lowest battery percentage when there
 * is a reading and the device's name otherwise.
 */
#include "notch/cards/DeviceChips.h"

namespace DeviceChips {

QList<Chip> chips(const QList<Device>& devices) {
  QList<Chip> out;
  for (const Device& d : devices) {
    Chip c;
    c.id = d.id;
    c.symbol = d.symbol;
    c.art = themeIcon(d.art);
    if (d.lowest) {
      c.name = false;
      c.text = QString::number(*d.lowest) + QLatin1Char('%');
      c.low = *d.lowest <= 20;
    } else {
      c.text = d.name;
    }
    c.tooltip = d.battery ? d.name + QStringLiteral(" · ") + *d.battery : d.name;
    out.append(c);
  }
  return out;
}

QString themeIcon(const std::optional<QString>& art) {
  // Cuts the five characters of the prefix, so "icon:audio-headset" gives "audio-headset".
  if (art && art->startsWith(QStringLiteral("icon:"))) return art->mid(5);
  return {};
}

QColor tint(const std::optional<QColor>& moduleColor) {
  return moduleColor.value_or(QColor(10, 132, 255));
}

}  // namespace DeviceChips
