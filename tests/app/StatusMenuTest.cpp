/*
 * Checks the status menu's entries, its showing and hiding, and how it follows the language,
 * against a fake tray host. The menu takes ownership of its host, so the fake writes into a
 * TrayLog that stays with the test; the log is declared before the menu and therefore outlives it.
 * The recorded entries keep their actions, which lets a test run them as a click would. The
 * language choice is shared by the whole process, so each test that compares titles sets it first.
 */
#include "app/StatusMenu.h"
#include "l10n/L10n.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {
struct TrayLog {
  int shows = 0;
  int removes = 0;
  QList<TrayEntry> entries;
  std::function<void()> activate;
  // What the fake's show() returns; false plays a desktop that has no tray.
  bool available = true;
};

class FakeTray : public TrayHost {
 public:
  explicit FakeTray(TrayLog& log) : log_(log) {}
  // The call is counted and its entries kept even when the answer is false, so shows counts
  // attempts, not successes.
  bool show(const QString&, const QList<TrayEntry>& entries, std::function<void()> activate) override {
    ++log_.shows;
    log_.entries = entries;
    log_.activate = std::move(activate);
    return log_.available;
  }
  void remove() override { ++log_.removes; }

 private:
  TrayLog& log_;
};

// Separators become "-", so one list comparison checks both the titles and where the groups are
// divided.
QStringList titles(const QList<TrayEntry>& entries) {
  QStringList out;
  for (const TrayEntry& e : entries) out << (e.separator ? QStringLiteral("-") : e.title);
  return out;
}
}  // namespace

TEST(StatusMenu, MenuEntriesInOrderRunTheirActions) {
  TempHome home;
  L10n::setChoice("vi");
  TrayLog log;
  QStringList calls;
  StatusMenu menu(std::make_unique<FakeTray>(log),
                  {[&] { calls << "settings"; }, [&] { calls << "onboarding"; },
                   [&](int m) { calls << QString("timer %1").arg(m); }, [&] { calls << "stop"; },
                   [&] { calls << "quit"; }});
  menu.update(true);
  ASSERT_EQ(log.shows, 1);
  EXPECT_EQ(titles(log.entries),
            (QStringList{"Bảng điều khiển…", "Hướng dẫn…", "-", "Bắt đầu hẹn giờ 5 phút",
                         "Bắt đầu hẹn giờ 15 phút", "Bắt đầu hẹn giờ 25 phút", "Bắt đầu hẹn giờ 45 phút",
                         "Dừng hẹn giờ", "-", "Thoát Quillmaren"}));
  EXPECT_EQ(log.entries[0].symbol, "slider.horizontal.3");
  EXPECT_EQ(log.entries[1].symbol, "book");
  EXPECT_EQ(log.entries[9].symbol, "power");
  // Every entry's symbol has a picture in the catalogue (themes know no dotted names).
  for (const TrayEntry& e : log.entries) {
    if (!e.separator) {
      EXPECT_FALSE(e.iconPath.isEmpty()) << e.symbol.toStdString();
    }
  }
  // Calling an empty std::function throws, so entries without an action are passed over. Ten
  // entries less two separators give the eight calls expected below.
  for (const TrayEntry& e : log.entries)
    if (e.run) e.run();
  EXPECT_EQ(calls, (QStringList{"settings", "onboarding", "timer 5", "timer 15", "timer 25", "timer 45",
                                "stop", "quit"}));
  // A left click on the icon opens the settings window.
  calls.clear();
  ASSERT_TRUE(log.activate);
  log.activate();
  EXPECT_EQ(calls, QStringList{"settings"});
}

TEST(StatusMenu, ShowingTwiceKeepsOneItemAndHidingRemovesIt) {
  TempHome home;
  TrayLog log;
  StatusMenu menu(std::make_unique<FakeTray>(log), {});
  menu.update(true);
  menu.update(true);
  EXPECT_EQ(log.shows, 1);
  menu.update(false);
  EXPECT_EQ(log.removes, 1);
  EXPECT_FALSE(menu.shown());
  // Hiding what is already hidden must not reach the host, so the count of removals stays at 1.
  menu.update(false);
  EXPECT_EQ(log.removes, 1);
  menu.update(true);
  EXPECT_EQ(log.shows, 2);
}

TEST(StatusMenu, ALanguageChangeRebuildsOnlyAShownItem) {
  TempHome home;
  L10n::setChoice("vi");
  TrayLog log;
  StatusMenu menu(std::make_unique<FakeTray>(log), {});
  L10n::setChoice("en");
  EXPECT_EQ(log.shows, 0);  // hidden stays hidden
  menu.update(true);
  EXPECT_EQ(titles(log.entries).last(), "Quit Quillmaren");
  // A shown item is taken away and shown again: the second show and the first removal both come
  // from this change.
  L10n::setChoice("vi");
  EXPECT_EQ(log.shows, 2);
  EXPECT_EQ(log.removes, 1);
  EXPECT_EQ(titles(log.entries).last(), "Thoát Quillmaren");
}

TEST(StatusMenu, FollowsAGermanDesktopWhenNoLanguageIsChosen) {
  TempHome home;
  // LANG alone, as a German desktop session sets it.
  QList<QPair<const char*, QByteArray>> saved;
  // The first three take precedence over LANG when the message language is looked up, so one left
  // set on the test machine could hide the German value.
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    saved.append({v, qgetenv(v)});
    qunsetenv(v);
  }
  qputenv("LANG", "de_DE.UTF-8");
  L10n::setChoice(QString());
  TrayLog log;
  StatusMenu menu(std::make_unique<FakeTray>(log), {});
  menu.update(true);
  // An EXPECT rather than an ASSERT: a failure here still goes on to the loop that puts the
  // environment back.
  EXPECT_EQ(titles(log.entries),
            (QStringList{"Einstellungen …", "Anleitung …", "-", "Timer für 5 Min. starten",
                         "Timer für 15 Min. starten", "Timer für 25 Min. starten",
                         "Timer für 45 Min. starten", "Timer stoppen", "-", "Quillmaren beenden"}));
  for (const auto& [name, value] : saved) {
    // A variable that was not set was saved as a null QByteArray; it is unset again rather than
    // left behind as an empty one.
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
}

TEST(StatusMenu, NoTrayStillRuns) {
  TempHome home;
  TrayLog log;
  log.available = false;
  StatusMenu menu(std::make_unique<FakeTray>(log), {});
  menu.update(true);
  // shown() stays true although the host declined; only inTray() reflects the host's answer.
  EXPECT_TRUE(menu.shown());
  EXPECT_FALSE(menu.inTray());
  // The real tray declines without a widgets application (tests run a plain GUI application).
  auto real = TrayHost::system();
  EXPECT_FALSE(real->show("Quillmaren", menu.entries(), {}));
}
