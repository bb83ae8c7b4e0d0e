/*
 * Checks what an event tells about itself at a given moment, which id and calendar link it gets,
 * and which meeting link is picked from its texts. Two helpers build events from one fixed start
 * in local time, so the expected dates can be written out. The date texts depend on two
 * process-wide settings, the language and the default locale, which the test sets and puts back.
 * Servers of the user's own first go through jitsiHosts(), and its result is handed to
 * meetingLink().
 */
#include "l10n/L10n.h"
#include "model/CalEvent.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace {
const QDateTime kStart(QDate(2026, 12, 14), QTime(9, 0));

CalEvent timed(int minutes) {
  CalEvent e;
  e.start = kStart;
  e.end = kStart.addSecs(minutes * 60);
  return e;
}

// The end is exclusive, at midnight after the last day: three days from 14 December end on 17
// December at 00:00.
CalEvent allDay(int days) {
  CalEvent e;
  e.allDay = true;
  e.start = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
  e.end = e.start.addDays(days);
  return e;
}
}  // namespace

TEST(CalEvent, RunningAndElapsed) {
  // The start belongs to the event and the end does not, so of two back-to-back events just one is
  // running at the moment they meet.
  const CalEvent e = timed(60);
  EXPECT_FALSE(e.running(kStart.addSecs(-1)));
  EXPECT_TRUE(e.running(kStart));
  EXPECT_TRUE(e.running(e.end.addSecs(-1)));
  EXPECT_FALSE(e.running(e.end));
  EXPECT_FALSE(allDay(1).running(kStart));

  EXPECT_EQ(e.elapsed(kStart.addSecs(-600)), 0.0);
  EXPECT_EQ(e.elapsed(kStart.addSecs(1800)), 0.5);
  EXPECT_EQ(e.elapsed(e.end.addSecs(600)), 1.0);
  // With no length there is nothing to divide by, so the elapsed share steps from 0 to 1 instead.
  const CalEvent instant = timed(0);
  EXPECT_EQ(instant.elapsed(kStart.addSecs(-1)), 0.0);
  EXPECT_EQ(instant.elapsed(kStart.addSecs(1)), 1.0);
}

TEST(CalEvent, UntilTextForAllDayEventsOverSeveralDays) {
  // Lookups return the source texts, so the word stays the same while the default locale alone
  // changes the order of day and month.
  L10n::testing = true;
  QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
  EXPECT_EQ(allDay(3).untilText(), "đến 16/12");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(allDay(3).untilText(), "đến 12/16");
  EXPECT_FALSE(allDay(1).untilText());
  EXPECT_FALSE(timed(3 * 24 * 60).untilText());
  QLocale::setDefault(QLocale::c());
  L10n::testing = false;

  TempHome home;
  L10n::setChoice("en");
  // Language and date order come from different places: the word from the language choice, 15/12
  // rather than 12/15 from the locale.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  EXPECT_EQ(allDay(2).untilText(), "until 15/12");
  // The default locale belongs to the whole process, so it is put back for the tests that follow.
  QLocale::setDefault(QLocale::c());
  L10n::setChoice("");
}

TEST(CalEvent, IdentityAndCalendarLink) {
  const QDateTime start = QDateTime::fromSecsSinceEpoch(1765872000);
  // The start in seconds since the epoch, with at least one decimal, follows the event id without
  // a separator, so occurrences of one repeating event get different ids.
  EXPECT_EQ(CalEvent::makeId(QString("ABC-1"), start), "ABC-11765872000.0");
  EXPECT_EQ(CalEvent::makeId(std::nullopt, start), "1765872000.0");
  EXPECT_EQ(CalEvent::makeId(std::nullopt, start.addMSecs(500)), "1765872000.5");

  CalEvent e = timed(30);
  EXPECT_FALSE(e.calendarURL());
  e.eventID = "uid with space&more@example.com";
  const auto url = e.calendarURL();
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "calendar");
  // A bare & would end the uid's value and start a new query parameter, so it must appear as %26.
  EXPECT_TRUE(url->toString(QUrl::FullyEncoded).contains("comp-uid=uid%20with%20space%26more%40example.com"))
      << url->toString().toStdString();
  EXPECT_TRUE(url->toString().contains("startdate=20261214T090000"));
}

