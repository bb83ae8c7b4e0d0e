/*
 * Checks the way from iCalendar files on disk to the short list of upcoming events.
 * LocalCalendarFiles finds the calendars and loads their texts, CalendarSource::eventsIn() parses
 * them, expands repeating events and selects, sorts and cuts the list, and CalendarCache spares
 * unchanged files a second parse. Most tests build their texts in memory and pass a fixed evening
 * as the present; the fetch tests use a fake set of files and run the event loop until the
 * callback arrives. Tests that touch the disk do so in a temporary home.
 */
#include "l10n/L10n.h"
#include "model/CalendarSource.h"
#include "platform/Paths.h"
#include "platform/Prefs.h"
#include "platform/linux/LocalCalendarFiles.h"
#include "support/FakeCalendarFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {
// Evening, so that tomorrow's first hours fall inside a 12-hour window.
const QDateTime kNow(QDate(2026, 3, 10), QTime(18, 0));

// The trailing Z marks UTC in iCalendar, so the local times used by the tests are read back as the
// same moments.
QString utc(const QDateTime& t) {
  return t.toUTC().toString("yyyyMMdd'T'HHmmss'Z'");
}
QString day(const QDate& d) {
  return d.toString("yyyyMMdd");
}

QString timed(const QString& uid, const QString& summary, const QDateTime& start, const QDateTime& end,
              const QString& extra = {}) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nDTSTART:" + utc(start) +
         "\r\nDTEND:" + utc(end) + "\r\n" + extra + "END:VEVENT\r\n";
}

// A DTEND date is exclusive in iCalendar: one day from 10 March writes 20260311.
QString allDay(const QString& uid, const QString& summary, const QDate& first, int days) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + summary + "\r\nDTSTART;VALUE=DATE:" + day(first) +
         "\r\nDTEND;VALUE=DATE:" + day(first.addDays(days)) + "\r\nEND:VEVENT\r\n";
}

QByteArray calendar(const QStringList& events) {
  return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events.join("") + "END:VCALENDAR\r\n")
      .toUtf8();
}

QStringList titles(const QList<CalEvent>& events) {
  QStringList out;
  for (const CalEvent& e : events) out.append(e.title);
  return out;
}

QList<CalEvent> read(const QList<QByteArray>& texts, double hours = 12) {
  return CalendarSource::eventsIn({{"Work", QColor("#FF9F0A"), texts}}, hours, kNow);
}
}  // namespace

TEST(CalendarSource, SelectsAndOrdersTheUpcomingEvents) {
  L10n::testing = true;
  const QDate today = kNow.date();
  // The window ends at 06:00 tomorrow. Far starts at 07:00 and is out, Ended is over, and
  // Yesterday ended at midnight. Tomorrow is left out although its midnight start lies inside the
  // window. Week covers 8 to 12 March and so includes today; its earlier start puts it first.
  const auto events = read({calendar({
      timed("late", "Late", kNow.addSecs(3600), kNow.addSecs(7200)),
      timed("running", "Running", kNow.addSecs(-5 * 3600), kNow.addSecs(600)),
      timed("ended", "Ended", kNow.addSecs(-3600), kNow.addSecs(-60)),
      timed("far", "Far", kNow.addSecs(13 * 3600), kNow.addSecs(14 * 3600)),
      timed("night", "Night", kNow.addSecs(11 * 3600), kNow.addSecs(11 * 3600 + 60)),
      allDay("tomorrow", "Tomorrow", today.addDays(1), 1),
      allDay("today", "Today", today, 1),
      allDay("yesterday", "Yesterday", today.addDays(-1), 1),
      allDay("week", "Week", today.addDays(-2), 5),
  })});
  EXPECT_EQ(titles(events), (QStringList{"Week", "Today", "Running", "Late", "Night"}));
  ASSERT_FALSE(events.isEmpty());
  const CalEvent& first = events[1];
  EXPECT_TRUE(first.allDay);
  EXPECT_EQ(first.calendar, "Work");
  EXPECT_EQ(first.color, QColor("#FF9F0A"));
  EXPECT_EQ(first.eventID, "today");
  EXPECT_EQ(first.start, QDateTime(today, QTime(0, 0)));
  EXPECT_EQ(first.id, CalEvent::makeId(QString("today"), first.start));
  L10n::testing = false;
}

