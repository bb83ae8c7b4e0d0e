#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// What the user chose for one fan.
struct FanChoice {
  enum Kind { Automatic, Fixed, Sensor };
  Kind kind = Automatic;
  int rpm = 0;           // Fixed
  QString name;          // Sensor: the temperature reading followed
  double startsAt = 0;   // Sensor: minimum speed at or below
  double maximumAt = 0;  // Sensor: maximum speed at or above

  static FanChoice automatic() { return {}; }
  static FanChoice fixed(int rpm) { return {Fixed, rpm, {}, 0, 0}; }
  static FanChoice sensor(QString name, double startsAt, double maximumAt) {
    return {Sensor, 0, std::move(name), startsAt, maximumAt};
  }
  bool needsControl() const { return kind != Automatic; }
  bool operator==(const FanChoice& o) const;
};

// Fan index → choice; a fan without an entry is automatic.
using FanChoices = QMap<int, FanChoice>;

struct FanChoiceCoding {
  // The stored JSON text of the whole map; nothing when a temperature is not a finite number.
  static std::optional<QByteArray> encode(const FanChoices& choices);
  // The whole map or nothing; `error` gets the reason of the first failure.
  static std::optional<FanChoices> decode(const QByteArray& json, QString* error = nullptr);
  static bool needsControl(const FanChoices& choices);
};
