/*
 * Turns the iCalendar texts of the user's calendars into a short list of CalEvents for display. A
 * read, blocking or on the pool, loads the files while asking the cache which stamps it holds,
 * then passes them to eventsIn. There a new or changed file is parsed once into a Digest of cloned
 * components; the digest is expanded into Occurrences inside the time window under a per-file
 * Budget, and selectShown sorts and cuts the result before CalEvents are built. The parsing and
 * time helpers call libical through ic(), so openLibical has to succeed before the first text is
 * parsed. Digests outlive a read inside the cache, whose mutex guards them.
 */
#include "model/CalendarSource.h"

#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "platform/Clock.h"
#include "platform/LazyLibrary.h"
#include "platform/Prefs.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <mutex>

extern "C" {
#include <libical/ical.h>
}

namespace {
// Bounds the iterator steps of one rule, whether or not they land in the window. Four rules that
// reach it use 4 × 50000 = 200000 steps, the whole allowance of a file.
constexpr int kMaxOccurrencesPerRule = 50000;
// What one file may cost each read: occurrences inside the window, and steps of its rules' iterators
// (an every-second rule over the window is tens of thousands of steps per event).
constexpr int kMaxOccurrencesPerFile = 1000;
// Steps before the window count too, so a rule that starts far back can use this up without
// yielding anything.
constexpr qint64 kMaxStepsPerFile = 200000;
// Occurrences held before the running selection is cut back to what could still be shown.
constexpr int kTrimAt = 4096;

// A fresh one is made for each file and passed by reference through all its events. The counters
// only grow, and either flag stops the file. Exactly 1000 occurrences is not a cut: the flag is
// set when the 1001st would be added.
struct Budget {
  int occurrences = 0;
  qint64 steps = 0;
  bool cutOccurrences = false;
  bool cutSteps = false;
  bool spent() const { return cutOccurrences || cutSteps; }
};

// One dated instance, held between expansion and the final selection. The meeting link is not
// searched for yet, so that work is done only for the few that are kept.
struct Occurrence {
  QString uid;
  QString summary;
  QDateTime start;
  QDateTime end;
  bool allDay = false;
  // Index into the calendar list given to eventsIn, so it means nothing outside that call.
  int calendar = 0;
  std::optional<QString> url, location, notes;
};

// libical is opened by the first read that has a calendar file to parse: most machines show no
// calendar, and a linked libical costs its relocations from the start.
struct LibIcal {
// The list is expanded twice, once to declare the members and once to resolve them. A libical
// function called through ic() must be named here.
#define QM_ICAL_FUNCTIONS(X)           \
  X(icalcomponent_add_component)       \
  X(icalcomponent_free)                \
  X(icalcomponent_get_description)     \
  X(icalcomponent_get_dtend)           \
  X(icalcomponent_get_dtstart)         \
  X(icalcomponent_get_first_component) \
  X(icalcomponent_get_first_property)  \
  X(icalcomponent_get_location)        \
  X(icalcomponent_get_next_component)  \
  X(icalcomponent_get_next_property)   \
  X(icalcomponent_get_recurrenceid)    \
  X(icalcomponent_get_summary)         \
  X(icalcomponent_get_uid)             \
  X(icalcomponent_isa)                 \
  X(icalcomponent_new)                 \
  X(icalcomponent_new_clone)           \
  X(icalerror_set_errors_are_fatal)    \
  X(icalparser_parse_string)           \
  X(icalproperty_get_exdate)           \
  X(icalproperty_get_rdate)            \
  X(icalproperty_get_rrule)            \
  X(icalproperty_get_url)              \
  X(icalrecur_iterator_free)           \
  X(icalrecur_iterator_new)            \
  X(icalrecur_iterator_next)           \
  X(icalrecur_iterator_set_start)      \
  X(icaltime_as_timet_with_zone)       \
  X(icaltime_from_timet_with_zone)     \
  X(icaltime_is_null_time)             \
  X(icaltime_is_utc)                   \
  X(icaltime_is_valid_time)            \
  X(icaltime_null_time)                \
  X(icaltimezone_get_utc_timezone)
  QM_ICAL_FUNCTIONS(QM_LAZY_MEMBER)
};

// Structs such as icaltimetype cross this boundary by value, so the library opened by this name
// must match the headers compiled against.
const LibIcal* loadLibical(QString* error) {
  return LazyLibrary::load<LibIcal>("libical.so.3", error,
                                    [](LibIcal& t, LazyLibrary& lib) { QM_ICAL_FUNCTIONS(QM_LAZY_RESOLVE) });
}
// Only after openLibical() has succeeded.
const LibIcal& ic() {
  return *loadLibical(nullptr);
}

// False (said once in the calendar log) when libical is missing: no calendar file can be read.
bool openLibical() {
  QString error;
  const LibIcal* lib = loadLibical(&error);
  // Reads may run on several threads at once, so call_once guards both the setup and the log line.
  // Fatal errors are turned off before the first parse, since libical would otherwise abort the
  // process on an error.
  static std::once_flag quiet, said;
  if (lib)
    std::call_once(quiet, [lib] { lib->icalerror_set_errors_are_fatal(0); });
  else
    std::call_once(said, [&error] {
      appLog(QStringLiteral("calendar.log"), QStringLiteral("calendar files not read: %1").arg(error));
    });
  return lib != nullptr;
}

// Null and empty text both become nullopt, so callers handle one case. The result is a copy and
// stays valid after the component is freed.
std::optional<QString> text(const char* s) {
  if (!s || !*s) return std::nullopt;
  return QString::fromUtf8(s);
}

// The results are in local time, so date() on them gives the user's own day: 09:30 UTC on a
// machine at UTC+7 becomes 16:30. A null or invalid time gives an invalid QDateTime, which callers
// must test for.
QDateTime toQt(const icaltimetype& t) {
  if (ic().icaltime_is_null_time(t) || !ic().icaltime_is_valid_time(t)) return {};
  const QDate date(t.year, t.month, t.day);
  if (t.is_date) return QDateTime(date, QTime(0, 0));
  const QTime time(t.hour, t.minute, t.second);
  if (ic().icaltime_is_utc(t)) return QDateTime(date, time, Qt::UTC).toLocalTime();
  if (t.zone) return QDateTime::fromSecsSinceEpoch(qint64(ic().icaltime_as_timet_with_zone(t, t.zone)));
  return QDateTime(date, time);  // floating: the wall clock here
}

// A moment in the form (zone, date or date-time) of `like`, for starting a rule's iterator late.
icaltimetype fromQt(const QDateTime& when, const icaltimetype& like) {
  // The cases follow the order in toQt, so a moment keeps the same reading on the way back. For an
  // all-day event only the local day survives.
  if (like.is_date) {
    const QDate d = when.toLocalTime().date();
    icaltimetype t = ic().icaltime_null_time();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    t.is_date = 1;
    return t;
  }
  if (ic().icaltime_is_utc(like))
    return ic().icaltime_from_timet_with_zone(time_t(when.toSecsSinceEpoch()), 0,
                                              ic().icaltimezone_get_utc_timezone());
  if (like.zone)
    return ic().icaltime_from_timet_with_zone(time_t(when.toSecsSinceEpoch()), 0,
                                              const_cast<icaltimezone*>(like.zone));
  // Floating time: the zone stays unset, and toQt reads the fields back as the local wall clock.
  const QDateTime local = when.toLocalTime();
  icaltimetype t = ic().icaltime_null_time();
  t.year = local.date().year();
  t.month = local.date().month();
  t.day = local.date().day();
  t.hour = local.time().hour();
  t.minute = local.time().minute();
  t.second = local.time().second();
  return t;
}

// The window is half open. With from at 10:00, an event from 09:00 to 10:00 is out because its end
// is not later than from; one that starts and ends at 10:00 is let in by the second test.
bool overlaps(const QDateTime& start, const QDateTime& end, const QDateTime& from, const QDateTime& to) {
  if (start >= to) return false;
  return end > from || (start == end && start >= from);
}

// Expands one event (a master with its rules, or a lone occurrence) within [from, to).
void expand(icalcomponent* ev, bool single, int calendar, const QSet<qint64>& overridden,
            const QDateTime& from, const QDateTime& to, QList<Occurrence>& out, Budget& budget) {
  if (budget.spent()) return;
  const icaltimetype dtstart = ic().icalcomponent_get_dtstart(ev);
  const QDateTime first = toQt(dtstart);
  if (!first.isValid()) return;
  const bool allDay = dtstart.is_date;
  const icaltimetype dtend = ic().icalcomponent_get_dtend(ev);
  QDateTime firstEnd = toQt(dtend);
  // A missing or reversed end gives an all-day event one day and a timed event no length.
  if (!firstEnd.isValid() || firstEnd < first) firstEnd = allDay ? first.addDays(1) : first;
  // All-day lengths are counted in days so that ends stay on midnight when the clock shifts. An
  // event from 16 to 18 December has days = 2, and its repeat on the 20th ends on the 22nd.
  const qint64 days = first.date().daysTo(firstEnd.date());
  const qint64 seconds = first.secsTo(firstEnd);

  Occurrence base;
  base.uid = text(ic().icalcomponent_get_uid(ev)).value_or(QString());
  base.summary = text(ic().icalcomponent_get_summary(ev)).value_or(QString()).trimmed();
  base.allDay = allDay;
  base.calendar = calendar;
  if (icalproperty* p = ic().icalcomponent_get_first_property(ev, ICAL_URL_PROPERTY))
    base.url = text(ic().icalproperty_get_url(p));
  base.location = text(ic().icalcomponent_get_location(ev));
  base.notes = text(ic().icalcomponent_get_description(ev));

  // Starts that must not be produced: those replaced by an override, then the EXDATEs. Keys are
  // milliseconds since the epoch, so the same moment written in two zones matches.
  QSet<qint64> excluded = overridden;
  for (icalproperty* p = single ? nullptr : ic().icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY);
       p; p = ic().icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
    const QDateTime ex = toQt(ic().icalproperty_get_exdate(p));
    if (ex.isValid()) excluded.insert(ex.toMSecsSinceEpoch());
  }

