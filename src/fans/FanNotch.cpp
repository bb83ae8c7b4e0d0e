/*
 * Computes what a fan display shows: names, speed texts, the matching preset, snapped speeds, and
 * spin and blur for an animated fan. Nothing is kept between calls, so previous readings, failure
 * counts and last times come in as arguments, and the merged readings and counts are returned.
 * Both animation functions place the speed within the fan's own range.
 */
#include "fans/FanNotch.h"

#include "l10n/L10n.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kDot = QStringLiteral(" \u00B7 ");
}

QString FanNotch::name(int count, int index) {
  if (count == 1) return L(QStringLiteral("Quạt"));
  if (count == 2) return index == 0 ? L(QStringLiteral("Trái")) : L(QStringLiteral("Phải"));
  return L(QStringLiteral("Quạt {0}"), index + 1);
}

// A missing reading shows a dash. Zero reads as stopped just for a forced or parked fan; otherwise
// the plain "0" is shown.
QString FanNotch::valueText(std::optional<int> actual, bool forced, bool parked) {
  if (!actual) return QStringLiteral("\u2014");
  if (*actual == 0 && (forced || parked)) return L(QStringLiteral("Dừng"));
  return QString::number(*actual);
}

// Merges new readings into the previous list. A fan without a fresh reading keeps its old one and
// its failure count grows; a fresh reading sets the count to 0. Old order is kept and new fans
// follow at the end. No fan is dropped here, however high its count.
std::pair<QList<FanReading>, QHash<int, int>> FanNotch::keepLastGood(const QList<FanReading>& previous,
                                                                     const QList<FanReading>& reads,
                                                                     QHash<int, int> failures) {
  QHash<int, FanReading> fresh;
  for (const auto& r : reads) fresh.insert(r.index, r);
  QList<FanReading> out;
  QSet<int> shown;
  for (const auto& p : previous) {
    shown.insert(p.index);
    if (fresh.contains(p.index)) {
      out.append(fresh.value(p.index));
      failures[p.index] = 0;
    } else {
      out.append(p);
      failures[p.index] = failures.value(p.index, 0) + 1;
    }
  }
  for (const auto& r : reads)
    if (!shown.contains(r.index)) out.append(r);
  return {out, failures};
}

int FanNotch::snappedRPM(double value, int minimum, int maximum) {
  if (minimum >= maximum) return minimum;
  // For 1200 to 6000 the edge is 144, so 1340 snaps to 1200 and 5860 to 6000; between them 3620
  // rounds to 3600.
  const double edge = (maximum - minimum) * 0.03;
  if (value <= minimum + edge) return minimum;
  if (value >= maximum - edge) return maximum;
  const long step = std::lround(value / 50.0) * 50;
  // Rounding can leave a range whose ends aren't multiples of 50: in 1020 to 1100, 1023 rounds to
  // 1000 and is brought back to 1020.
  return int(std::clamp<long>(step, minimum, maximum));
}

std::optional<FanNotch::Preset> FanNotch::preset(const QList<FanReading>& fans, const FanChoices& choices) {
  // all_of() is true for an empty list, which would otherwise report Automatic.
  if (fans.isEmpty()) return std::nullopt;
  auto every = [&](auto test) {
    return std::all_of(fans.begin(), fans.end(), [&](const FanReading& f) {
      return test(f, choices.value(f.index, FanChoice::automatic()));
    });
  };
  if (every([](const FanReading&, const FanChoice& c) { return c.kind == FanChoice::Automatic; }))
    return Preset::Automatic;
  if (every([](const FanReading& f, const FanChoice& c) {
        return c.kind == FanChoice::Fixed && c.rpm == half(f);
      }))
    return Preset::Half;
  if (every([](const FanReading& f, const FanChoice& c) {
        return c.kind == FanChoice::Fixed && c.rpm == f.maximum;
      }))
    return Preset::Maximum;
  return std::nullopt;
}

QString FanNotch::rowText(const FanReading& fan, const FanChoice& choice, bool hot) {
  if (hot) return L(QStringLiteral("Quạt đã về tự động vì máy quá nóng"));
  const QString speed =
      fan.actual == 0 ? L(QStringLiteral("Dừng")) : QString::number(fan.actual) + QStringLiteral(" rpm");
  switch (choice.kind) {
    case FanChoice::Fixed:
      return speed;
    case FanChoice::Sensor:
      return L(QStringLiteral("Theo cảm biến")) + kDot + speed;
    case FanChoice::Automatic:
      break;
  }
  return L(QStringLiteral("Tự động")) + kDot + speed;
}

