// An iCalendar file through the calendar reader: the events of the next day from a fixed moment.
#include "FuzzTarget.h"
#include "model/CalendarSource.h"

#include <QTimeZone>

QM_FUZZ_TARGET(calendar) {
  CalendarData calendar;
  calendar.title = QStringLiteral("Fuzz");
  calendar.color = QColor(Qt::blue);
  calendar.texts = {fuzzBytes(data, size)};
  const QDateTime now(QDate(2026, 11, 2), QTime(9, 0), QTimeZone::utc());
  const QList<CalEvent> events = CalendarSource::eventsIn({calendar}, 24, now);
  QM_FUZZ_CHECK(events.size() <= CalendarSource::kMaxEvents);
  // Through the cache of parsed files: the same as a fresh parse, and read again from the cache an
  // hour later.
  CalendarCache cache;
  QM_FUZZ_CHECK(CalendarSource::eventsIn({calendar}, 24, now, &cache) == events);
  QM_FUZZ_CHECK(CalendarSource::eventsIn({calendar}, 24, now.addSecs(3600), &cache).size() <=
                CalendarSource::kMaxEvents);
  return 0;
}
