#pragma once
#include <QList>
#include <QString>
#include <optional>

// One sensor's value with the limits the hardware declares for it. (The application passes plain
// readings on as model/ThermalReading.)
struct TemperatureSensor {
  QString name;  // display name, also the identity a fan choice refers to
  double celsius = 0;
  std::optional<double> high;      // running hot from here (hwmon max, thermal "hot"/"passive" trip)
  std::optional<double> critical;  // hwmon crit, thermal "critical" trip
  bool operator==(const TemperatureSensor&) const = default;
};

// The one temperature source of the application; the fan code reads the same one. read() blocks
// on file reads and may run on any thread.
class TemperatureSource {
 public:
  virtual ~TemperatureSource() = default;
  virtual QList<TemperatureSensor> read() const = 0;
  // Whether the machine has any temperature input at all (checked off the main thread like read()).
  virtual bool present() const { return true; }
};

// hwmon temp*_input with labels and max/crit limits, then thermal zones that no hwmon chip already
// names. Roots injectable.
class HwmonTemperatures : public TemperatureSource {
 public:
  explicit HwmonTemperatures(QString hwmonRoot = QStringLiteral("/sys/class/hwmon"),
                             QString thermalRoot = QStringLiteral("/sys/class/thermal"));
  QList<TemperatureSensor> read() const override;
  bool present() const override;

 private:
  QString hwmon_, thermal_;
};