// Gives 0.5 at the minimum, rising to 1.6 at 60 % of the range and level above. For 1200 to 6000,
// 2640 is f = 0.3 and gives 1.05. A turning fan at or below its minimum, or with no usable range,
// still gets 0.5.
double FanNotch::turnsPerSecond(int actual, int minimum, int maximum) {
  if (actual <= 0) return 0;
  if (minimum >= maximum) return 0.5;
  const double f = double(actual - minimum) / double(maximum - minimum);
  if (f <= 0) return 0.5;
  if (f > 1) return 1.6;
  return 0.5 + 1.1 * std::min(1.0, f / 0.6);
}

// Starts at the 60 % where turnsPerSecond() stops rising, so higher speeds still look different:
// for 1200 to 6000, 5040 is f = 0.8 and gives 0.5.
double FanNotch::blur(int actual, int minimum, int maximum) {
  if (actual <= 0 || minimum >= maximum) return 0;
  const double f = std::clamp(double(actual - minimum) / double(maximum - minimum), 0.0, 1.0);
  return std::clamp((f - 0.6) / 0.4, 0.0, 1.0);
}

bool FanNotch::sendAllowed(const std::optional<QDateTime>& last, const QDateTime& now) {
  return !last || last->msecsTo(now) >= qint64(kSendGap * 1000);
}

// Seconds since the last step, at most 0.05, so a long pause doesn't make a jump; the first call
// and a clock set back give 0.
double FanNotch::clampedElapsed(const std::optional<QDateTime>& last, const QDateTime& now) {
  if (!last) return 0;
  const double s = double(last->msecsTo(now)) / 1000.0;
  return s <= 0 ? 0 : std::min(s, 0.05);
}

std::optional<QString> FanNotch::selfTestFailure() {
  if (name(1, 0) != L(QStringLiteral("Quạt")) || name(2, 0) != L(QStringLiteral("Trái")) ||
      name(2, 1) != L(QStringLiteral("Phải")) || name(3, 2) != L(QStringLiteral("Quạt {0}"), 3))
    return QStringLiteral("names");
  if (valueText(0, false, true) != L(QStringLiteral("Dừng")) || valueText(2400, false, false) != "2400")
    return QStringLiteral("speed texts");
  const FanReading one{0, 0, 1200, 6000, 0, false};
  auto step = keepLastGood({one}, {}, {});
  if (step.first != QList<FanReading>{one} || step.second.value(0) != 1) return QStringLiteral("smoothing 1");
  // Two more empty reads take the count from 1 to 3.
  step = keepLastGood(step.first, {}, step.second);
  step = keepLastGood(step.first, {}, step.second);
  if (step.second.value(0) != 3) return QStringLiteral("smoothing 3");
  step = keepLastGood(step.first, {one}, step.second);
  if (step.second.value(0) != 0) return QStringLiteral("smoothing reset");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (sendAllowed(now, now.addMSecs(299)) || !sendAllowed(now, now.addMSecs(301)))
    return QStringLiteral("send gate");
  if (clampedElapsed(now, now.addSecs(-1)) != 0 ||
      std::fabs(clampedElapsed(now, now.addMSecs(20)) - 0.02) > 0.0001 ||
      clampedElapsed(now, now.addSecs(1)) != 0.05)
    return QStringLiteral("clamped step");
  // Different maxima show that each fan is judged against its own range: half is 3600 for the
  // first and 3700 for the second.
  const QList<FanReading> two{{0, 0, 1200, 6000, 0, false}, {1, 0, 1200, 6200, 0, false}};
  if (preset(two, {}) != Preset::Automatic ||
      preset(two, {{0, FanChoice::fixed(3600)}, {1, FanChoice::fixed(3700)}}) != Preset::Half ||
      preset(two, {{0, FanChoice::fixed(6000)}, {1, FanChoice::fixed(6200)}}) != Preset::Maximum ||
      preset(two, {{0, FanChoice::automatic()}, {1, FanChoice::fixed(6200)}}))
    return QStringLiteral("presets");
  FanReading running = one;
  running.actual = 2400;
  if (rowText(one, FanChoice::automatic(), false) !=
          L(QStringLiteral("Tự động")) + kDot + L(QStringLiteral("Dừng")) ||
      rowText(running, FanChoice::automatic(), false) != L(QStringLiteral("Tự động")) + kDot + "2400 rpm" ||
      rowText(running, FanChoice::fixed(2400), false) != "2400 rpm" ||
      rowText(one, FanChoice::sensor("CPU", 50, 80), false) !=
          L(QStringLiteral("Theo cảm biến")) + kDot + L(QStringLiteral("Dừng")) ||
      rowText(one, FanChoice::automatic(), true) != L(QStringLiteral("Quạt đã về tự động vì máy quá nóng")))
    return QStringLiteral("row texts");
  return std::nullopt;
}
