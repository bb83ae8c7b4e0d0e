/*
 * Compares fan choices and converts the whole map to and from its stored JSON. Each entry is a
 * decimal fan index mapped to an object whose single kind key, automatic, fixed or sensor, holds
 * the parameters. encode() and decode() must agree on these keys. Both are all-or-nothing: one bad
 * entry yields no result, so a partly understood map is never returned.
 */
#include "fans/FanChoice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

// Compares just the fields that the kind uses, so leftovers in the others don't matter: two
// automatic choices are equal whatever their rpm.
bool FanChoice::operator==(const FanChoice& o) const {
  if (kind != o.kind) return false;
  if (kind == Fixed) return rpm == o.rpm;
  if (kind == Sensor) return name == o.name && startsAt == o.startsAt && maximumAt == o.maximumAt;
  return true;
}

bool FanChoiceCoding::needsControl(const FanChoices& choices) {
  for (const auto& c : choices)
    if (c.needsControl()) return true;
  return false;
}

std::optional<QByteArray> FanChoiceCoding::encode(const FanChoices& choices) {
  QJsonObject map;
  for (auto it = choices.begin(); it != choices.end(); ++it) {
    const FanChoice& c = it.value();
    QJsonObject choice;
    switch (c.kind) {
      case FanChoice::Automatic:
        choice.insert("automatic", QJsonObject{});
        break;
      case FanChoice::Fixed:
        choice.insert("fixed", QJsonObject{{"_0", c.rpm}});
        break;
      case FanChoice::Sensor:
        // JSON has no NaN or infinity, so one such temperature fails the whole encoding.
        if (!std::isfinite(c.startsAt) || !std::isfinite(c.maximumAt)) return std::nullopt;
        choice.insert("sensor",
                      QJsonObject{{"name", c.name}, {"startsAt", c.startsAt}, {"maximumAt", c.maximumAt}});
        break;
    }
    map.insert(QString::number(it.key()), choice);
  }
  return QJsonDocument(map).toJson(QJsonDocument::Compact);
}

std::optional<FanChoices> FanChoiceCoding::decode(const QByteArray& json, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<FanChoices> {
    if (error) *error = why;
    return std::nullopt;
  };
  QJsonParseError err;
  const auto doc = QJsonDocument::fromJson(json, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    return fail(QStringLiteral("not a JSON object"));
  FanChoices out;
  const QJsonObject map = doc.object();
  for (auto it = map.begin(); it != map.end(); ++it) {
    bool ok = false;
    const int index = it.key().toInt(&ok);
    // toInt() also takes spellings such as "007"; comparing with the number printed back rejects
    // them, so two keys can't name the same fan.
    if (!ok || it.key() != QString::number(index))
      return fail(QStringLiteral("key is not a decimal integer"));
    if (!it.value().isObject()) return fail(QStringLiteral("choice is not an object"));
    const QJsonObject c = it.value().toObject();
    int counted = 0;
    for (const char* k : {"automatic", "fixed", "sensor"}) counted += c.contains(QLatin1String(k)) ? 1 : 0;
    // An object with both fixed and sensor counts 2 and an empty one 0; both fail. Unknown extra
    // keys aren't counted.
    if (counted != 1) return fail(QStringLiteral("Invalid number of keys found, expected one."));
    if (c.contains("automatic")) {
      if (!c.value("automatic").isObject()) return fail(QStringLiteral("automatic is not an object"));
      out.insert(index, FanChoice::automatic());
    } else if (c.contains("fixed")) {
      const auto v = c.value("fixed").toObject().value("_0");
      // Checked as a double before the cast, which is undefined outside int's range: 1200.0
      // passes, 1200.5 and 3e9 fail.
      if (!c.value("fixed").isObject() || !v.isDouble() || v.toDouble() != std::floor(v.toDouble()) ||
          std::fabs(v.toDouble()) > 2147483647.0)
        return fail(QStringLiteral("fixed needs an integer _0"));
      out.insert(index, FanChoice::fixed(int(v.toDouble())));
    } else {
      const auto s = c.value("sensor").toObject();
      if (!c.value("sensor").isObject() || !s.value("name").isString() || !s.value("startsAt").isDouble() ||
          !s.value("maximumAt").isDouble())
        return fail(QStringLiteral("sensor needs name, startsAt and maximumAt"));
      out.insert(index, FanChoice::sensor(s.value("name").toString(), s.value("startsAt").toDouble(),
                                          s.value("maximumAt").toDouble()));
    }
  }
  return out;
}
