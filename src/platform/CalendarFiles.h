#pragma once
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One calendar as read from disk: its title, colour and the iCalendar texts of its files.
struct CalendarData {
  QString title;
  QColor color;
  QList<QByteArray> texts;
  // Beside each text, when its file was looked at on disk: what tells this version of the file from
  // any other (its path, inode, size and times). A text left empty beside a stamp is a version the
  // reader said it already holds: the file was not read. Without stamps texts are told by their bytes.
  QList<QByteArray> stamps;
};

// Where the user's calendars live. The Linux implementation reads iCalendar files from the folders
// Linux calendar programs keep them in; tests install their own. Every call may block on the file
// system and is safe from any thread.
class CalendarFiles {
 public:
  virtual ~CalendarFiles() = default;
  // Whether any calendar can be read at all (stands in for calendar access being granted).
  virtual bool accessible() = 0;
  // Whether the reader already holds what it made of this version of a file.
  using Held = std::function<bool(const QByteArray& stamp)>;
  // Every calendar with its files; a file whose version is `held` is looked at but not read.
  virtual QList<CalendarData> load(const Held& held) = 0;
  QList<CalendarData> load() { return load(Held()); }
  // Folders whose changes mean a calendar changed.
  virtual QStringList watchPaths() = 0;

  static std::shared_ptr<CalendarFiles> system();
};