  // A rule usually yields the event's own start as well, and an RDATE may repeat a rule's date.
  // This set keeps such a start from being listed twice.
  QSet<qint64> emitted;
  // Rules, RDATEs and the event's own start all pass through here. The budget is tested last, so
  // excluded, repeated or out-of-window starts use up none of the 1000 occurrences.
  auto add = [&](const QDateTime& start) {
    if (!start.isValid()) return;
    const qint64 key = start.toMSecsSinceEpoch();
    if (excluded.contains(key) || emitted.contains(key)) return;
    const QDateTime end = allDay ? start.addDays(days) : start.addSecs(seconds);
    if (!overlaps(start, end, from, to)) return;
    if (budget.occurrences >= kMaxOccurrencesPerFile) {
      budget.cutOccurrences = true;
      return;
    }
    ++budget.occurrences;
    emitted.insert(key);
    Occurrence o = base;
    o.start = start;
    o.end = end;
    out.append(o);
  };

  for (icalproperty* p = single ? nullptr : ic().icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
       p = ic().icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype rule = ic().icalproperty_get_rrule(p);
    icalrecur_iterator* it = ic().icalrecur_iterator_new(rule, dtstart);
    if (!it) continue;
    // Skip ahead over the years before the window when the rule allows it (COUNT rules do not).
    // A margin for shifts of the local clock; rules firing within the hour need less of it, or their
    // steps before the window would use up the file's budget.
    const bool frequent = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
                          rule.freq == ICAL_HOURLY_RECURRENCE;
    // Going back by the event's length catches an occurrence that began before the window and
    // still runs in it. With from at 12:00 on 16 December, a daily one-hour event starts its
    // iterator at 11:00 on the 14th, and a five-minute event repeated each minute at 09:55 on the
    // 16th. For an every-second rule, two days of margin would cost 172800 of the 200000 steps.
    const QDateTime lead =
        frequent ? from.addSecs(-seconds - 7200).addDays(-days) : from.addSecs(-seconds).addDays(-days - 2);
    // A COUNT rule is stepped from its first occurrence, because skipping would lose track of how
    // many have been used. A rule that begins after the lead needs no skip.
    if (rule.count == 0 && first < lead) ic().icalrecur_iterator_set_start(it, fromQt(lead, dtstart));
    // Ends at the rule's cap, at the budget, when the rule runs out, or at the first start past
    // the window. A cut made inside add() is noticed by the loop condition.
    for (int i = 0; i < kMaxOccurrencesPerRule && !budget.spent(); ++i) {
      if (++budget.steps > kMaxStepsPerFile) {
        budget.cutSteps = true;
        break;
      }
      icaltimetype next = ic().icalrecur_iterator_next(it);
      if (ic().icaltime_is_null_time(next)) break;
      // Puts the step into the form of DTSTART, so toQt takes the same branch for it as for the
      // first start.
      next.zone = dtstart.zone;
      next.is_date = dtstart.is_date;
      const QDateTime start = toQt(next);
      // The iterator moves forward in time, so nothing after this start can fall in the window.
      if (!start.isValid() || start >= to) break;
      add(start);
    }
    ic().icalrecur_iterator_free(it);
  }
  for (icalproperty* p = single ? nullptr : ic().icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
       p = ic().icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype rdate = ic().icalproperty_get_rdate(p);
    // An RDATE holds either a time or a period. Of a period only the start is used; the length
    // comes from the event itself.
    icaltimetype t = ic().icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
    if (!t.zone) t.zone = dtstart.zone;
    add(toQt(t));
  }
  // The first occurrence is always the event's own start.
  add(first);
}

