/*
 * Remembers how long past runs took, by key, and turns that into a progress estimate for a run
 * under way. The constructor loads the stored map, record() adds a duration and writes the whole
 * map back at once, and expected() gives the typical duration that a caller can pass to
 * estimate(), which itself uses no stored state. A stored value that does not decode waits in
 * unreadable_ until the first save.
 */
#include "watchers/TaskHistory.h"

#include "l10n/Duration.h"
#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// All or nothing: one element of another type refuses the whole value. Types are compared exactly,
// so a whole number stored as an integer is refused, not converted.
std::optional<QHash<QString, QList<double>>> decode(const QVariant& stored) {
  if (stored.typeId() != QMetaType::QVariantMap) return std::nullopt;
  QHash<QString, QList<double>> out;
  const QVariantMap map = stored.toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    if (it->typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<double> durations;
    for (const QVariant& v : it->toList()) {
      if (v.typeId() != QMetaType::Double) return std::nullopt;
      durations << v.toDouble();
    }
    out.insert(it.key(), durations);
  }
  return out;
}
}  // namespace

TaskHistory::TaskHistory(Prefs* prefs) : prefs_(prefs) {
  // A missing key is a plain empty start: nothing is logged or set aside.
  if (!prefs_ || !prefs_->contains(QString::fromLatin1(kKey))) return;
  const QVariant stored = prefs_->object(QString::fromLatin1(kKey));
  if (auto runs = decode(stored)) {
    runs_ = std::move(*runs);
    return;
  }
  unreadable_ = stored;
  appLog(QStringLiteral("app.log"),
         QStringLiteral(
             "preference taskHistory could not be read; starting an empty history, the stored value is "
             "kept aside at the next save"));
}

void TaskHistory::record(const QString& key, double seconds) {
  if (!(seconds >= 5)) return;  // also refuses a duration that is not a number
  // Creates the key's list if absent, so it comes after the check above; a refused duration leaves
  // no empty list behind.
  QList<double>& list = runs_[key];
  list << seconds;
  // Drops from the front, where the oldest are: a sixth duration pushes out the first.
  if (list.size() > kPerKey) list = list.mid(list.size() - kPerKey);
  // The 301st key cuts the table to 250 picked at random, as no age is kept per key. The gap
  // spares a trim at every new key. The reference list points into runs_ and must not be used
  // after the removals.
  if (runs_.size() > kMaxKeys) {
    QStringList keys = runs_.keys();
    std::shuffle(keys.begin(), keys.end(), std::mt19937(std::random_device{}()));
    for (qsizetype i = kKeptKeys; i < keys.size(); ++i) runs_.remove(keys[i]);
  }
  save();
}

std::optional<double> TaskHistory::expected(const QString& key) const {
  auto it = runs_.constFind(key);
  if (it == runs_.cend() || it->isEmpty()) return std::nullopt;
  // A copy is sorted, because the stored order is by age and record() trims by it. For 30, 10, 20,
  // 40 index 2 gives 30.
  QList<double> sorted = *it;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

TaskHistory::Estimate TaskHistory::estimate(double elapsed, std::optional<double> expected) {
  const QString base = mmss(elapsed);
  // The negated test also catches a value that is not a number. Medians from 5 up to 10 seconds
  // can be on record but yield only the elapsed time.
  if (!expected || !(*expected >= 10)) return {std::nullopt, base};
  const double remaining = *expected - elapsed;
  if (remaining <= 0) return {0.99, base + L(QStringLiteral(" · lâu hơn thường lệ"))};
  // Seconds are cut, minutes go up: 45.9 left shows 45s, 90 left shows 2 minutes, and so does
  // exactly 60.
  const QString left = remaining < 60 ? QString::number(qint64(remaining)) + QStringLiteral("s")
                                      : L(QStringLiteral("{0} phút"), qint64(remaining / 60) + 1);
  // The cap holds back a run that is nearly over: 99.5 of 100 seconds gives 0.99, not 0.995.
  return {std::min(0.99, elapsed / *expected),
          base + QStringLiteral(" · ≈ ") + left + L(QStringLiteral(" nữa"))};
}

void TaskHistory::save() {
  if (!prefs_) return;
  if (unreadable_.isValid()) {
    // The value that could not be read is not overwritten unseen: it moves to a key of its own.
    const QString aside = QString::fromLatin1(kKey) + QStringLiteral(".corrupt-") +
                          Clock::instance().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    prefs_->set(aside, unreadable_);
    // Cleared once moved, so later saves do not set it aside again.
    unreadable_ = QVariant();
  }
  QVariantMap map;
  for (auto it = runs_.cbegin(); it != runs_.cend(); ++it) {
    QVariantList list;
    // Stored as doubles, the one number type decode() accepts.
    for (double d : *it) list << d;
    map.insert(it.key(), list);
  }
  prefs_->set(QString::fromLatin1(kKey), map);
}
