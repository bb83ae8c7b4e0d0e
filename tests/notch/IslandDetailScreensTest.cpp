// Details of the open island drawn offscreen: the header's gap on an island, a job whose
// application is missing, the calendar's progress line and where files may be dropped.
// Screenshots under <build>/artifacts/.
#include "IslandScreens.h"

namespace {
// The item's rectangle in the panel's coordinates.
QRectF sceneRect(QQuickItem* item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
}  // namespace

TEST_F(IslandScreens, AnIslandsPanelKeepsTheGapOfItsNotchWidth) {
  // A screen without a camera housing: the island's notch size is 12 × 30.
  shell.setNotch(QSizeF(12, 30));
  panel.placePanel(QRectF(0, 0, 720, 700), QSizeF(12, 30), 4);
  busy();
  shell.setExpanded(true);
  const QImage image = shot("island-gap");
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  QQuickItem* header = findItem(top, "panelHeader");
  QQuickItem* summary = findItem(top, "panelSummary");
  ASSERT_NE(header, nullptr);
  ASSERT_NE(summary, nullptr);
  const double left = std::max(view->system()->topLeftWidth(), 120.0);
  const double base = AppSettings::shared().size() == NotchSize::compact ? 480 : 520;
  EXPECT_EQ(view->panelWidth(), std::max(base, 2 * left + 12 + 32));
  EXPECT_EQ(shell.openSize().width(), view->panelWidth());
  // Each header column is half of what the 12-wide gap leaves.
  EXPECT_DOUBLE_EQ(summary->width(), (header->width() - 12) / 2);
  EXPECT_FALSE(image.isNull());
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(IslandScreens, AJobOfAMissingApplicationHasAnEmptyMarkAndTheEventItsProgressLine) {
  WatchItem make = item("make", WatchItem::Kind::dev);
  make.symbolName = "hammer.fill";
  ItemState build = state(make, 2);
  build.jobs[0].icon = "org.example.NotInstalled";  // named, but not installed, and no symbol
  build.jobs[1].title = "plain job";                // names nothing: the status dot
  CalEvent standup;
  standup.id = "standup";
  standup.title = "Stand-up";
  standup.calendar = "Work";
  standup.color = QColor(100, 210, 255);
  standup.start = QDateTime::currentDateTimeUtc().addSecs(-300);
  standup.end = standup.start.addSecs(1200);  // a quarter gone
  view->edit().items = {make};
  view->edit().states = {build};
  view->edit().events = {standup};
  shell.setExpanded(true);
  const QImage image = shot("job-mark-progress");
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());

  const auto dotIn = [&](const QString& jobId) {
    QQuickItem* row = findItem(top, "jobRow-" + jobId);
    EXPECT_NE(row, nullptr) << jobId.toStdString();
    QQuickItem* dot = row ? findItem(row, "jobDot") : nullptr;
    return dot && dot->isVisible();
  };
  EXPECT_FALSE(dotIn(build.jobs[0].id)) << "a missing application draws an empty mark, not the dot";
  EXPECT_TRUE(dotIn(build.jobs[1].id));

  // The event's progress: the shared line, 3 high, its bar a quarter of the track.
  QQuickItem* line = findItem(top, "eventProgress");
  ASSERT_NE(line, nullptr);
  QQuickItem* bar = findItem(line, "progressBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(line->height(), 3);
  EXPECT_NEAR(bar->width() / line->width(), 0.25, 0.02);
  EXPECT_FALSE(image.isNull());
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(IslandScreens, FilesAreTakenOverTheIslandNotTheEmptyPanel) {
  busy();
  shot("drop-target");
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  QQuickItem* drop = findItem(top, "islandDrop");
  ASSERT_NE(drop, nullptr);
  const QRectF area = sceneRect(drop);
  const QSizeF island = shell.closedSize();
  EXPECT_NEAR(area.width(), top->property("shown").toSizeF().width(), 1);
  EXPECT_LT(area.width(), top->width()) << "the empty rest of the panel takes no drop";
  EXPECT_NEAR(area.center().x(), top->width() / 2, 1);
  EXPECT_EQ(area.top(), 0) << "the strip above the island counts";
  EXPECT_NEAR(area.bottom(), shell.islandTop() + top->property("shown").toSizeF().height(), 1);
  EXPECT_GT(island.width(), 0);
}

// On a short screen the open panel keeps to the room below the island and its cards scroll, with a
// bar beside them that says so; where everything fits there is no bar.
TEST_F(IslandScreens, CardsThatDoNotFitScrollWithABar) {
  busy();
  for (int i = 0; i < 6; ++i) view->edit().alerts.append(alert(QStringLiteral("gl-%1").arg(i + 2)));
  shell.setExpanded(true);
  shot("scroll-fits");
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  QQuickItem* bar = findItem(top, "panelScrollBar");
  ASSERT_NE(bar, nullptr);
  if (shell.openSize().height() < 640) {
    EXPECT_FALSE(bar->isVisible()) << "a bar where every card fits";
  }

  panel.placePanel(QRectF(0, 0, 720, 300), QSizeF(185, 32), 4);
  const QImage image = shot("scroll-short-screen");
  EXPECT_LE(shell.openSize().height(), 300 - 4);
  EXPECT_TRUE(bar->isVisible()) << "no sign that the cards scroll";
  EXPECT_GT(bar->height(), 10);
  EXPECT_FALSE(image.isNull());
}
