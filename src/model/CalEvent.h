#pragma once
#include <QColor>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One occurrence of a calendar event in the upcoming window.
struct CalEvent {
  QString id;  // event identifier followed by the start in seconds since 1970 ("…1765872000.0")
  QString title;
  QDateTime start;
  QDateTime end;
  QColor color;              // the colour of its calendar
  std::optional<QUrl> link;  // online-meeting link
  bool allDay = false;
  QString calendar;  // title of its calendar
  std::optional<QString> eventID;

  bool operator==(const CalEvent&) const = default;

  static QString makeId(const std::optional<QString>& eventID, const QDateTime& start);

  bool running(const QDateTime& at) const;
  // The part already past, 0…1.
  double elapsed(const QDateTime& at) const;
  // "đến 16/12" for an all-day event over more than one day; nothing otherwise.
  std::optional<QString> untilText() const;
  // Opens the event's day in the desktop calendar (the "calendar:" scheme of Evolution).
  std::optional<QUrl> calendarURL() const;
};

// Links of the supported online-meeting services (https only, case-sensitive).
const QRegularExpression& meetingPattern();
// The preference naming the user's own Jitsi servers ("meet.example.org", array of texts): a link
// to a room on one of them is a meeting link too.
inline constexpr char kJitsiHostsKey[] = "calendar.jitsiHosts";
// The usable entries of that list: host names (with an optional port), lower case; a leading
// "https://" and a trailing "/" are forgiven, anything else is left out.
QStringList jitsiHosts(const QStringList& entries);
// The first meeting link in the event's own URL, then its location, then its notes: a link of a
// supported service, or of a room ("/<name>") on one of `jitsi` (from jitsiHosts).
std::optional<QUrl> meetingLink(const std::optional<QString>& url, const std::optional<QString>& location,
                                const std::optional<QString>& notes, const QStringList& jitsi = {});