TEST(CalEvent, MeetingLinks) {
  struct Case {
    std::optional<QString> url, location, notes;
    std::optional<QString> expected;
  };
  // The fields are searched in the order url, location, notes, and within one text the first link
  // wins. A link ends before a closing > or quote. For these services it needs https, a lower-case
  // host and something after the host, and the service name must be the host, not a piece of the
  // path.
  const Case cases[] = {
      {std::nullopt, QString("Room 4 https://acme.zoom.us/j/123?pwd=x"),
       QString("https://meet.google.com/abc-defg-hij"), QString("https://acme.zoom.us/j/123?pwd=x")},
      {QString("https://teams.microsoft.com/l/meetup-join/1"), QString("https://zoom.us/j/9"), std::nullopt,
       QString("https://teams.microsoft.com/l/meetup-join/1")},
      {std::nullopt, std::nullopt, QString("join <https://teams.live.com/meet/42> now"),
       QString("https://teams.live.com/meet/42")},
      {std::nullopt, QString("\"https://acme.webex.com/meet/bob\" desk"), std::nullopt,
       QString("https://acme.webex.com/meet/bob")},
      // Jitsi's public rooms, which the calls module names.
      {std::nullopt, QString("Stand-up https://meet.jit.si/TeamStandup42"), std::nullopt,
       QString("https://meet.jit.si/TeamStandup42")},
      {std::nullopt, QString("http://zoom.us/j/1"), std::nullopt, std::nullopt},
      {std::nullopt, QString("https://zoom.us"), std::nullopt, std::nullopt},
      {std::nullopt, QString("https://ZOOM.US/j/1"), std::nullopt, std::nullopt},
      {std::nullopt, QString("https://example.com/zoom.us/j/1"), std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, QString("first https://meet.google.com/a then https://zoom.us/j/2"),
       QString("https://meet.google.com/a")},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto link = meetingLink(c.url, c.location, c.notes);
    EXPECT_EQ(link ? std::optional<QString>(link->toString()) : std::nullopt, c.expected)
        << c.location.value_or(c.notes.value_or("")).toStdString();
  }
}

// Rooms on the user's own Jitsi servers are meeting links: the configured host exactly, then a
// room name; the entries are forgiven a scheme, a slash and capitals, and nonsense is left out.
TEST(CalEvent, RoomsOnTheUsersOwnJitsiServers) {
  // The first and last entry become the same host after trimming, lower-casing and dropping scheme
  // and slash, so six entries give two hosts. A path or spaces inside an entry rule it out.
  const QStringList hosts = jitsiHosts({" https://Meet.Example.org/ ", "jitsi.internal:8443", "not a host",
                                        "", "bad/path", "meet.example.org"});
  EXPECT_EQ(hosts, (QStringList{"meet.example.org", "jitsi.internal:8443"}));
  // Unlike the services in the test above, a configured host is found in capitals too.
  const struct {
    const char* location;
    const char* notes;
    std::optional<QString> expected;
  } cases[] = {
      {"Weekly https://meet.example.org/TeamWeekly", "", QString("https://meet.example.org/TeamWeekly")},
      {"https://MEET.example.org/Room?config.startWithAudioMuted=true", "",
       QString("https://meet.example.org/Room?config.startWithAudioMuted=true")},  // hosts read in lower case
      {"https://jitsi.internal:8443/ops-sync", "", QString("https://jitsi.internal:8443/ops-sync")},
      {"https://meet.example.org/", "", std::nullopt},                // no room
      {"https://meet.example.org", "", std::nullopt},                 // no room
      {"http://meet.example.org/Room", "", std::nullopt},             // https only
      {"https://meet.example.org.evil.test/Room", "", std::nullopt},  // another host
      {"https://evil.test/meet.example.org/Room", "", std::nullopt},
      {"https://jitsi.internal/ops-sync", "", std::nullopt},  // the port is part of the server
      // The first link in the text wins, whichever kind it is.
      {"https://meet.example.org/A", "https://zoom.us/j/1", QString("https://meet.example.org/A")},
      {"https://zoom.us/j/1 https://meet.example.org/A", "", QString("https://zoom.us/j/1")},
  };
  for (const auto& c : cases) {
    const auto link = meetingLink(std::nullopt, QString(c.location), QString(c.notes), hosts);
    EXPECT_EQ(link ? std::optional<QString>(link->toString()) : std::nullopt, c.expected) << c.location;
  }
  // Without servers configured none of them is a meeting.
  EXPECT_FALSE(meetingLink(std::nullopt, QString("https://meet.example.org/TeamWeekly"), std::nullopt));
}
