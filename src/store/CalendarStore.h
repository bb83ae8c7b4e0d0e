#pragma once
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariantList>

#include "model/CalEvent.h"

class AppSettings;
class CalendarSource;

// Where the dismissed event ids live (the central store keeps and saves them).
class Dismissals {
 public:
  virtual ~Dismissals() = default;
  virtual QSet<QString> dismissed() const = 0;
  virtual void setDismissed(const QSet<QString>& ids) = 0;
};

// The upcoming calendar events of the next 12 hours. Main thread.
class CalendarStore : public QObject {
  Q_OBJECT
  // [{id, title, start, end, color, link, allDay}] of the events not dismissed, in order.
  Q_PROPERTY(QVariantList visibleEvents READ visibleEventsValue NOTIFY eventsChanged)

 public:
  CalendarStore(CalendarSource* calendar, Dismissals& dismissals, AppSettings& settings,
                QObject* parent = nullptr);

  // Reloads the events (in the background) unless the module is off or demonstration events show.
  void refreshEvents();
  // Takes one reading of the calendar: publishes it when it differs, and forgets dismissals of
  // events it no longer holds.
  void apply(const QList<CalEvent>& events);

  const QList<CalEvent>& events() const { return events_; }
  void setEvents(const QList<CalEvent>& events);
  QList<CalEvent> visibleEvents() const;
  QVariantList visibleEventsValue() const;
  bool debugEvents() const { return debugEvents_; }
  void setDebugEvents(bool on) { debugEvents_ = on; }

 Q_SIGNALS:
  void eventsChanged();

 private:
  CalendarSource* calendar_;
  Dismissals& dismissals_;
  AppSettings& settings_;
  QList<CalEvent> events_;
  bool debugEvents_ = false;
};
