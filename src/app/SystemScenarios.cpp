/*
 * Plays demonstration scenarios by pushing made-up data into the stores, and writes one-line dumps
 * of what the stores hold to log files. run() picks the store for a scenario and calls it
 * directly; the sample times are worked out from the `now` passed in, not from the clock.
 */
#include "app/SystemScenarios.h"

#include "l10n/L10n.h"
#include "platform/AppLog.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/SystemStores.h"

#include <QIcon>

namespace SystemScenarios {
namespace {
CalEvent sample(const QString& id, const QString& title, const QDateTime& start, const QDateTime& end,
                const QColor& color, std::optional<QUrl> link, bool allDay, const QString& calendar) {
  CalEvent e;
  e.id = id;
  e.title = title;
  e.start = start;
  e.end = end;
  e.color = color;
  e.link = std::move(link);
  e.allDay = allDay;
  e.calendar = calendar;
  return e;
}

QString yes(bool v) {
  return v ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

QList<CalEvent> sampleEvents(bool soon, const QDateTime& now) {
  // Local midnight of the day that holds `now`, so the all-day samples cover whole local days.
  const QDateTime day = QDateTime(now.toLocalTime().date(), QTime(0, 0));
  const QString family = L(QStringLiteral("Gia đình"));
  const QString work = L(QStringLiteral("Công việc"));
  // Offsets are in seconds. The report began 20 minutes ago and runs 25 more; the meeting starts
  // in 245 s (4 min 5 s) or 3000 s (50 min). The meeting's id differs between the two cases, so a
  // dismissal of one does not hide the other in eventLine().
  return {
      sample("d0", L(QStringLiteral("Sinh nhật mẹ")), day, day.addDays(1), QColor(0xFF, 0x2D, 0x55), {}, true,
             family),
      sample("d5", L(QStringLiteral("Nghỉ phép")), day, day.addDays(3), QColor(0x30, 0xB0, 0xC7), {}, true,
             work),
      sample("d1", L(QStringLiteral("Viết báo cáo")), now.addSecs(-1200), now.addSecs(1500),
             QColor(0xFF, 0x95, 0x00), {}, false, {}),
      sample(soon ? "d2true" : "d2false", L(QStringLiteral("Họp sprint")), now.addSecs(soon ? 245 : 3000),
             now.addSecs(soon ? 2040 : 4800), QColor(0x00, 0x7A, 0xFF),
             QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")), false, {}),
      sample("d3", L(QStringLiteral("Ăn trưa với team")), now.addSecs(5700), now.addSecs(9300),
             QColor(0x34, 0xC7, 0x59), {}, false, {}),
      sample("d4", L(QStringLiteral("Gọi khách hàng")), now.addSecs(10800), now.addSecs(12000),
             QColor(0xAF, 0x52, 0xDE), QUrl(QStringLiteral("https://zoom.us/j/1234567890")), false, {}),
  };
}

QString deviceLine(const QList<Device>& devices) {
  QStringList parts;
  for (const Device& d : devices) {
    // A device's picture here is an icon of the desktop's icon theme.
    const bool image =
        d.art && d.art->startsWith(QStringLiteral("icon:")) && QIcon::hasThemeIcon(d.art->mid(5));
    // mid(5) above drops the "icon:" prefix before the theme lookup. A device without art prints
    // "art=nil img=false", as does one whose art is the text "nil".
    parts << d.id + QStringLiteral(" art=") + d.art.value_or(QStringLiteral("nil")) +
                 QStringLiteral(" img=") + yes(image);
  }
  return parts.join(QStringLiteral(" | "));
}

QString eventLine(const QList<CalEvent>& events, const QSet<QString>& dismissed, bool moduleOn,
                  bool authorized) {
  QStringList parts;
  for (const CalEvent& e : events)
    parts << (e.allDay ? QStringLiteral("ALLDAY") : QStringLiteral("timed")) + QLatin1Char(' ') + e.title +
                 QLatin1Char(' ') + e.start.toString() + QStringLiteral("–") + e.end.toString() +
                 QStringLiteral(" hidden=") + yes(dismissed.contains(e.id));
  // With no events the line still carries the module and access part, so a dump is never empty.
  return parts.join(QStringLiteral(" | ")) + QStringLiteral(" · modules on=") + yes(moduleOn) +
         QStringLiteral(" auth=") + yes(authorized);
}

bool run(Scenario s, Model& model, SystemStores& stores, const QDateTime& now) {
  switch (s) {
    case Scenario::Event:
    case Scenario::EventNow:
      stores.calendar().setDebugEvents(true);
      // EventNow passes false: the meeting moves to fifty minutes ahead, which leaves the report
      // already under way as the nearest timed event.
      stores.calendar().setEvents(sampleEvents(s == Scenario::Event, now));
      return true;
    case Scenario::NoEvent:
      // Dismissals are cleared as well, since the sample ids are fixed and one dismissed in an
      // earlier run would still count as hidden. The refresh comes last, once the debug flag is
      // off.
      stores.calendar().setDebugEvents(false);
      model.setDismissedEvents({});
      stores.calendar().refreshEvents();
      return true;
    case Scenario::DumpDevices:
      appLog(QStringLiteral("devices.log"), deviceLine(stores.devices().devices()));
      return true;
    case Scenario::DumpEvents:
      // Access is asked of a fresh CalendarSource, not of the calendar store, so it is the state
      // at the time of the dump.
      appLog(QStringLiteral("calendar.log"),
             eventLine(stores.calendar().events(), model.dismissedEvents(),
                       model.settings().on(ModuleID::calendar), CalendarSource().authorized()));
      return true;
    case Scenario::Hot:
      stores.sensors().thermalChanged(ThermalState::serious);
      return true;
    case Scenario::HotCritical:
      stores.sensors().thermalChanged(ThermalState::critical);
      return true;
    case Scenario::Disk:
      // Two readings in a row, 7.2 and then 20 billion; the larger one is the last the store
      // hears.
      stores.system().checkDisk(7'200'000'000);
      stores.system().checkDisk(20'000'000'000);
      return true;
    default:
      return false;
  }
}
}  // namespace SystemScenarios
