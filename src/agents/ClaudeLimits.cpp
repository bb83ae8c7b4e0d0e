/*
 * Produces Claude's usage windows from two sources: a JSON status file in its configuration
 * folder, and the text report of the command line tool. claudeLimits() reads the file and drops
 * windows that have already reset. For the report, ClaudeUsage supplies the program and its
 * arguments, and parse() turns the printed text into windows. Both sources use the labels "5h" and
 * "7d", and claudeProvider() wraps either list in the same ProviderLimits. Reset times leave both
 * paths in UTC, except an assumed one, which is counted from the caller's now.
 */
#include "agents/ClaudeLimits.h"

#include "agents/ClaudeDir.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ToolSearch.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace {
const QString kName = QStringLiteral("Claude");
const QString kBundle = QStringLiteral("com.anthropic.claudefordesktop");
constexpr qint64 kMaxStatusBytes = 1024 * 1024;

// The bound keeps s * 1000 at or below 1e16, well inside qint64, since converting a double that
// does not fit is undefined. Going through milliseconds keeps fractions: 1700000000.5 becomes
// 1700000000500.
std::optional<QDateTime> epochSeconds(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double s = v.toDouble();
  if (!std::isfinite(s) || std::abs(s) > 1e13) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(qint64(s * 1000.0), Qt::UTC);
}

// "NOV 3 AT 8:09PM", "NOV 5 AT 2PM", "NOV 5" in the given zone, the year taken from `year`.
std::optional<QDateTime> readReset(const QString& upper, int year, const QTimeZone& zone) {
  // The pattern is anchored and knows capitals only, so the caller must upper-case the text first.
  // A date without a time means midnight in the zone.
  static const QRegularExpression re(QStringLiteral(
      R"(^(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC) (\d{1,2})(?: AT (\d{1,2})(?::(\d{2}))?(AM|PM))?$)"));
  const auto m = re.match(upper);
  if (!m.hasMatch()) return std::nullopt;
  static const QStringList months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const int month = int(months.indexOf(m.captured(1))) + 1;
  const int day = m.captured(2).toInt();
  int hour = 0, minute = 0;
  if (m.capturedLength(3)) {
    hour = m.captured(3).toInt();
    if (hour < 1 || hour > 12) return std::nullopt;
    if (m.capturedLength(4)) minute = m.captured(4).toInt();
    if (minute > 59) return std::nullopt;
    // The remainder sends 12 to 0 before the afternoon offset: 12AM gives 0, 12PM gives 12 and 8PM
    // gives 20.
    hour = hour % 12 + (m.captured(5) == QLatin1String("PM") ? 12 : 0);
  }
  // Rejects days the month does not have, such as FEB 30, which the pattern lets through.
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  const QDateTime t(date, QTime(hour, minute), zone);
  if (!t.isValid()) return std::nullopt;
  return t.toUTC();
}
}  // namespace

ProviderLimits claudeProvider(const QList<LimitWindow>& windows, const QDateTime& updated) {
  return ProviderLimits{WatchItem::Kind::claude, kName, kBundle, windows, updated};
}

std::optional<ProviderLimits> claudeLimits(const QDateTime& now) {
  const QString path = claudeDir() + QStringLiteral("/quillmaren-status.json");
  const auto bytes = readRegularFile(path, kMaxStatusBytes);
  if (!bytes) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
  if (!doc.isObject()) return std::nullopt;
  const QJsonValue rates = doc.object().value(QStringLiteral("rate_limits"));
  if (!rates.isObject()) return std::nullopt;
  QList<LimitWindow> windows;
  // The result order is fixed here, whatever the order of the keys in the file.
  for (const auto& [key, label] : {std::pair{"five_hour", "5h"}, std::pair{"seven_day", "7d"}}) {
    const QJsonValue w = rates.toObject().value(QLatin1String(key));
    if (!w.isObject()) continue;
    const QJsonValue used = w.toObject().value(QStringLiteral("used_percentage"));
    const auto resets = epochSeconds(w.toObject().value(QStringLiteral("resets_at")));
    // A window that resets exactly now is already over and is left out. The check of resets must
    // stay ahead of its dereference.
    if (!used.isDouble() || !resets || !(now < *resets)) continue;
    windows << LimitWindow{QString::fromLatin1(label), used.toDouble(), *resets};
  }
  if (windows.isEmpty()) return std::nullopt;
  // The figures are dated by the file's modification time, so old ones do not pass for fresh.
  const QDateTime modified = QFileInfo(path).lastModified();
  return claudeProvider(windows, modified.isValid() ? modified.toUTC() : now);
}

std::optional<QString> ClaudeUsage::cli() {
  return ToolSearch::find(QStringLiteral("claude"));
}

QStringList ClaudeUsage::arguments() {
  return {QStringLiteral("-p"), QStringLiteral("/usage"), QStringLiteral("--no-session-persistence")};
}

// With now at 10:00 UTC on Nov 3, "Current session: 42% used, resets Nov 3 at 8:09pm (Asia/Tokyo)"
// gives "5h", 42 and 11:09 UTC. A line without a percentage is skipped.
QList<LimitWindow> ClaudeUsage::parse(const QString& text, const QDateTime& now) {
  static const QRegularExpression usedPattern(QStringLiteral(R"((\d+(?:\.\d+)?)% used)"));
  static const QRegularExpression resetPattern(QStringLiteral(R"(resets (.+?) \(([^)]+)\))"));
  QList<LimitWindow> out;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QString label;
    qint64 assumed = 0;
    if (line.startsWith(QLatin1String("Current session"))) {
      label = QStringLiteral("5h");
      assumed = 18000;
    } else if (line.startsWith(QLatin1String("Current week (all models)"))) {
      label = QStringLiteral("7d");
      assumed = 604800;
    } else {
      continue;
    }
    const auto used = usedPattern.match(line);
    if (!used.hasMatch()) continue;
    bool ok = false;
    const double percent = used.captured(1).toDouble(&ok);
    if (!ok) continue;
    // A missing or unreadable reset time does not lose the window: it is assumed to end one full
    // length from now, five hours or seven days.
    QDateTime resets = now.addSecs(assumed);
    const auto reset = resetPattern.match(line);
    if (reset.hasMatch()) {
      QTimeZone zone(reset.captured(2).toUtf8());
      if (!zone.isValid()) zone = QTimeZone::systemTimeZone();
      // The year is taken in the report's zone, because it can differ from the UTC year: 20:00 UTC
      // on Dec 31 is already Jan 1 in Tokyo.
      const int year = now.toTimeZone(zone).date().year();
      if (auto date = readReset(reset.captured(1).toUpper(), year, zone)) {
        // A date well before now was meant for next year (January read in late December).
        if (*date < now.addSecs(-86400)) {
          // The year is added in the report's zone, which keeps the local clock time. A reset less
          // than a day past is not moved, so one that has just gone by does not jump a year ahead.
          const QDateTime next = date->toTimeZone(zone).addYears(1);
          if (next.isValid()) *date = next.toUTC();
        }
        resets = *date;
      }
    }
    out << LimitWindow{label, percent, resets};
  }
  return out;
}
