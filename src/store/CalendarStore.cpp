#include "store/CalendarStore.h"

#include "model/CalendarSource.h"
#include "platform/Clock.h"
#include "settings/AppSettings.h"

CalendarStore::CalendarStore(CalendarSource* calendar, Dismissals& dismissals, AppSettings& settings,
                             QObject* parent)
    : QObject(parent), calendar_(calendar), dismissals_(dismissals), settings_(settings) {
  if (calendar_) connect(calendar_, &CalendarSource::changed, this, &CalendarStore::refreshEvents);
}

void CalendarStore::refreshEvents() {
  if (!settings_.on(ModuleID::calendar) || debugEvents_ || !calendar_) return;
  calendar_->fetch(12, [this](QList<CalEvent> events) {
    // The module may have been switched off, or demonstration events shown, meanwhile.
    if (!settings_.on(ModuleID::calendar) || debugEvents_) return;
    apply(events, Clock::instance().now());
  });
}

void CalendarStore::apply(const QList<CalEvent>& events, const QDateTime& now) {
  for (const CalEvent& e : events) ends_.insert(e.id, e.end);
  if (events != events_) setEvents(events);
  // Only dismissals of events known to be over are dropped: an event missing from this reading
  // (past the first ten, or the calendar unreadable) stays dismissed.
  QSet<QString> kept = dismissals_.dismissed();
  const qsizetype before = kept.size();
  for (auto it = kept.begin(); it != kept.end();) {
    const auto end = ends_.constFind(*it);
    if (end != ends_.constEnd() && end.value() <= now)
      it = kept.erase(it);
    else
      ++it;
  }
  if (kept.size() != before) dismissals_.setDismissed(kept);
  for (auto it = ends_.begin(); it != ends_.end();) {
    if (it.value() <= now && !kept.contains(it.key()))
      it = ends_.erase(it);
    else
      ++it;
  }
}

void CalendarStore::setEvents(const QList<CalEvent>& events) {
  events_ = events;
  Q_EMIT eventsChanged();
}

QList<CalEvent> CalendarStore::visibleEvents() const {
  const QSet<QString> dismissed = dismissals_.dismissed();
  QList<CalEvent> out;
  for (const CalEvent& e : events_)
    if (!dismissed.contains(e.id)) out << e;
  return out;
}

QVariantList CalendarStore::visibleEventsValue() const {
  QVariantList out;
  for (const CalEvent& e : visibleEvents())
    out << QVariantMap{{QStringLiteral("id"), e.id},
                       {QStringLiteral("title"), e.title},
                       {QStringLiteral("start"), e.start},
                       {QStringLiteral("end"), e.end},
                       {QStringLiteral("color"), e.color},
                       {QStringLiteral("link"), e.link ? e.link->toString() : QString()},
                       {QStringLiteral("allDay"), e.allDay}};
  return out;
}
