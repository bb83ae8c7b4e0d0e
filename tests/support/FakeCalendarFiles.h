/*
 * Serves whatever calendars and watch paths a test assigns; an empty calendar list also makes the
 * source report itself inaccessible.
 */
#pragma once
#include "platform/CalendarFiles.h"

// Calendars held in memory.
class FakeCalendarFiles : public CalendarFiles {
 public:
  QList<CalendarData> calendars;
  QStringList paths;
  bool accessible() override { return !calendars.isEmpty(); }
  using CalendarFiles::load;
  QList<CalendarData> load(const Held&) override { return calendars; }
  QStringList watchPaths() override { return paths; }
};
