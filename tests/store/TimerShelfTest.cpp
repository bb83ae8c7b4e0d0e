/*
 * Exercises the model's countdown, shelf, expanded state, watched items and dismissed events. Each
 * test builds a model with make() and checks its getters, its signals or the fixture's list of
 * logged events. Tests that count events clear that list once their setup is done, since setup
 * calls can log events too. Drops and picks finish on the Qt event loop, so those tests call
 * processEvents() before they look at the shelf.
 */
#include "ModelTestSupport.h"
#include "settings/AppSettings.h"

#include <QCoreApplication>
#include <QDir>

using Operations = StoreTest;

TEST_F(Operations, StartAndExtendTimer) {
  Model& m = make();
  const QDateTime t0 = clock.now();
  m.startTimer(25);
  EXPECT_EQ(m.timerTotal(), 1500);
  EXPECT_EQ(*m.timerEnd(), t0.addSecs(1500));
  // A second start replaces the running countdown. The clock has not moved, so the end is 5 * 60 =
  // 300 seconds from t0, not 1800.
  m.startTimer(5);
  EXPECT_EQ(m.timerTotal(), 300);
  EXPECT_EQ(*m.timerEnd(), t0.addSecs(300));

  // 25 minutes with 8 left, extended by 1: 9 left out of 26.
  m.startTimer(25);
  clock.advance(17 * 60);
  // The added minute goes to both the end and the total, so the 17 minutes already elapsed stay
  // the difference between them: 26 - 9.
  m.extendTimer(1);
  EXPECT_EQ(clock.now().secsTo(*m.timerEnd()), 9 * 60);
  EXPECT_EQ(m.timerTotal(), 26 * 60);
}

// The timer module is off by default: a countdown started from the tray turns it on, so that the
// island shows it rather than nothing until the end.
TEST_F(Operations, StartingATimerTurnsItsModuleOn) {
  Model& m = make();
  // Set off explicitly, so the check below holds whatever the default is.
  m.settings().set(ModuleID::timer, false);
  m.startTimer(5);
  EXPECT_TRUE(m.settings().on(ModuleID::timer));
  EXPECT_TRUE(m.timerEnd());
}

TEST_F(Operations, ExtendWithoutCountdownStartsOne) {
  Model& m = make();
  events.clear();
  // With nothing running the extension becomes a start of the same length. Both are logged, the
  // extension first.
  m.extendTimer(5);
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0].first, "timer_extend");
  EXPECT_EQ(events[1].first, "timer_start");
  EXPECT_EQ(events[1].second.value("minutes").toInt(), 5);
  EXPECT_EQ(m.timerTotal(), 300);
}

TEST_F(Operations, ShelfTakesLocalFilesOnceAndCountsEveryUrl) {
  Model& m = make();
  const QUrl a = QUrl::fromLocalFile(home.write("a.txt", "a"));
  QDir(home.path()).mkpath("folder");
  const QUrl folder = QUrl::fromLocalFile(home.path() + "/folder");
  events.clear();
  // The count of 4 is the raw input. The shelf keeps two entries, because the web link is not a
  // local file and the second a is a duplicate.
  m.addToShelf({a, QUrl("https://example.org/x"), a, folder});
  EXPECT_EQ(m.shelf(), (QList<QUrl>{a, folder}));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].first, "shelf_add");
  EXPECT_EQ(events[0].second.value("count").toInt(), 4);
  // The preference holds plain local paths in shelf order, not URLs.
  EXPECT_EQ(Prefs::standard().stringArray("shelf"), (QStringList{a.toLocalFile(), folder.toLocalFile()}));
}

TEST_F(Operations, DroppedFilesArriveOneByOne) {
  Model& m = make();
  const QUrl a = QUrl::fromLocalFile(home.write("a.txt", "a"));
  events.clear();
  // Each dropped URL is added by itself, so three events of count 1 are logged, although the
  // duplicate and the web link leave the shelf unchanged.
  m.receiveDrop({a, a, QUrl("https://example.org")});
  EXPECT_TRUE(m.shelf().isEmpty());  // nothing before the loads complete
  QCoreApplication::processEvents();
  EXPECT_EQ(m.shelf(), QList<QUrl>{a});
  ASSERT_EQ(events.size(), 3);
  for (const auto& e : events) EXPECT_EQ(e.second.value("count").toInt(), 1);
}