// The events of one file that a window from now on can still show: recurring ones, and single ones
// that have not ended yet. Overrides are named by the uid of the event they replace an occurrence
// of. The components are copies; the parsed file is let go.
struct Digest {
  // Owns the cloned events and time zones; `events` only points into it. It stays null when the
  // text was empty or could not be parsed.
  icalcomponent* holder = nullptr;
  QList<icalcomponent*> events;
  // Event uid to the original starts that overrides replace, in milliseconds since the epoch.
  QHash<QString, QSet<qint64>> overridden;
  // Set once a cut has been logged, so a cached file is not reported again at each read.
  bool logged = false;

  Digest() = default;
  // A copy would free the same holder twice.
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  ~Digest() {
    if (const LibIcal* lib = holder ? loadLibical(nullptr) : nullptr) lib->icalcomponent_free(holder);
  }
};

// Decides whether digest() may judge an event by its first end alone: a repeating one can come
// back long after that.
bool recurs(icalcomponent* ev) {
  return ic().icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY) ||
         ic().icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);
}

// Returns an empty digest, never null, for empty or unparsable text. Callers can use the result
// untested, and the cache remembers the file as having no events.
std::shared_ptr<Digest> digest(const QByteArray& ics, const QDateTime& from) {
  auto d = std::make_shared<Digest>();
  if (ics.isEmpty()) return d;
  icalcomponent* root = ic().icalparser_parse_string(ics.constData());
  if (!root) return d;
  QList<icalcomponent*> events;
  auto gather = [&events](icalcomponent* cal) {
    for (icalcomponent* ev = ic().icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = ic().icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
      events.append(ev);
  };
  // The root may be a lone event, a calendar, or a wrapper around several calendars. Gathering
  // from the root and from the calendars inside it covers the last two.
  if (ic().icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
    events.append(root);
  } else {
    gather(root);
    for (icalcomponent* cal = ic().icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); cal;
         cal = ic().icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
      gather(cal);
  }
  // Moved or edited single occurrences replace the occurrence their RECURRENCE-ID names.
  for (icalcomponent* ev : events) {
    // This pass runs before any event is dropped. If the meeting of 16 December was moved to the
    // 10th and is over, its override is let go below, yet the 16th must stay suppressed in the
    // series.
    if (!ic().icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) continue;
    const QDateTime rid = toQt(ic().icalcomponent_get_recurrenceid(ev));
    if (rid.isValid())
      d->overridden[text(ic().icalcomponent_get_uid(ev)).value_or(QString())].insert(rid.toMSecsSinceEpoch());
  }
  d->holder = ic().icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
  // The copies find their time zones by name in the calendar that holds them.
  auto zones = [&d](icalcomponent* cal) {
    // The holder takes ownership of the clones. They must be made before the root is freed.
    for (icalcomponent* tz = ic().icalcomponent_get_first_component(cal, ICAL_VTIMEZONE_COMPONENT); tz;
         tz = ic().icalcomponent_get_next_component(cal, ICAL_VTIMEZONE_COMPONENT))
      ic().icalcomponent_add_component(d->holder, ic().icalcomponent_new_clone(tz));
  };
  if (ic().icalcomponent_isa(root) != ICAL_VEVENT_COMPONENT) {
    zones(root);
    for (icalcomponent* cal = ic().icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); cal;
         cal = ic().icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
      zones(cal);
  }
  for (icalcomponent* ev : events) {
    const bool single = ic().icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    if (single || !recurs(ev)) {
      // A lone event over before the window starts stays over (the clock only moves on).
      const icaltimetype start = ic().icalcomponent_get_dtstart(ev);
      const QDateTime end = toQt(ic().icalcomponent_get_dtend(ev));
      const QDateTime begin = toQt(start);
      // Same fallback lengths as in expand(): one day for a date, none for a time.
      const QDateTime last = end.isValid() && end > begin ? end : begin.addDays(start.is_date ? 1 : 0);
      // An event that ends exactly at the window's start is kept here and left to overlaps(). One
      // without a valid start is kept too, and expand() returns early on it.
      if (begin.isValid() && last < from) continue;
    }
    icalcomponent* copy = ic().icalcomponent_new_clone(ev);
    ic().icalcomponent_add_component(d->holder, copy);
    d->events.append(copy);
  }
  // From here the pointers in the local list are dead; only the clones in the digest may be used.
  ic().icalcomponent_free(root);
  return d;
}

// An override gets an empty exclusion set. One that changed only the title still has its original
// start, which is in the overridden set, and would otherwise remove itself.
void expandDigest(const Digest& d, int calendar, const QDateTime& from, const QDateTime& to,
                  QList<Occurrence>& out, Budget& budget) {
  for (icalcomponent* ev : d.events) {
    const bool single = ic().icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    const QString uid = text(ic().icalcomponent_get_uid(ev)).value_or(QString());
    // An override stands alone: its own start, no rules of its own.
    expand(ev, single, calendar, single ? QSet<qint64>() : d.overridden.value(uid), from, to, out, budget);
    if (budget.spent()) break;
  }
}

// When both limits were hit, only the steps are named. Files are numbered from 1 in the message.
void logCut(const QString& calendar, int file, const Budget& budget) {
  const QString what =
      budget.cutSteps
          ? QStringLiteral("its rules took more than %1 steps").arg(kMaxStepsPerFile)
          : QStringLiteral("it has more than %1 occurrences in the window").arg(kMaxOccurrencesPerFile);
  appLog(QStringLiteral("calendar.log"),
         QStringLiteral("calendar \"%1\", file %2: %3; the rest of the file was skipped")
             .arg(calendar, QString::number(file + 1), what));
}

// Keeps of `all` only what the selection could still show: today's all-day events, then the
// earliest by start.
bool shown(const Occurrence& o, const QDateTime& now, const QDateTime& today, const QDateTime& tomorrow) {
  // An all-day event from 16 to 18 December shows on the 16th and 17th, and tomorrow's stays out
  // even if the window reaches it. A timed event goes the moment its end is reached.
  return o.allDay ? (o.start < tomorrow && o.end > today) : o.end > now;
}

// May run in the middle of a read: an entry cut here already has `keep` entries ahead of it, and
// later files can only add more. `now` must be the same for all calls of one read.
void selectShown(QList<Occurrence>& all, const QDateTime& now, int keep) {
  const QDateTime today = QDateTime(now.toLocalTime().date(), QTime(0, 0));
  const QDateTime tomorrow = today.addSecs(86400);
  all.removeIf([&](const Occurrence& o) { return !shown(o, now, today, tomorrow); });
  // The sort is stable, so events with equal starts stay in calendar and file order.
  std::stable_sort(all.begin(), all.end(), [](const Occurrence& a, const Occurrence& b) {
    if (a.allDay != b.allDay) return a.allDay;
    return a.start < b.start;
  });
  if (all.size() > keep) all.resize(keep);
}
}  // namespace

