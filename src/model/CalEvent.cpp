/*
 * Derives what is shown and opened for a calendar event: its id, progress, last day, calendar link
 * and meeting link. The time tests compare exact instants, while untilText and calendarURL first
 * convert to local time. dayMonth formats through ICU in the process default locale, which
 * L10n::applyLocale sets. meetingLink expects bare host names, the form jitsiHosts produces.
 */
#include "model/CalEvent.h"

#include "l10n/L10n.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <QLocale>
#include <algorithm>
#include <memory>

QString CalEvent::makeId(const std::optional<QString>& eventID, const QDateTime& start) {
  // The start tells apart events that share an id: abc starting 1.5 seconds after the epoch
  // becomes abc1.5.
  return eventID.value_or(QString()) + L10n::describe(double(start.toMSecsSinceEpoch()) / 1000.0);
}

bool CalEvent::running(const QDateTime& at) const {
  return !allDay && start <= at && at < end;
}

double CalEvent::elapsed(const QDateTime& at) const {
  // At least one second, so equal start and end do not divide by zero. Fifteen minutes into an
  // hour gives 900 / 3600 = 0.25.
  const double duration = std::max(1.0, double(start.msecsTo(end)) / 1000.0);
  const double past = double(start.msecsTo(at)) / 1000.0;
  return std::clamp(past / duration, 0.0, 1.0);
}

namespace {
// Day and month in the current locale's own order and separators ("16/12", "12/16", "16.12.").
QString dayMonth(const QDate& date) {
  const QLocale locale;
  QString name = locale.name();
  if (name == "C") name = "en_US_POSIX";
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale icuLocale(name.toLatin1().constData());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_SUCCESS(status) && generator) {
    // dM names only the fields wanted; the locale supplies order and separators. ICU calls do
    // nothing once status holds an error, so one check covers both steps.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("dM"), status);
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_SUCCESS(status)) {
      // Noon UTC of that date, formatted in UTC: the day cannot shift.
      format.setTimeZone(*icu::TimeZone::getGMT());
      const UDate when = double(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
      icu::UnicodeString out;
      format.format(when, out);
      return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
    }
  }
  return QString::number(date.day()) + '/' + QString::number(date.month());
}
}  // namespace

std::optional<QString> CalEvent::untilText() const {
  if (!allDay) return std::nullopt;
  const QDate first = start.toLocalTime().date();
  // The end is exclusive: an event from the 16th to midnight at the start of the 18th has the 17th
  // as its last day, and a one-day event yields no text.
  const QDate last = end.addSecs(-1).toLocalTime().date();
  if (first.daysTo(last) <= 0) return std::nullopt;
  return L("đến ") + dayMonth(last);
}

std::optional<QUrl> CalEvent::calendarURL() const {
  if (!eventID || eventID->isEmpty()) return std::nullopt;
  const QString startDate = start.toLocalTime().toString("yyyyMMdd'T'HHmmss");
  const QString text = "calendar:///?startdate=" + startDate +
                       "&comp-uid=" + QString::fromLatin1(QUrl::toPercentEncoding(*eventID));
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

const QRegularExpression& meetingPattern() {
  static const QRegularExpression re(
      R"(https://[\w.-]*(?:meet\.google\.com|zoom\.us|teams\.microsoft\.com|teams\.live\.com|webex\.com|meet\.jit\.si)/[^\s"<>]*)");
  return re;
}

QStringList jitsiHosts(const QStringList& entries) {
  static const QRegularExpression host(
      QStringLiteral("^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*(:[0-9]{1,5})?$"));
  QStringList out;
  for (QString e : entries) {
    // Lower-cased first, because the prefix test and the host pattern know only small letters.
    e = e.trimmed().toLower();
    if (e.startsWith(QLatin1String("https://"))) e = e.mid(8);
    while (e.endsWith(u'/')) e.chop(1);
    // An entry with a path still holds a slash here and is dropped.
    if (host.match(e).hasMatch() && !out.contains(e)) out << e;
  }
  return out;
}

std::optional<QUrl> meetingLink(const std::optional<QString>& url, const std::optional<QString>& location,
                                const std::optional<QString>& notes, const QStringList& jitsi) {
  QStringList parts;
  for (const auto* p : {&url, &location, &notes})
    if (*p && !(*p)->isEmpty()) parts.append(**p);
  // The space ends a match at each field's edge, and the order puts a link in url ahead of one in
  // notes.
  const QString text = parts.join(' ');
  QRegularExpressionMatch m = meetingPattern().match(text);
  // Skipped without hosts, since an empty alternation would match a link that has no host.
  if (!jitsi.isEmpty()) {
    // A room on one of the user's own servers: the host exactly (any letter case), then a name.
    QStringList escaped;
    for (const QString& h : jitsi) escaped << QRegularExpression::escape(h);
    const QRegularExpression own(QStringLiteral("https://(?i:") + escaped.join(u'|') +
                                 QStringLiteral(R"()/[^\s"<>/?#]+[^\s"<>]*)"));
    const QRegularExpressionMatch o = own.match(text);
    // The link that comes first in the text wins; at the same position the built-in match stays.
    if (o.hasMatch() && (!m.hasMatch() || o.capturedStart() < m.capturedStart())) m = o;
  }
  if (!m.hasMatch()) return std::nullopt;
  QUrl link(m.captured(0), QUrl::StrictMode);
  if (!link.isValid()) return std::nullopt;
  return link;
}
