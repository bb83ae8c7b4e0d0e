/*
 * Holds the last calendar reading and serves it without the dismissed events. A change signal
 * starts a fetch, and its answer goes through apply, which publishes a list that differs and trims
 * the stored dismissals. The visible list is worked out from both at each read, so a change of
 * dismissals alone shows at the next read but emits no eventsChanged from here.
 */
#include "store/CalendarStore.h"

#include "model/CalendarSource.h"
#include "settings/AppSettings.h"

CalendarStore::CalendarStore(CalendarSource* calendar, Dismissals& dismissals, AppSettings& settings,
                             QObject* parent)
    : QObject(parent), calendar_(calendar), dismissals_(dismissals), settings_(settings) {
  // Without a calendar nothing is connected and refreshEvents returns early, while apply and
  // setEvents still work.
  if (calendar_) connect(calendar_, &CalendarSource::changed, this, &CalendarStore::refreshEvents);
}

void CalendarStore::refreshEvents() {
  if (!settings_.on(ModuleID::calendar) || debugEvents_ || !calendar_) return;
  calendar_->fetch(12, [this](QList<CalEvent> events) {
    // The module may have been switched off, or demonstration events shown, meanwhile.
    if (!settings_.on(ModuleID::calendar) || debugEvents_) return;
    apply(events);
  });
}

void CalendarStore::apply(const QList<CalEvent>& events) {
  if (events != events_) setEvents(events);
  // Dismissals keep only the ids of this reading: a dismissed event that is no longer upcoming is
  // forgotten, one still upcoming stays dismissed.
  const QSet<QString> dismissed = dismissals_.dismissed();
  QSet<QString> kept;
  for (const CalEvent& e : events)
    if (dismissed.contains(e.id)) kept.insert(e.id);
  // The kept ids are a subset of the dismissed ones, so equal sizes mean equal sets and nothing is
  // written. With a and b dismissed and a reading of a and c, kept is {a}, 1 differs from 2, and b
  // is dropped.
  if (kept.size() != dismissed.size()) dismissals_.setDismissed(kept);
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