TEST(CalendarSource, KeepsTheFirstTenAfterSorting) {
  QStringList events;
  // The events are written latest first. Cutting to ten before sorting would keep E15 to E06
  // instead of E01 to E10.
  for (int i = 15; i >= 1; --i)
    events.append(timed(QString::number(i), QString("E%1").arg(i, 2, 10, QChar('0')), kNow.addSecs(i * 60),
                        kNow.addSecs(i * 60 + 30)));
  const auto got = read({calendar(events)});
  ASSERT_EQ(got.size(), 10);
  EXPECT_EQ(got.first().title, "E01");
  EXPECT_EQ(got.last().title, "E10");
}

TEST(CalendarSource, FieldsFallbacksAndBadInput) {
  L10n::testing = true;
  // The first event has neither UID nor SUMMARY, so it shows the default title and its id is built
  // from the start alone. A link in the location is taken before one in the description, and so is
  // one in the URL field.
  const QByteArray good = calendar({
      "BEGIN:VEVENT\r\nDTSTART:" + utc(kNow.addSecs(600)) + "\r\nDTEND:" + utc(kNow.addSecs(1200)) +
          "\r\nLOCATION:Room 2 https://acme.zoom.us/j/77\r\nDESCRIPTION:or "
          "https://meet.google.com/x\r\nEND:VEVENT\r\n",
      timed("teams", "Sync", kNow.addSecs(1800), kNow.addSecs(2400),
            "URL:https://teams.microsoft.com/l/meetup-join/abc\r\nDESCRIPTION:https://zoom.us/j/1\r\n"),
  });
  const QByteArray garbage = "BEGIN:VCALENDAR\r\nthis is :: not;; icalendar\r\nBEGIN:VEVENT\r\n";
  // Broken, empty and binary texts surround the good one; they yield no events and must not stop
  // it from being read. The length is given because the last text starts with a zero byte, where a
  // plain C string would end.
  const auto events = read({garbage, good, QByteArray(), QByteArray("\x00\xff\xfe", 3)});
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0].title, "Sự kiện");
  EXPECT_FALSE(events[0].eventID);
  EXPECT_EQ(events[0].id, CalEvent::makeId(std::nullopt, kNow.addSecs(600)));
  EXPECT_EQ(events[0].link, QUrl("https://acme.zoom.us/j/77"));
  EXPECT_EQ(events[1].link, QUrl("https://teams.microsoft.com/l/meetup-join/abc"));
  EXPECT_TRUE(CalendarSource::eventsIn({}, 12, kNow).isEmpty());
  L10n::testing = false;
}

