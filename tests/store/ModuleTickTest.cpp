/*
 * Runs ModuleTick, the step that starts periodic reads and announces meetings and a finished
 * countdown, against a host that records its requests. Each test sets the host's state, calls
 * run() with a tick number and a time of its own choosing, and looks at the calls and toasts left
 * behind. ModuleTick remembers reminded events between runs, while clearing the host's events or
 * timer changes what the next run sees.
 */
#include "l10n/L10n.h"
#include "model/Toast.h"
#include "store/ModuleTick.h"

#include <gtest/gtest.h>

namespace {
// Records what the step asks of the stores.
class RecordingHost : public ModuleTickHost {
 public:
  QSet<ModuleID> off;
  bool battery = false;
  QList<CalEvent> events;
  QSet<QString> dismissed;
  std::optional<QDateTime> end;
  double total = 0;
  QStringList calls;
  QList<QPair<Toast, bool>> toasts;

  bool moduleOn(ModuleID m) const override { return !off.contains(m); }
  bool hasBattery() const override { return battery; }
  void updateBattery() override { calls << "battery"; }
  void scanDevices() override { calls << "devices"; }
  bool hasEvents() const override { return !events.isEmpty(); }
  // Really empties the list, so hasEvents() turns false and a later run has nothing left to clear.
  void clearEvents() override {
    calls << "clear";
    events.clear();
  }
  void refreshEvents() override { calls << "calendar"; }
  QList<CalEvent> visibleEvents() const override {
    QList<CalEvent> out;
    for (const CalEvent& e : events)
      if (!dismissed.contains(e.id)) out << e;
    return out;
  }
  std::optional<QDateTime> timerEnd() const override { return end; }
  double timerTotal() const override { return total; }
  void clearTimer() override { end.reset(); }
  void announce(const Toast& t, bool notify) override { toasts << qMakePair(t, notify); }
};

CalEvent at(const char* id, const QDateTime& start, bool allDay = false) {
  CalEvent e;
  e.id = QString::fromLatin1(id);
  e.title = e.id;
  e.start = start;
  e.end = start.addSecs(1800);
  e.color = QColor(Qt::magenta);
  e.link = QUrl("https://meet.example.com/x");
  e.allDay = allDay;
  return e;
}

class ModuleTickTest : public ::testing::Test {
 protected:
  void SetUp() override { L10n::testing = true; }
  QStringList reminded() const {
    QStringList out;
    for (const auto& [t, n] : host.toasts) out << t.title;
    return out;
  }
  RecordingHost host;
  ModuleTick tick{host};
  QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
};
}  // namespace

TEST_F(ModuleTickTest, CadencesOfBatteryDevicesAndCalendar) {
  struct Case {
    int ticks;
    QStringList calls;
  };
  // The rows fit battery and calendar reads at multiples of 30 and a device scan at multiples of
  // 5. Calls are compared as a list, so the order battery, devices, calendar counts too.
  const Case cases[] = {
      {0, {"battery", "devices", "calendar"}}, {1, {}}, {5, {"devices"}}, {10, {"devices"}}, {29, {}},
      {30, {"battery", "devices", "calendar"}}};
  for (const Case& c : cases) {
    host.calls.clear();
    tick.run(c.ticks, now);
    EXPECT_EQ(host.calls, c.calls) << c.ticks;
  }
  // Battery off while a reading is still held: read (to clear) on any tick.
  host.off = {ModuleID::battery};
  // Tick 7 is on neither cadence, so the held reading alone causes this call.
  host.battery = true;
  host.calls.clear();
  tick.run(7, now);
  EXPECT_EQ(host.calls, QStringList{"battery"});
}

TEST_F(ModuleTickTest, OnlyTheFirstEventInTheWindowIsRemindedOncePerTick) {
  host.events = {at("past", now.addSecs(-1)), at("allday", now.addSecs(60), true),
                 at("two", now.addSecs(120)), at("four", now.addSecs(240)), at("out", now.addSecs(301))};
  tick.run(1, now);
  // The past and all-day events are passed over and "two", 120 s ahead, is taken. "four" at 240 s
  // is also near enough but waits, as one run reminds of one event; "out" at 301 s is too far.
  EXPECT_EQ(reminded(), QStringList{"two"});
  const Toast& t = host.toasts[0].first;
  EXPECT_EQ(t.symbol, "calendar");
  EXPECT_EQ(t.tint, QColor(Qt::magenta));
  EXPECT_EQ(t.url, QUrl("https://meet.example.com/x"));
  EXPECT_EQ(t.event, SoundEvent::meeting);
  EXPECT_TRUE(t.subtitle.startsWith("Lúc "));
  EXPECT_TRUE(host.toasts[0].second);

  // The first, already reminded, still ends the scan: the 4-minute event waits.
  tick.run(2, now.addSecs(60));
  EXPECT_EQ(reminded(), QStringList{"two"});
  // Once the first has started the second is the first in the window; 300 s ahead still counts.
  tick.run(3, now.addSecs(121));
  EXPECT_EQ(reminded(), (QStringList{"two", "four"}));
  // "four" started a second ago and "out" is 60 s ahead, so "out" gets its turn; a second later it
  // is not repeated.
  tick.run(4, now.addSecs(241));
  tick.run(5, now.addSecs(242));
  EXPECT_EQ(reminded(), (QStringList{"two", "four", "out"}));
}

TEST_F(ModuleTickTest, DismissedAndSwitchedOffCalendarGiveNoReminder) {
  host.events = {at("a", now.addSecs(60))};
  host.dismissed = {"a"};
  tick.run(1, now);
  EXPECT_TRUE(host.toasts.isEmpty());
  host.dismissed.clear();
  host.off = {ModuleID::calendar};
  // The event is visible again and 60 s ahead, so only the switched-off module can keep it quiet.
  tick.run(1, now);
  EXPECT_TRUE(host.toasts.isEmpty());
  EXPECT_EQ(host.calls, QStringList{"clear"});
  EXPECT_TRUE(host.events.isEmpty());
  tick.run(2, now);
  EXPECT_EQ(host.calls, QStringList{"clear"}) << "an empty list is not written again";
}

TEST_F(ModuleTickTest, CountdownEndsOnceWithWholeMinutes) {
  struct Case {
    double total;
    const char* subtitle;
  };
  // Minutes are cut, not rounded: 90 / 60 = 1.5 gives 1, and 1500 / 60 gives 25.
  for (const Case& c : {Case{1500, "25 phút"}, Case{90, "1 phút"}, Case{60, "1 phút"}}) {
    host.toasts.clear();
    host.total = c.total;
    host.end = now.addSecs(10);
    host.off = {ModuleID::timer};  // ends whatever the module settings
    tick.run(1, now.addSecs(9));
    EXPECT_TRUE(host.toasts.isEmpty());
    tick.run(2, now.addSecs(10));
    ASSERT_EQ(host.toasts.size(), 1);
    const Toast& t = host.toasts[0].first;
    EXPECT_EQ(t.title, "Hết giờ");
    EXPECT_EQ(t.subtitle, QString::fromUtf8(c.subtitle));
    EXPECT_EQ(t.symbol, "timer");
    EXPECT_EQ(t.event, SoundEvent::timerDone);
    EXPECT_TRUE(host.toasts[0].second);
    EXPECT_FALSE(host.end);
    // The cleared end is what prevents a second toast. The next case sets the same end time again
    // and must still announce.
    tick.run(3, now.addSecs(11));
    EXPECT_EQ(host.toasts.size(), 1);
  }
}