CalendarSource::CalendarSource(std::shared_ptr<CalendarFiles> files, QObject* parent)
    : QObject(parent), files_(std::move(files)) {
  // Nothing is watched until the first fetch() delivers its paths; the blocking events() sets no
  // watches.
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
  // holds() takes the cache's lock only for its own lookup. eventsIn locks the same non-recursive
  // mutex later, so the load has to be finished first.
  CalendarCache* cache = cache_.get();
  return eventsIn(files_->load([cache](const QByteArray& stamp) { return cache->holds(stamp); }), hours, now,
                  cache);
}

bool CalendarSource::fetch(double hours, std::function<void(QList<CalEvent>)> done) {
  const QDateTime now = Clock::instance().now();
  std::shared_ptr<CalendarFiles> files = files_;
  std::shared_ptr<CalendarCache> cache = cache_;
  // The job captures shared copies of the files and the cache, not `this`, so it can finish after
  // the source is destroyed. Only the completion touches members.
  return reader_.start(
      this,
      [files, cache, hours, now]() -> Fetched {
        if (!files) return {};
        CalendarCache* held = cache.get();
        const QList<CalendarData> calendars =
            files->load([held](const QByteArray& stamp) { return held->holds(stamp); });
        return {eventsIn(calendars, hours, now, held), files->watchPaths()};
      },
      [this, done = std::move(done)](Fetched f) {
        // Watches are updated in the completion because the watcher belongs to the source's
        // thread.
        watch(f.watch);
        if (done) done(std::move(f.events));
      });
}