TEST(CalendarSource, ExpandsRecurringEventsWithinTheWindow) {
  const QDateTime standup(QDate(2019, 1, 7), QTime(18, 30));  // daily for years
  const QDateTime today1830(kNow.date(), QTime(18, 30));
  // The second gym event shares the UID and names tomorrow's 19:00 occurrence by RECURRENCE-ID, so
  // it replaces that one and starts today at 20:00. Today's own 19:00 is removed by EXDATE. The
  // three weekly occurrences of Old end on 21 January 2019. Bins started four weeks ago to the day
  // and has no DTEND, so it lasts one day.
  const QByteArray ics = calendar({
      timed("standup", "Standup", standup, standup.addSecs(900), "RRULE:FREQ=DAILY\r\n"),
      // Weekly with a count: all occurrences lie in the past.
      timed("old", "Old", standup, standup.addSecs(900), "RRULE:FREQ=WEEKLY;COUNT=3\r\n"),
      // Every day, but today's occurrence is excluded and tomorrow's moved to the evening.
      timed("gym", "Gym", QDateTime(QDate(2026, 1, 1), QTime(19, 0)),
            QDateTime(QDate(2026, 1, 1), QTime(20, 0)),
            "RRULE:FREQ=DAILY\r\nEXDATE:" + utc(QDateTime(kNow.date(), QTime(19, 0))) + "\r\n"),
      "BEGIN:VEVENT\r\nUID:gym\r\nRECURRENCE-ID:" + utc(QDateTime(kNow.date().addDays(1), QTime(19, 0))) +
          "\r\nSUMMARY:Gym moved\r\nDTSTART:" + utc(kNow.addSecs(2 * 3600)) +
          "\r\nDTEND:" + utc(kNow.addSecs(3 * 3600)) + "\r\nEND:VEVENT\r\n",
      // A weekly all-day event on today's weekday.
      "BEGIN:VEVENT\r\nUID:bins\r\nSUMMARY:Bins\r\nDTSTART;VALUE=DATE:" + day(kNow.date().addDays(-28)) +
          "\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n",
  });
  const auto events = read({ics});
  EXPECT_EQ(titles(events), (QStringList{"Bins", "Standup", "Gym moved"}));
  ASSERT_EQ(events.size(), 3);
  EXPECT_EQ(events[0].start, QDateTime(kNow.date(), QTime(0, 0)));
  EXPECT_EQ(events[0].end, QDateTime(kNow.date().addDays(1), QTime(0, 0)));
  EXPECT_EQ(events[1].start, today1830);
  EXPECT_EQ(events[1].end, today1830.addSecs(900));
  EXPECT_EQ(events[1].id, CalEvent::makeId(QString("standup"), today1830));
  EXPECT_EQ(events[2].start, kNow.addSecs(2 * 3600));

  // A 48-hour window also holds tomorrow's standup, each occurrence with its own id.
  const auto wider = read({ics}, 48);
  int standups = 0;
  QSet<QString> ids;
  for (const CalEvent& e : wider) {
    if (e.title == "Standup") ++standups;
    ids.insert(e.id);
  }
  // The window now ends on 12 March at 18:00: the standups of the 10th and 11th fit, the one at
  // 18:30 on the 12th starts too late.
  EXPECT_EQ(standups, 2);
  EXPECT_EQ(ids.size(), wider.size());
}

// A hostile file: thousands of every-second events. Each read stays bounded (occurrences and rule
// steps per file), what was cut is logged once, and the events of other files are still read.
TEST(CalendarSource, AFileOfEverySecondRulesIsCutShortAndLogged) {
  TempHome home;
  L10n::testing = true;
  QStringList flood;
  // Each rule fires every second from 400 days before now, which is 34,560,000 steps just to reach
  // the window, and there are 1500 such events.
  for (int i = 0; i < 1500; ++i)
    flood << timed(QString("s%1").arg(i), "Tick", kNow.addDays(-400), kNow.addDays(-400).addSecs(1),
                   "RRULE:FREQ=SECONDLY\r\n");
  const QByteArray hostile = calendar(flood);
  const QByteArray normal = calendar({allDay("h", "Holiday", kNow.date(), 1)});
  CalendarCache cache;
  const QList<CalendarData> calendars{{"Junk", QColor("#FF0000"), {hostile}},
                                      {"Work", QColor("#00FF00"), {normal}}};
  const QList<CalEvent> events = CalendarSource::eventsIn(calendars, 12, kNow, &cache);
  // Ticks fill the list up to the limit. Holiday survives the cut because it starts at midnight
  // and sorts before them.
  ASSERT_EQ(events.size(), CalendarSource::kMaxEvents);
  EXPECT_EQ(events.first().title, "Holiday") << titles(events).join(",").toStdString();
  const QByteArray log = home.read(".local/state/Quillmaren/logs/calendar.log");
  EXPECT_EQ(log.count("calendar \"Junk\", file 1:"), 1) << log.constData();
  EXPECT_TRUE(log.contains("the rest of the file was skipped"));
  // Read again (the file unchanged): not parsed again, not logged again.
  CalendarSource::eventsIn(calendars, 12, kNow.addSecs(30), &cache);
  // One parse per file over both calls; the second call took both results from the cache.
  EXPECT_EQ(cache.parses(), 2);
  EXPECT_EQ(home.read(".local/state/Quillmaren/logs/calendar.log").count("calendar \"Junk\""), 1);
}

