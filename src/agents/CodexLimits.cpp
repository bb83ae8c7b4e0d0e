// Codex's usage windows, from the rate-limit events it writes into its session logs.
#include "agents/CodexScanner.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {
// Stands for "no known time": it sorts before real log times, so comparisons need no special case.
const QDateTime& distantPast() {
  static const QDateTime t(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
  return t;
}

// Only the end of a log is read. If that cuts a line in two, the remaining piece does not parse as
// an object and is skipped.
constexpr qint64 kTailBytes = 1000000;
// Seven days in seconds; a log exactly that old is already left out.
constexpr qint64 kLogAge = 604800;
}  // namespace

// Lines are walked from the last to the first, so the latest usable event in the text wins. The
// marker is a cheap text test that spares most lines the JSON parse.
std::optional<CodexStatus::Limits> CodexStatus::limits(const QString& text, const QDateTime& now) {
  static const QString marker = QStringLiteral("\"rate_limits\":{");
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    if (!line->contains(marker)) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(line->toUtf8());
    if (!doc.isObject()) continue;
    const QJsonValue payload = doc.object().value(QStringLiteral("payload"));
    if (!payload.isObject()) continue;
    const QJsonValue rates = payload.toObject().value(QStringLiteral("rate_limits"));
    if (!rates.isObject()) continue;

    Limits out;
    const QJsonValue stamp = doc.object().value(QStringLiteral("timestamp"));
    const auto at = stamp.isString() ? iso(stamp.toString()) : std::nullopt;
    // An event without a readable time still returns its windows, but CodexScanner::limits will
    // not choose it, as it demands a time later than this one.
    out.at = at ? *at : distantPast();
    for (const char* key : {"primary", "secondary"}) {
      const QJsonValue w = rates.toObject().value(QLatin1String(key));
      if (!w.isObject()) continue;
      const QJsonValue used = w.toObject().value(QStringLiteral("used_percent"));
      const QJsonValue minutes = w.toObject().value(QStringLiteral("window_minutes"));
      const QJsonValue resets = w.toObject().value(QStringLiteral("resets_at"));
      if (!used.isDouble() || !minutes.isDouble() || !resets.isDouble()) continue;
      const double m = minutes.toDouble();
      // A whole number of minutes; anything else is not a window this reader knows.
      if (m != std::floor(m) || std::abs(m) > 1e12) continue;
      const double r = resets.toDouble();
      if (!std::isfinite(r) || std::abs(r) > 1e13) continue;
      const QDateTime reset = QDateTime::fromMSecsSinceEpoch(qint64(r * 1000.0), Qt::UTC);
      // Once the reset time is reached the logged figure no longer applies: 80 percent with a
      // reset at 12:00 reads as 0 from 12:00 on.
      out.windows << LimitWindow{windowLabel(qint64(m)), now < reset ? used.toDouble() : 0.0, reset};
    }
    return out;
  }
  return std::nullopt;
}

std::optional<ProviderLimits> CodexScanner::limits(const QDateTime& now) const {
  std::optional<CodexStatus::Limits> best;
  forEachLog([&](const Log& log) {
    const QDateTime& mtime = log.mtime;
    if (mtime.secsTo(now) >= kLogAge) return;
    // A log last written no later than the best event so far is not expected to hold a newer one,
    // so its tail is not read.
    if (mtime <= (best ? best->at : distantPast())) return;
    auto found = CodexStatus::limits(readTail(log.path, kTailBytes), now);
    // The comparison uses the event's own time, not the file's, and on a tie the earlier find
    // stays. The logs may therefore come in any order.
    if (found && found->at > (best ? best->at : distantPast())) best = std::move(found);
  });
  if (!best) return std::nullopt;
  return ProviderLimits{WatchItem::Kind::codex, QStringLiteral("Codex"), QStringLiteral("com.openai.codex"),
                        best->windows, best->at};
}
