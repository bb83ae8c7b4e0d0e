#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <optional>

class SmcTransport;

// One fan as read: speeds in rpm. `index` is the fan's number in its keys, not a position.
struct FanReading {
  int index = 0;
  int actual = 0;
  int minimum = 0;
  int maximum = 0;
  int target = 0;
  bool forced = false;
  bool operator==(const FanReading&) const = default;
};
Q_DECLARE_METATYPE(FanReading)

struct Fans {
  static constexpr int kMaxFans = 16;
  // The usable fans in ascending index; fans with an unreadable speed or range are left out.
  static QList<FanReading> read(SmcTransport& t);

  // The exchanged JSON array form; decoding needs every key with its exact type.
  static QByteArray toJson(const QList<FanReading>& fans);
  static std::optional<QList<FanReading>> fromJson(const QByteArray& json);

  // A heartbeat older than the limit (strictly more than 30 s) counts as lost.
  static constexpr double kHeartbeatLimit = 30.0;
  static bool heartbeatExpired(double lastHeartbeat, double now) {
    return now - lastHeartbeat > kHeartbeatLimit;
  }

  // The hottest usable temperature (5 to 125 °C), or nothing when no sensor gives one.
  static std::optional<double> hottest(SmcTransport& t);

  static std::optional<QString> selfTestFailure();
  static void selfTest();
};
