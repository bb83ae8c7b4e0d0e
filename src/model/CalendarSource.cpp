#include "model/CalendarSource.h"

#include "l10n/L10n.h"
#include "platform/Clock.h"

#include <QSet>
#include <algorithm>
#include <mutex>

extern "C" {
#include <libical/ical.h>
}

namespace {
constexpr int kMaxOccurrencesPerRule = 50000;

struct Occurrence {
  QString uid;
  QString summary;
  QDateTime start;
  QDateTime end;
  bool allDay = false;
  int calendar = 0;
  std::optional<QString> url, location, notes;
};

void quietLibical() {
  static std::once_flag once;
  std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

std::optional<QString> text(const char* s) {
  if (!s || !*s) return std::nullopt;
  return QString::fromUtf8(s);
}

QDateTime toQt(const icaltimetype& t) {
  if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return {};
  const QDate date(t.year, t.month, t.day);
  if (t.is_date) return QDateTime(date, QTime(0, 0));
  const QTime time(t.hour, t.minute, t.second);
  if (icaltime_is_utc(t)) return QDateTime(date, time, Qt::UTC).toLocalTime();
  if (t.zone) return QDateTime::fromSecsSinceEpoch(qint64(icaltime_as_timet_with_zone(t, t.zone)));
  return QDateTime(date, time);  // floating: the wall clock here
}

// A moment in the form (zone, date or date-time) of `like`, for starting a rule's iterator late.
icaltimetype fromQt(const QDateTime& when, const icaltimetype& like) {
  if (like.is_date) {
    const QDate d = when.toLocalTime().date();
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
  }
  if (icaltime_is_utc(like))
    return icaltime_from_timet_with_zone(time_t(when.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
  if (like.zone)
    return icaltime_from_timet_with_zone(time_t(when.toSecsSinceEpoch()), 0,
                                         const_cast<icaltimezone*>(like.zone));
  const QDateTime local = when.toLocalTime();
  icaltimetype t = icaltime_null_time();
  t.year = local.date().year();
  t.month = local.date().month();
  t.day = local.date().day();
  t.hour = local.time().hour();
  t.minute = local.time().minute();
  t.second = local.time().second();
  return t;
}

bool overlaps(const QDateTime& start, const QDateTime& end, const QDateTime& from, const QDateTime& to) {
  if (start >= to) return false;
  return end > from || (start == end && start >= from);
}

// Expands one event (a master with its rules, or a lone occurrence) within [from, to).
void expand(icalcomponent* ev, bool single, int calendar, const QSet<qint64>& overridden,
            const QDateTime& from, const QDateTime& to, QList<Occurrence>& out) {
  const icaltimetype dtstart = icalcomponent_get_dtstart(ev);
  const QDateTime first = toQt(dtstart);
  if (!first.isValid()) return;
  const bool allDay = dtstart.is_date;
  const icaltimetype dtend = icalcomponent_get_dtend(ev);
  QDateTime firstEnd = toQt(dtend);
  if (!firstEnd.isValid() || firstEnd < first) firstEnd = allDay ? first.addDays(1) : first;
  const qint64 days = first.date().daysTo(firstEnd.date());
  const qint64 seconds = first.secsTo(firstEnd);

  Occurrence base;
  base.uid = text(icalcomponent_get_uid(ev)).value_or(QString());
  base.summary = text(icalcomponent_get_summary(ev)).value_or(QString()).trimmed();
  base.allDay = allDay;
  base.calendar = calendar;
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_URL_PROPERTY))
    base.url = text(icalproperty_get_url(p));
  base.location = text(icalcomponent_get_location(ev));
  base.notes = text(icalcomponent_get_description(ev));

  QSet<qint64> excluded = overridden;
  for (icalproperty* p = single ? nullptr : icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
    const QDateTime ex = toQt(icalproperty_get_exdate(p));
    if (ex.isValid()) excluded.insert(ex.toMSecsSinceEpoch());
  }

  QSet<qint64> emitted;
  auto add = [&](const QDateTime& start) {
    if (!start.isValid()) return;
    const qint64 key = start.toMSecsSinceEpoch();
    if (excluded.contains(key) || emitted.contains(key)) return;
    const QDateTime end = allDay ? start.addDays(days) : start.addSecs(seconds);
    if (!overlaps(start, end, from, to)) return;
    emitted.insert(key);
    Occurrence o = base;
    o.start = start;
    o.end = end;
    out.append(o);
  };

  for (icalproperty* p = single ? nullptr : icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype rule = icalproperty_get_rrule(p);
    icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
    if (!it) continue;
    // Skip ahead over the years before the window when the rule allows it (COUNT rules do not).
    const QDateTime lead = from.addSecs(-seconds).addDays(-days - 2);
    if (rule.count == 0 && first < lead) icalrecur_iterator_set_start(it, fromQt(lead, dtstart));
    for (int i = 0; i < kMaxOccurrencesPerRule; ++i) {
      icaltimetype next = icalrecur_iterator_next(it);
      if (icaltime_is_null_time(next)) break;
      next.zone = dtstart.zone;
      next.is_date = dtstart.is_date;
      const QDateTime start = toQt(next);
      if (!start.isValid() || start >= to) break;
      add(start);
    }
    icalrecur_iterator_free(it);
  }
  for (icalproperty* p = single ? nullptr : icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
    icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
    if (!t.zone) t.zone = dtstart.zone;
    add(toQt(t));
  }
  // The first occurrence is always the event's own start.
  add(first);
}

void collect(const QByteArray& ics, int calendar, const QDateTime& from, const QDateTime& to,
             QList<Occurrence>& out) {
  icalcomponent* root = icalparser_parse_string(ics.constData());
  if (!root) return;
  QList<icalcomponent*> events;
  auto gather = [&events](icalcomponent* cal) {
    for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
      events.append(ev);
  };
  if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
    events.append(root);
  } else {
    gather(root);
    for (icalcomponent* cal = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); cal;
         cal = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
      gather(cal);
  }
  // Moved or edited single occurrences replace the occurrence their RECURRENCE-ID names.
  QHash<QString, QSet<qint64>> overridden;
  for (icalcomponent* ev : events) {
    if (!icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) continue;
    const QDateTime rid = toQt(icalcomponent_get_recurrenceid(ev));
    if (rid.isValid())
      overridden[text(icalcomponent_get_uid(ev)).value_or(QString())].insert(rid.toMSecsSinceEpoch());
  }
  for (icalcomponent* ev : events) {
    const bool single = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    const QString uid = text(icalcomponent_get_uid(ev)).value_or(QString());
    // An override stands alone: its own start, no rules of its own.
    expand(ev, single, calendar, single ? QSet<qint64>() : overridden.value(uid), from, to, out);
  }
  icalcomponent_free(root);
}
}  // namespace

