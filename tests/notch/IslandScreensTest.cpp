// The island's QML drawn offscreen from fixture records: it loads without a warning in every
// state, lays itself out from what it shows, and leaves screenshots under <build>/artifacts/.
#include "IslandScreens.h"

TEST_F(IslandScreens, IdleChipsToastPanelAndAskCard) {
  // Idle: the empty pill, nothing else.
  shot("idle");
  EXPECT_TRUE(view->idleIsland());

  // Chips: agents, a build, a failed job, the countdown, a waiting prompt; a badge each side.
  Badge star;
  star.symbol = "star.fill";
  star.color = "#5E5CE6";
  Badge tag;
  tag.text = "PR";
  tag.color = "#30D158";
  tag.right = true;
  tag.shape = BadgeShape::rounded;
  AppSettings::shared().setBadges({star, tag});
  busy();
  view->edit().asks = {permission("A", "git push --force origin main")};
  const QImage chips = shot("chips");
  EXPECT_GE(view->chips().size(), 5);
  EXPECT_GT(shell.closedSize().width(), 185);
  EXPECT_EQ(shell.closedSize().height(), 32);

  EXPECT_EQ(view->leftExtras().size(), 1);
  EXPECT_EQ(view->rightExtras().size(), 1);
  AppSettings::shared().setBadges({});

  // The prompt's toast in the island style, with its deny and allow buttons.
  Toast t;
  t.symbol = "hand.raised.fill";
  t.tint = QColor(255, 159, 10);
  t.title = "Claude cần bạn duyệt";
  t.subtitle = "git push --force origin main";
  t.ask = view->inputs().asks.first();
  view->edit().toast = t;
  const QImage toast = shot("toast");
  EXPECT_EQ(shell.closedSize().width(), 520);
  EXPECT_TRUE(holds(toast, Qt::white)) << "no white allow button";
  QQuickItem* allow = findItem(qobject_cast<QQuickItem*>(root.get()), "toastButton-allow");
  ASSERT_NE(allow, nullptr);
  EXPECT_TRUE(allow->isVisible());

  // Open: ask card, agent card, alert, build card and the timer, with the quick bar.
  view->edit().toast.reset();
  shell.setExpanded(true);
  const QImage open = shot("expanded");
  EXPECT_GE(shell.openSize().height(), 300);
  EXPECT_EQ(shell.openSize().width(), 480);
  ASSERT_NE(findItem(qobject_cast<QQuickItem*>(root.get()), "askCard-A"), nullptr);

  // The ask card alone, with a question.
  view->edit().states.clear();
  view->edit().alerts.clear();
  view->edit().timerEnd.reset();
  view->edit().asks = {permission("A", "rm -rf build/ && npm ci && npm run build -- --production"),
                       question("Q", {{"Which library should we use for date formatting?",
                                       std::nullopt,
                                       {"date-fns", "Luxon", "Day.js"},
                                       true}})};
  view->refresh();
  view->pick("Q", 0, "Luxon");
  shot("ask");
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(IslandScreens, TallPanelStaysOnScreenAndScrolls) {
  for (int i = 0; i < 12; ++i) view->edit().asks << permission(QStringLiteral("ASK%1").arg(i));
  shell.setExpanded(true);
  shot("expanded-capped");
  // The panel window (700 high here) bounds the open island; the cards scroll inside it.
  EXPECT_LE(shell.openSize().height(), 700 - 4);
  EXPECT_GT(shell.openSize().height(), 200);
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(IslandScreens, CompactToastLevelAndCardStyle) {
  Toast t;
  t.symbol = "checkmark.circle.fill";
  t.tint = QColor(48, 209, 88);
  t.title = "Build xong";
  t.subtitle = "4:12";
  t.compact = true;
  view->edit().toast = t;
  shot("toast-compact");
  EXPECT_EQ(shell.closedSize().width(), 2 * 14 + 2 * 52);

  view->edit().toast.reset();
  view->edit().level = LevelInput{LevelInput::Kind::volume, 0.62, false};
  shot("level");
  EXPECT_EQ(shell.closedSize().width(), 2 * 14 + 20 + 10 + 110 + 10 + 26);

  view->edit().level.reset();
  AppSettings::shared().setToastStyle(ToastStyle::card);
  t.compact = false;
  t.subtitle = "shop · 4:12";
  t.url = QUrl("https://ci.example.org/run/1");
  view->edit().toast = t;
  shot("toast-card");
  EXPECT_GT(shell.closedSize().height(), 60);  // the card hangs below the pill
  AppSettings::shared().setToastStyle(ToastStyle::island);
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}
