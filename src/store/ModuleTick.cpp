#include "store/ModuleTick.h"

#include "l10n/L10n.h"
#include "model/Toast.h"
#include "store/Tints.h"

#include <QLocale>

QString ModuleTick::reminderSubtitle(const QDateTime& start) {
  return L10n::text(QStringLiteral("Lúc "), L10n::current()) +
         QLocale().toString(start.toLocalTime().time(), QLocale::ShortFormat);
}

void ModuleTick::run(int ticks, const QDateTime& now) {
  // 1. Battery, and a reading left from before the module went off disappears within a second.
  if (ticks % 30 == 0)
    host_.updateBattery();
  else if (!host_.moduleOn(ModuleID::battery) && host_.hasBattery())
    host_.updateBattery();

  // 2. Devices (the scan itself looks at the module).
  if (ticks % 5 == 0) host_.scanDevices();

  // 3. Calendar and meeting reminders: the first event within the next five minutes, once each; a
  // later one waits until the earlier has started.
  if (!host_.moduleOn(ModuleID::calendar)) {
    if (host_.hasEvents()) host_.clearEvents();
  } else {
    if (ticks % 30 == 0) host_.refreshEvents();
    for (const CalEvent& e : host_.visibleEvents()) {
      if (e.allDay) continue;
      const double d = double(now.msecsTo(e.start)) / 1000.0;
      if (d < 0 || d > 300) continue;
      if (reminded_.contains(e.id)) break;
      reminded_.insert(e.id);
      Toast t;
      t.symbol = QStringLiteral("calendar");
      t.tint = e.color;
      t.title = e.title;
      t.subtitle = reminderSubtitle(e.start);
      t.url = e.link;
      t.event = SoundEvent::meeting;
      host_.announce(t, true);
      break;
    }
  }

  // 4. The countdown ends once, whatever the module settings.
  if (const auto end = host_.timerEnd(); end && now >= *end) {
    const double total = host_.timerTotal();
    host_.clearTimer();
    Toast t;
    t.symbol = QStringLiteral("timer");
    t.tint = Tints::orange();
    t.title = L(QStringLiteral("Hết giờ"));
    t.subtitle = L(QStringLiteral("{0} phút"), qint64(total / 60));
    t.event = SoundEvent::timerDone;
    host_.announce(t, true);
  }
}
