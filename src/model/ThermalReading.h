#pragma once
#include <QList>
#include <QMetaType>
#include <QString>

// One temperature sensor's value; the name is also how a fan choice refers to the sensor.
struct ThermalReading {
  QString name;
  double celsius = 0;
  bool operator==(const ThermalReading&) const = default;
};
Q_DECLARE_METATYPE(ThermalReading)
