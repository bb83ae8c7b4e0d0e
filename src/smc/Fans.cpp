/*
 * Turns controller values into fan readings and carries them as JSON. read() takes the fan count
 * from one key, then asks for each fan's own keys through the transport it is given. toJson() and
 * fromJson() share the same six keys, and one bad entry makes fromJson() refuse the whole array.
 * Nothing is kept between calls.
 */
#include "smc/Fans.h"

#include "smc/Smc.h"
#include "smc/SmcTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdlib>

QList<FanReading> Fans::read(SmcTransport& t) {
  QList<FanReading> out;
  const auto num = SMC::read(t, "FNum");
  const auto count = num ? SMC::integer(*num) : std::nullopt;
  if (!count || *count <= 0) return out;
  // Bounds the number of reads whatever the controller reports: a count of 40 is treated as 16.
  const int n = std::min(*count, kMaxFans);
  auto rpmOf = [&](int i, const char* suffix) -> std::optional<int> {
    const auto v = SMC::read(t, SMC::fanKey(i, suffix));
    return v ? SMC::rpm(*v) : std::nullopt;
  };
  for (int i = 0; i < n; ++i) {
    const auto actual = rpmOf(i, "Ac");
    // Skips one fan without ending the loop: if fan 1 is unreadable, fans 0 and 2 are still
    // returned under their own numbers.
    if (!actual) continue;
    const auto minimum = rpmOf(i, "Mn");
    if (!minimum) continue;
    const auto maximum = rpmOf(i, "Mx");
    if (!maximum || *maximum < *minimum) continue;
    const auto target = rpmOf(i, "Tg");
    const auto mode = SMC::read(t, SMC::fanKey(i, "Md"));
    const auto modeValue = mode ? SMC::integer(*mode) : std::nullopt;
    // Target and mode are not required: a missing target takes the actual speed, and a missing
    // mode counts as not forced.
    out.append({i, *actual, *minimum, *maximum, target.value_or(*actual), modeValue && *modeValue != 0});
  }
  return out;
}

QByteArray Fans::toJson(const QList<FanReading>& fans) {
  QJsonArray arr;
  for (const auto& f : fans)
    arr.append(QJsonObject{{"index", f.index},
                           {"actual", f.actual},
                           {"minimum", f.minimum},
                           {"maximum", f.maximum},
                           {"target", f.target},
                           {"forced", f.forced}});
  return QJsonDocument(arr).toJson(QJsonDocument::Compact);
}

std::optional<QList<FanReading>> Fans::fromJson(const QByteArray& json) {
  QJsonParseError err;
  const auto doc = QJsonDocument::fromJson(json, &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  QList<FanReading> out;
  for (const auto& v : doc.array()) {
    if (!v.isObject()) return std::nullopt;
    const auto o = v.toObject();
    auto integer = [&](const char* key) -> std::optional<int> {
      const auto x = o.value(QLatin1String(key));
      if (!x.isDouble()) return std::nullopt;
      const double d = x.toDouble();
      // The bounds come before the cast, since converting a double outside int's range is
      // undefined. A fraction such as 2400.5 is refused, not rounded.
      if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return std::nullopt;
      return int(d);
    };
    const auto index = integer("index"), actual = integer("actual"), minimum = integer("minimum"),
               maximum = integer("maximum"), target = integer("target");
    const auto forced = o.value(QLatin1String("forced"));
    if (!index || !actual || !minimum || !maximum || !target || !forced.isBool()) return std::nullopt;
    out.append({*index, *actual, *minimum, *maximum, *target, forced.toBool()});
  }
  return out;
}

std::optional<double> Fans::hottest(SmcTransport& t) {
  std::optional<double> best;
  // A NaN reading fails both range comparisons and is dropped too.
  for (double c : t.temperatures())
    if (c >= 5 && c <= 125 && (!best || c > *best)) best = c;
  return best;
}

std::optional<QString> Fans::selfTestFailure() {
  // The bytes taken in little-endian order are 0x45480000, the IEEE single for 3200.
  if (SMC::rpm({QStringLiteral("flt "), QByteArray::fromHex("00004845")}) != 3200)
    return QStringLiteral("flt rpm");
  // 0x3200 is 12800, four times the expected 3200, because the format keeps two fraction bits.
  if (SMC::rpm({QStringLiteral("fpe2"), QByteArray::fromHex("3200")}) != 3200)
    return QStringLiteral("fpe2 rpm");
  if (!heartbeatExpired(0, 31) || heartbeatExpired(0, 0)) return QStringLiteral("heartbeat limit");
  return std::nullopt;
}

void Fans::selfTest() {
  if (selfTestFailure()) std::abort();
}