// Files are parsed again only when their bytes change; files no longer read are forgotten; what the
// selection shows is the same as without the cache.
TEST(CalendarSource, UnchangedFilesAreNotParsedAgain) {
  L10n::testing = true;
  const QByteArray a = calendar({timed("a", "A", kNow.addSecs(600), kNow.addSecs(900)),
                                 timed("old", "Old", kNow.addDays(-30), kNow.addDays(-30).addSecs(60))});
  QByteArray b = calendar({timed("b", "B", kNow.addSecs(1200), kNow.addSecs(1500), "RRULE:FREQ=DAILY\r\n")});
  CalendarCache cache;
  // Shares one cache between calls while the texts and the present vary, so parses() counts what
  // the whole sequence has cost.
  auto readWith = [&](const QList<QByteArray>& texts, const QDateTime& now) {
    return CalendarSource::eventsIn({{"Work", QColor("#FF9F0A"), texts}}, 12, now, &cache);
  };
  EXPECT_EQ(titles(readWith({a, b}, kNow)), QStringList({"A", "B"}));
  EXPECT_EQ(cache.parses(), 2);
  // A is over by then, while B repeats daily. The result changes without a new parse, so the cache
  // must keep the parsed rules rather than the selected events.
  EXPECT_EQ(titles(readWith({a, b}, kNow.addDays(1))), QStringList({"B"}));  // a day on: B again
  EXPECT_EQ(cache.parses(), 2);
  b = calendar({timed("b", "B2", kNow.addSecs(1200), kNow.addSecs(1500))});
  EXPECT_EQ(titles(readWith({a, b}, kNow)), titles(CalendarSource::eventsIn({{"W", {}, {a, b}}}, 12, kNow)));
  EXPECT_EQ(cache.parses(), 3);
  // Reading b alone drops a from the cache, so the next read parses a once more and b not at all:
  // 3 becomes 4.
  readWith({b}, kNow);
  readWith({a, b}, kNow);
  EXPECT_EQ(cache.parses(), 4);  // `a` was forgotten while it was not read
}

TEST(CalendarSource, ResolvesTimeZonesOfTheFile) {
  // The zone is defined by the file's own VTIMEZONE block, three hours ahead of UTC, so 01:00 on
  // 11 March is 22:00 UTC on 10 March.
  const QByteArray ics =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
      "BEGIN:VTIMEZONE\r\nTZID:Test/Plus3\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nTZNAME:P3\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
      "BEGIN:VEVENT\r\nUID:tz\r\nSUMMARY:Zoned\r\nDTSTART;TZID=Test/Plus3:20260311T010000\r\n"
      "DTEND;TZID=Test/Plus3:20260311T020000\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
  const auto events = CalendarSource::eventsIn({{"Tz", QColor(), {ics}}}, 48, noon);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].start, QDateTime(QDate(2026, 3, 10), QTime(22, 0), Qt::UTC));
}

