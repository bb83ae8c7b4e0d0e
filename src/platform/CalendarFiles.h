#pragma once
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// One calendar as read from disk: its title, colour and the iCalendar texts of its files.
struct CalendarData {
  QString title;
  QColor color;
  QList<QByteArray> texts;
};

// Where the user's calendars live. The Linux implementation reads iCalendar files from the folders
// Linux calendar programs keep them in; tests install their own. Every call may block on the file
// system and is safe from any thread.
class CalendarFiles {
 public:
  virtual ~CalendarFiles() = default;
  // Whether any calendar can be read at all (stands in for calendar access being granted).
  virtual bool accessible() = 0;
  virtual QList<CalendarData> load() = 0;
  // Folders whose changes mean a calendar changed.
  virtual QStringList watchPaths() = 0;

  static std::shared_ptr<CalendarFiles> system();
};
