/*
 * Turns a usage window's length and reset time into short text. resetText picks a skeleton from
 * how far off the reset is, ICU makes the locale's pattern from it and formats the time, and the
 * helpers carry strings and zones between Qt and ICU.
 */
#include "agents/Limits.h"

#include "l10n/L10n.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <memory>

QString windowLabel(qint64 minutes) {
  // Both divisions round down: 300 gives "5h", 1439 gives "23h" and 2000 gives "1d".
  if (minutes > 1439) return QString::number(minutes / 1440) + QLatin1Char('d');
  return QString::number(minutes / 60) + QLatin1Char('h');
}

namespace {
icu::UnicodeString icuText(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone& zone) {
  const QByteArray id = zone.isValid() ? zone.id() : QByteArray("UTC");
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icuText(QString::fromLatin1(id))));
}
}  // namespace

QString LimitWindow::resetText(const QDateTime& now, const QString& locale, const QTimeZone& zone) const {
  const QDate today = now.toTimeZone(zone).date();
  const QDate day = resets.toTimeZone(zone).date();
  // Negative for a reset already past, which therefore takes the weekday form unless it fell
  // today. The limit of 518400 seconds is six days, so a weekday cannot be mistaken for today's.
  const qint64 ahead = now.secsTo(resets);
  const char* skeleton = "MMMd";
  if (day == today)
    skeleton = "jm";
  else if (ahead < 518400)
    skeleton = "EEEjm";

  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(locale.toLatin1().constData());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status) || !generator) return resets.toTimeZone(zone).toString(QStringLiteral("d MMM HH:mm"));
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  icu::SimpleDateFormat format(pattern, icuLocale, status);
  // ICU calls do nothing once the status has failed, so this one check covers the pattern and the
  // formatter.
  if (U_FAILURE(status)) return resets.toTimeZone(zone).toString(QStringLiteral("d MMM HH:mm"));
  // The formatter takes ownership of the zone, hence the release.
  format.adoptTimeZone(icuZone(zone).release());
  // Seconds are dropped, never rounded into the minute.
  const qint64 secs = resets.toSecsSinceEpoch();
  // 125 s becomes 120; the second modulo makes times before 1970 round down too, so -30 becomes
  // -60.
  icu::UnicodeString out;
  format.format(UDate(double(secs - (((secs % 60) + 60) % 60)) * 1000.0), out);
  return fromIcu(out);
}

QString LimitWindow::resetText(const QDateTime& now) const {
  return resetText(now, L10n::current(), QTimeZone::systemTimeZone());
}