// Changes only the difference, leaving existing watches in place. QFileSystemWatcher drops a file
// that is deleted or replaced, so such a path is missing from `current` and gets added again.
void CalendarSource::watch(const QStringList& paths) {
  const QStringList current = watcher_.directories() + watcher_.files();
  const QSet<QString> want(paths.begin(), paths.end());
  for (const QString& p : current)
    if (!want.contains(p)) watcher_.removePath(p);
  for (const QString& p : paths)
    if (!current.contains(p)) watcher_.addPath(p);
}

// Defined here because Digest is local to this file. `seen` marks the entries used by the running
// read.
struct CalendarCache::Entry {
  std::shared_ptr<Digest> digest;
  bool seen = false;
};

// The constructor and destructor sit below Entry because the hash needs the complete type.
CalendarCache::CalendarCache() = default;
CalendarCache::~CalendarCache() = default;

// The answer can be out of date by the time eventsIn runs, since another read may drop the entry
// in between; eventsIn skips such a file.
bool CalendarCache::holds(const QByteArray& stamp) {
  const std::lock_guard lock(mutex_);
  return entries_.contains(stamp);
}

QList<CalEvent> CalendarSource::eventsIn(const QList<CalendarData>& calendars, double hours,
                                         const QDateTime& now, CalendarCache* cache) {
  // Files held in the cache come without their bytes: libical is open already then.
  const bool parse = std::any_of(calendars.begin(), calendars.end(), [](const CalendarData& c) {
    return std::any_of(c.texts.begin(), c.texts.end(), [](const QByteArray& t) { return !t.isEmpty(); });
  });
  if (parse && !openLibical()) return {};
  // The window opens six hours (21600 s) back. Hours may be fractional: 1.5 gives an end 5400000
  // ms ahead.
  const QDateTime from = now.addSecs(-21600);
  const QDateTime to = now.addMSecs(qint64(hours * 3600.0 * 1000.0));
  QList<Occurrence> all;
  // Declared outside the branch so that the lock lasts to the end of the function. libical keeps
  // its iteration position inside the component, so two threads must not walk one cached digest
  // together. Without a cache the digests are local and need no lock.
  std::unique_lock<std::mutex> lock;
  if (cache) {
    lock = std::unique_lock<std::mutex>(cache->mutex_);
    for (auto& e : cache->entries_) e.seen = false;
  }
  for (int c = 0; c < calendars.size(); ++c) {
    for (int f = 0; f < calendars[c].texts.size(); ++f) {
      const QByteArray& ics = calendars[c].texts[f];
      // Empty when the file has no stamp.
      const QByteArray stamp = calendars[c].stamps.value(f);
      std::shared_ptr<Digest> d;
      if (cache) {
        // A file is parsed again only when it changed: by its stamp, else by its bytes.
        const QByteArray key =
            stamp.isEmpty() ? QCryptographicHash::hash(ics, QCryptographicHash::Sha1) : stamp;
        auto it = cache->entries_.find(key);
        if (it == cache->entries_.end()) {
          // Held when its file was looked at, let go since by another reading: read next time.
          if (!stamp.isEmpty() && ics.isEmpty()) continue;
          it = cache->entries_.insert(key, CalendarCache::Entry{digest(ics, from), false});
          ++cache->parses_;
        }
        it->seen = true;
        d = it->digest;
      } else {
        d = digest(ics, from);
      }
      // New for each file, so one heavy file cannot use up the share of the others.
      Budget budget;
      expandDigest(*d, c, from, to, all, budget);
      if (budget.spent() && !d->logged) {
        logCut(calendars[c].title, f, budget);
        // Kept with the digest, so a changed file, which gets a new digest, can be logged again.
        d->logged = cache != nullptr;
      }
      // With at most 1000 occurrences per file, the list never grows beyond 4096 + 1000 = 5096
      // entries.
      if (all.size() > kTrimAt) selectShown(all, now, kMaxEvents);
    }
  }
  // Entries not used in this read belong to files that are gone or have changed.
  if (cache) cache->entries_.removeIf([](const auto& e) { return !e.value().seen; });
  selectShown(all, now, kMaxEvents);
  const QList<Occurrence>& kept = all;

  // Read at each call rather than stored in the digest, so a changed preference also applies to
  // cached files.
  const QStringList jitsi =
      jitsiHosts(Prefs::standard().stringArray(QString::fromLatin1(kJitsiHostsKey)).value_or(QStringList()));
  QList<CalEvent> out;
  for (const Occurrence& o : kept) {
    CalEvent e;
    // An event without a uid gets no eventID; its id is then made from nullopt and the start.
    e.eventID = o.uid.isEmpty() ? std::nullopt : std::optional<QString>(o.uid);
    e.id = CalEvent::makeId(e.eventID, o.start);
    e.title = o.summary.isEmpty() ? L("Sự kiện") : o.summary;
    e.start = o.start;
    e.end = o.end;
    e.color = calendars[o.calendar].color;
    e.link = meetingLink(o.url, o.location, o.notes, jitsi);
    e.allDay = o.allDay;
    e.calendar = calendars[o.calendar].title;
    out.append(e);
  }
  return out;
}
