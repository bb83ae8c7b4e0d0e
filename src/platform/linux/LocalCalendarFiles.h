#pragma once
#include "platform/CalendarFiles.h"

#include <optional>

// iCalendar files on the local disk:
// - Evolution's local calendars, <data>/evolution/calendar/<source>/calendar.ics, titled and
//   coloured by <config>/evolution/sources/<source>[-calendar].source (disabled sources skipped);
// - vdir folders (one event per .ics file, optional "displayname" and "color" files) below
//   <data>/vdirsyncer, ~/.calendars and <data>/calendars;
// - the folders or .ics files listed in the preference "calendar.folders" (array of paths, "~/"
//   allowed), searched the same way as vdir folders.
class LocalCalendarFiles : public CalendarFiles {
 public:
  static constexpr const char* kFoldersKey = "calendar.folders";
  static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

  bool accessible() override;
  using CalendarFiles::load;
  QList<CalendarData> load(const Held& held) override;
  QStringList watchPaths() override;

  struct Found {
    QString title;
    QColor color;
    QStringList files;
    QString folder;
  };
  // Every place calendars are looked for, present or not: Evolution's calendar folder, the vdir
  // roots and the entries of "calendar.folders".
  static QStringList places();
  // The calendars present now, without reading their events.
  static QList<Found> discover();
  // "#RRGGBB" or "#RRGGBBAA" (alpha dropped); nothing for anything else.
  static std::optional<QColor> parseColor(const QString& text);
};