TEST_F(Operations, PickingFilesCollapsesTheNotchFirst) {
  const QUrl a = QUrl::fromLocalFile(home.write("a.txt", "a"));
  const QUrl b = QUrl::fromLocalFile(home.write("b.txt", "b"));
  const QUrl c = QUrl::fromLocalFile(home.write("c.txt", "c"));
  // Starts as true, so a picker that is never called fails the check as well.
  bool expandedWhenPicked = true;
  StoreSources s = recording();
  auto desktop = std::make_shared<FakeDesktop>();
  desktop->picker = [&](const QString&, std::function<void(QList<QUrl>)> done) {
    expandedWhenPicked = model->expanded();
    done({a, b, c});
  };
  s.desktop = desktop;
  Model& m = make(std::move(s));
  // With b already shelved, picking a, b, c keeps b in its first place and appends the other two:
  // b, a, c. The event still counts 3.
  m.addToShelf({b});
  m.setExpanded(true);
  events.clear();
  m.pickShelfFiles();
  EXPECT_FALSE(m.expanded());
  QCoreApplication::processEvents();
  EXPECT_FALSE(expandedWhenPicked);
  EXPECT_EQ(m.shelf(), (QList<QUrl>{b, a, c}));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].second.value("count").toInt(), 3);
  EXPECT_FALSE(desktop->pickedFolders);

  // The folder picker: a folder is shelved like a file.
  const QUrl folder = QUrl::fromLocalFile("/home/u/Projects");
  desktop->picker = [&](const QString&, std::function<void(QList<QUrl>)> done) { done({folder}); };
  m.pickShelfFiles(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(desktop->pickedFolders);
  EXPECT_EQ(m.shelf(), (QList<QUrl>{b, a, c, folder}));
}

TEST_F(Operations, ExpandedObserverRunsOnChangeOnly) {
  Model& m = make();
  int layouts = 0;
  QObject::connect(m.notchState(), &NotchState::layoutNeeded, [&] { ++layouts; });
  events.clear();
  // The model starts collapsed, so this is no change and asks for no layout.
  m.setExpanded(false);
  EXPECT_EQ(layouts, 0);
  m.setExpanded(true);
  m.setExpanded(true);
  m.setExpanded(false);
  // One layout for opening and one for closing; the repeated true adds none. Only the opening is
  // logged.
  EXPECT_EQ(layouts, 2);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].first, "notch_open");
}

TEST_F(Operations, AddGivesAFreshIdAndOpenWithoutBundleOpensNothing) {
  StoreSources s = recording();
  auto desktop = std::make_shared<FakeDesktop>();
  s.desktop = desktop;
  Model& m = make(std::move(s));
  auto opened = [&] { return desktop->opened.size(); };
  WatchItem i = m.items().first();
  m.add(i);
  m.add(i);
  // Also guards the index size() - 2 used below.
  ASSERT_GE(m.items().size(), 3);
  EXPECT_NE(m.items().last().id, i.id);
  EXPECT_NE(m.items().at(m.items().size() - 2).id, m.items().last().id);
  WatchItem proc;
  proc.kind = WatchItem::Kind::process;
  events.clear();
  // An item with only its kind set gives the desktop nothing to open, yet the attempt is logged
  // with that kind.
  m.open(proc);
  EXPECT_EQ(opened(), 0);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0].second.value("kind").toString(), "process");
}

TEST_F(Operations, DismissSavesEvenWhenAlreadyDismissed) {
  Model& m = make();
  int saves = 0;
  QObject::connect(&m, &Model::dismissedEventsChanged, [&] { ++saves; });
  m.dismiss("E");
  // The set does not grow the second time, but the signal is sent again, so the test counts
  // signals as well as checking the set.
  m.dismiss("E");
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(m.dismissedEvents(), QSet<QString>{"E"});
}