CalendarSource::CalendarSource(std::shared_ptr<CalendarFiles> files, QObject* parent)
    : QObject(parent), files_(std::move(files)) {
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Q_EMIT changed(); });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Q_EMIT changed(); });
}

bool CalendarSource::authorized() const {
  return files_ && files_->accessible();
}

QList<CalEvent> CalendarSource::events(double hours) const {
  return events(hours, Clock::instance().now());
}

QList<CalEvent> CalendarSource::events(double hours, const QDateTime& now) const {
  if (!files_) return {};
  return eventsIn(files_->load(), hours, now);
}

bool CalendarSource::fetch(double hours, std::function<void(QList<CalEvent>)> done) {
  const QDateTime now = Clock::instance().now();
  std::shared_ptr<CalendarFiles> files = files_;
  return reader_.start(
      this,
      [files, hours, now]() -> Fetched {
        if (!files) return {};
        return {eventsIn(files->load(), hours, now), files->watchPaths()};
      },
      [this, done = std::move(done)](Fetched f) {
        watch(f.watch);
        if (done) done(std::move(f.events));
      });
}

void CalendarSource::watch(const QStringList& paths) {
  const QStringList current = watcher_.directories() + watcher_.files();
  const QSet<QString> want(paths.begin(), paths.end());
  for (const QString& p : current)
    if (!want.contains(p)) watcher_.removePath(p);
  for (const QString& p : paths)
    if (!current.contains(p)) watcher_.addPath(p);
}

QList<CalEvent> CalendarSource::eventsIn(const QList<CalendarData>& calendars, double hours,
                                         const QDateTime& now) {
  quietLibical();
  const QDateTime from = now.addSecs(-21600);
  const QDateTime to = now.addMSecs(qint64(hours * 3600.0 * 1000.0));
  QList<Occurrence> all;
  for (int c = 0; c < calendars.size(); ++c)
    for (const QByteArray& ics : calendars[c].texts) collect(ics, c, from, to, all);

  const QDateTime today = QDateTime(now.toLocalTime().date(), QTime(0, 0));
  const QDateTime tomorrow = today.addSecs(86400);
  QList<Occurrence> kept;
  for (const Occurrence& o : all) {
    const bool keep = o.allDay ? (o.start < tomorrow && o.end > today) : o.end > now;
    if (keep) kept.append(o);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Occurrence& a, const Occurrence& b) {
    if (a.allDay != b.allDay) return a.allDay;
    return a.start < b.start;
  });
  if (kept.size() > kMaxEvents) kept.resize(kMaxEvents);

  QList<CalEvent> out;
  for (const Occurrence& o : kept) {
    CalEvent e;
    e.eventID = o.uid.isEmpty() ? std::nullopt : std::optional<QString>(o.uid);
    e.id = CalEvent::makeId(e.eventID, o.start);
    e.title = o.summary.isEmpty() ? L("Sự kiện") : o.summary;
    e.start = o.start;
    e.end = o.end;
    e.color = calendars[o.calendar].color;
    e.link = meetingLink(o.url, o.location, o.notes);
    e.allDay = o.allDay;
    e.calendar = calendars[o.calendar].title;
    out.append(e);
  }
  return out;
}
