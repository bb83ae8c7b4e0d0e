#pragma once
#include "fans/FanChoice.h"
#include "smc/Fans.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The rules shared by the fan views and the store: names, speed texts, read smoothing, snapping,
// presets, rotor speed and the send gate. Pure functions.
struct FanNotch {
  enum class Preset { Automatic, Half, Maximum };

  static QString name(int count, int index);
  static QString valueText(std::optional<int> actual, bool forced, bool parked);
  static std::pair<QList<FanReading>, QHash<int, int>> keepLastGood(const QList<FanReading>& previous,
                                                                    const QList<FanReading>& reads,
                                                                    QHash<int, int> failures);
  static int snappedRPM(double value, int minimum, int maximum);
  static std::optional<Preset> preset(const QList<FanReading>& fans, const FanChoices& choices);
  static QString rowText(const FanReading& fan, const FanChoice& choice, bool hot);
  static double turnsPerSecond(int actual, int minimum, int maximum);
  static double blur(int actual, int minimum, int maximum);
  static bool sendAllowed(const std::optional<QDateTime>& last, const QDateTime& now);
  static double clampedElapsed(const std::optional<QDateTime>& last, const QDateTime& now);

  static int half(const FanReading& f) { return f.minimum + (f.maximum - f.minimum) / 2; }
  static constexpr double kSendGap = 0.3;

  // Built-in checks (run with the language in its testing mode): the first failure, or nothing.
  static std::optional<QString> selfTestFailure();
};