TEST(CalendarSource, FetchReadsOffTheMainThread) {
  auto files = std::make_shared<FakeCalendarFiles>();
  files->calendars = {{"Home",
                       QColor("#30D158"),
                       {calendar({timed("a", "A", QDateTime::currentDateTime().addSecs(600),
                                        QDateTime::currentDateTime().addSecs(1200))})}}};
  CalendarSource source(files);
  EXPECT_TRUE(source.authorized());
  std::optional<QList<CalEvent>> got;
  QThread* doneOn = nullptr;
  ASSERT_TRUE(source.fetch(12, [&](QList<CalEvent> events) {
    got = std::move(events);
    doneOn = QThread::currentThread();
  }));
  EXPECT_TRUE(source.busy());
  EXPECT_FALSE(source.fetch(12, nullptr)) << "one read at a time";
  // The result is delivered through this thread's event loop, so the wait has to process events;
  // sleeping would hold the callback back. After ten seconds the test gives up.
  QDeadlineTimer deadline(10000);
  while (!got && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(got);
  EXPECT_EQ(doneOn, QThread::currentThread());
  ASSERT_EQ(got->size(), 1);
  EXPECT_EQ(got->first().calendar, "Home");
  EXPECT_FALSE(source.busy());

  files->calendars.clear();
  EXPECT_FALSE(source.authorized());
  EXPECT_TRUE(source.events(12).isEmpty());
}

TEST(CalendarSource, ReportsChangesInTheWatchedFolders) {
  TempHome home;
  auto files = std::make_shared<FakeCalendarFiles>();
  files->paths = {home.path()};
  CalendarSource source(files);
  bool fetched = false;
  int changes = 0;
  QObject::connect(&source, &CalendarSource::changed, [&] { ++changes; });
  ASSERT_TRUE(source.fetch(12, [&](QList<CalEvent>) { fetched = true; }));
  QDeadlineTimer deadline(10000);
  while (!fetched && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(fetched);
  home.write("new.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
  while (changes == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // One write can be reported more than once, so the exact number is not checked.
  EXPECT_GT(changes, 0);
}

TEST(LocalCalendarFiles, FindsEvolutionVdirAndListedFolders) {
  TempHome home;
  LocalCalendarFiles files;
  EXPECT_FALSE(files.accessible());
  EXPECT_TRUE(files.load().isEmpty());

  const QByteArray one = calendar({timed("e", "E", kNow, kNow.addSecs(60))});
  home.write(".local/share/evolution/calendar/system/calendar.ics", one);
  // The folder named system gets its title and colour from system-calendar.source, while the
  // folder old below is described by a file of its own name. Enabled=false keeps that one out of
  // the result.
  home.write(".config/evolution/sources/system-calendar.source",
             "[Data Source]\nDisplayName=Personal\nEnabled=true\n\n[Calendar]\nColor=#62a0ea\n");
  home.write(".local/share/evolution/calendar/old/calendar.ics", one);
  home.write(".config/evolution/sources/old.source", "[Data Source]\nDisplayName=Old\nEnabled=false\n");
  // A folder where the calendar file should be is no calendar.
  QDir().mkpath(home.path() + "/.local/share/evolution/calendar/odd/calendar.ics");

  // One folder is one calendar, here with two .ics files. The files displayname and color describe
  // it, and the final FF of the colour is the opacity, which is dropped.
  home.write(".local/share/vdirsyncer/calendars/work/a.ics", one);
  home.write(".local/share/vdirsyncer/calendars/work/b.ics", one);
  home.write(".local/share/vdirsyncer/calendars/work/displayname", "Work\n");
  home.write(".local/share/vdirsyncer/calendars/work/color", "#FF9F0AFF\n");
  home.write(".calendars/family/x.ics", one);

  home.write("Sync/cal/y.ics", one);
  home.write("single.ics", one);
  // A leading ~ stands for the home folder, a listed folder is searched for subfolders with
  // calendars, a listed file is a calendar named without its suffix, and the relative entry yields
  // nothing.
  Prefs::standard().set(LocalCalendarFiles::kFoldersKey,
                        QStringList{"~/Sync", home.path() + "/single.ics", "relative"});

  const auto found = LocalCalendarFiles::discover();
  QMap<QString, LocalCalendarFiles::Found> byTitle;
  for (const auto& c : found) byTitle.insert(c.title, c);
  EXPECT_EQ(byTitle.keys(), (QStringList{"Personal", "Work", "cal", "family", "single"}));
  EXPECT_EQ(byTitle["Personal"].color, QColor("#62a0ea"));
  EXPECT_EQ(byTitle["Work"].color, QColor("#FF9F0A"));
  EXPECT_EQ(byTitle["Work"].files.size(), 2);

  EXPECT_TRUE(files.accessible());
  EXPECT_EQ(files.load().size(), 5);
  const QStringList watch = files.watchPaths();
  EXPECT_TRUE(watch.contains(Paths::dataHome() + "/evolution/calendar"));
  EXPECT_TRUE(watch.contains(home.path() + "/Sync/cal"));
}

// Every half minute the calendars are looked at again: a file that did not change costs a stat, not
// a read and a parse. Rewritten in place, replaced by another file, or touched, it is read again.
TEST(LocalCalendarFiles, OnlyChangedFilesAreReadAndParsedAgain) {
  TempHome home;
  L10n::testing = true;
  const QString rel = ".local/share/vdirsyncer/calendars/work/a.ics";
  const QString path = home.path() + "/" + rel;
  home.write(rel, calendar({timed("a", "A", kNow.addSecs(600), kNow.addSecs(900))}));
  home.write(".local/share/vdirsyncer/calendars/work/b.ics",
             calendar({timed("b", "B", kNow.addSecs(1200), kNow.addSecs(1500))}));
  LocalCalendarFiles files;
  CalendarCache cache;
  // load() asks this whether the cache already holds a file's stamp. If so, the file comes back
  // without its text, and eventsIn() takes the parsed events from the cache. Both must therefore
  // work with the same cache.
  const CalendarFiles::Held held = [&](const QByteArray& stamp) { return cache.holds(stamp); };
  auto read = [&] { return titles(CalendarSource::eventsIn(files.load(held), 12, kNow, &cache)); };
  EXPECT_EQ(read(), QStringList({"A", "B"}));
  EXPECT_EQ(cache.parses(), 2);
  const QList<CalendarData> again = files.load(held);
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0].texts, QList<QByteArray>({{}, {}})) << "unchanged files are not read";
  EXPECT_EQ(read(), QStringList({"A", "B"}));
  EXPECT_EQ(cache.parses(), 2);

  struct Change {
    const char* how;
    std::function<void()> apply;
    QString title;
  };
  // Titles of one letter keep the file's length the same, so a changed size cannot give the change
  // away.
  auto sameSize = [&](const QString& title) {
    return calendar({timed("a", title, kNow.addSecs(600), kNow.addSecs(900))});
  };
  const QList<Change> changes{
      {"rewritten in place",
       [&] {
         // ReadWrite opens without truncating, so the existing file is overwritten in place.
         // Closing at the end of the lambda flushes it before the next read.
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.write(sameSize("C"));
       },
       "C"},
      {"replaced by a new file of the same size and time",
       [&] {
         // The new file gets the old one's modification time and has the same size, so the stamp
         // needs something more, such as the file's identity, to notice the replacement.
         const QDateTime was = QFileInfo(path).lastModified();
         home.write(rel + ".new", sameSize("D"));
         QFile n(path + ".new");
         ASSERT_TRUE(n.open(QIODevice::ReadWrite));
         ASSERT_TRUE(n.setFileTime(was, QFileDevice::FileModificationTime));
         n.close();
         // rename() replaces the existing file in one step, where QFile::rename() refuses when the
         // target exists.
         ASSERT_EQ(
             ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
       },
       "D"},
  };
  int parses = cache.parses();
  for (const Change& c : changes) {
    c.apply();
    EXPECT_EQ(read(), QStringList({c.title, "B"})) << c.how;
    EXPECT_EQ(cache.parses(), ++parses) << c.how << ": only the changed file is parsed";
  }
}

TEST(LocalCalendarFiles, ColourTexts) {
  // Stricter than Color::fromHex(): the # is required. After trimming, six or eight digits are
  // read, and the last two of eight are dropped as opacity.
  EXPECT_EQ(LocalCalendarFiles::parseColor("#62a0ea"), QColor("#62a0ea"));
  EXPECT_EQ(LocalCalendarFiles::parseColor(" #62A0EA80 "), QColor("#62A0EA"));
  EXPECT_FALSE(LocalCalendarFiles::parseColor("62a0ea"));
  EXPECT_FALSE(LocalCalendarFiles::parseColor("#62a0e"));
  EXPECT_FALSE(LocalCalendarFiles::parseColor("red"));
}
