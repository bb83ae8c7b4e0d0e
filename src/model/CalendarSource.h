#pragma once
#include "model/CalEvent.h"
#include "platform/Background.h"
#include "platform/CalendarFiles.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

// What was made of each calendar file at the last read, by the file's stamp (or its bytes when it has
// none): a file that did not change is not read or parsed again, and what it holds that can never
// show again (single events long over) is let go. Files no longer read are forgotten. Safe from any
// thread.
class CalendarCache {
 public:
  CalendarCache();
  ~CalendarCache();
  CalendarCache(const CalendarCache&) = delete;
  CalendarCache& operator=(const CalendarCache&) = delete;
  // How many files were parsed so far.
  int parses() const { return parses_; }
  // Whether this version of a file is held: the files' reader need not read it again.
  bool holds(const QByteArray& stamp);

 private:
  friend class CalendarSource;
  struct Entry;
  std::mutex mutex_;
  QHash<QByteArray, Entry> entries_;
  int parses_ = 0;
};

// Reads the upcoming events from the user's calendars.
class CalendarSource : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxEvents = 10;

  explicit CalendarSource(std::shared_ptr<CalendarFiles> files = CalendarFiles::system(),
                          QObject* parent = nullptr);

  // Whether calendars can be read (in place of calendar access being granted). Blocking.
  bool authorized() const;

  // At most 10 events overlapping the next `hours` (and running ones), all-day events of today
  // first, then by start. Blocking: reads the calendar files.
  QList<CalEvent> events(double hours) const;
  QList<CalEvent> events(double hours, const QDateTime& now) const;

  // The same read on the thread pool; `done` runs on the main thread unless the source is gone.
  // False (and nothing happens) while a read is in flight.
  bool fetch(double hours, std::function<void(QList<CalEvent>)> done);
  bool busy() const { return reader_.busy(); }

  // The selection over calendars already read; safe from any thread. Recurrences are expanded only
  // inside the window (six hours back to `hours` ahead); one file yields at most a bounded number of
  // occurrences and rule steps, and a file cut short is logged ("calendar.log") once per version.
  static QList<CalEvent> eventsIn(const QList<CalendarData>& calendars, double hours, const QDateTime& now,
                                  CalendarCache* cache = nullptr);

 Q_SIGNALS:
  // A calendar folder changed on disk.
  void changed();

 private:
  struct Fetched {
    QList<CalEvent> events;
    QStringList watch;
  };
  void watch(const QStringList& paths);

  std::shared_ptr<CalendarFiles> files_;
  std::shared_ptr<CalendarCache> cache_ = std::make_shared<CalendarCache>();
  BackgroundReader<Fetched> reader_;
  QFileSystemWatcher watcher_;
};
