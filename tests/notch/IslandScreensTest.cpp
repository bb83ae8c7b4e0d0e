// The island's QML drawn offscreen from fixture records: it loads without a warning in every
// state, lays itself out from what it shows, and leaves screenshots under <build>/artifacts/.
#include "IslandScreens.h"
#include "notch/cards/Icons.h"

#include <QPointer>

TEST_F(IslandScreens, IdleChipsToastPanelAndAskCard) {
  // Idle: the empty pill, nothing else.
  shot("idle");
  EXPECT_TRUE(view->idleIsland());
  // The chips' views are made with the first chip, not with the idle island.
  QQuickItem* wings = findItem(qobject_cast<QQuickItem*>(root.get()), "wings");
  ASSERT_NE(wings, nullptr);
  EXPECT_EQ(wings->property("item").value<QObject*>(), nullptr);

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
  EXPECT_NE(wings->property("item").value<QObject*>(), nullptr);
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
  // The open panel is made when the island opens: closed and opened again, it comes back whole and
  // with the same bound.
  shell.setExpanded(false);
  shot("expanded-closed-again");
  EXPECT_EQ(findItem(qobject_cast<QQuickItem*>(root.get()), "askCard-ASK0"), nullptr);
  shell.setExpanded(true);
  shot("expanded-again");
  EXPECT_NE(findItem(qobject_cast<QQuickItem*>(root.get()), "askCard-ASK0"), nullptr);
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
  // Two 52-wide wings, padded 14: an island has no camera housing to leave a gap for.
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

TEST_F(IslandScreens, MotionArtLimitsAndLockScreen) {
  // What plays: the media chip's equaliser bars, on a glowing outline.
  AppSettings::shared().setBackground(NotchBackground::glow);
  PlayingNow np;
  np.title = "Song";
  np.appName = "mpv";
  np.source = "mpv";
  np.playing = true;
  view->edit().nowPlaying = np;
  const QImage bars = shot("bars-glow");
  EXPECT_EQ(view->chips().size(), 1);
  EXPECT_GT(shell.closedSize().height(), 32);  // the glow strip
  // Caught part-way through a chip's entrance: squeezed and softened.
  view->edit().timerEnd = QDateTime::currentDateTimeUtc().addSecs(300);
  view->refresh();
  settle(120);
  panel.grabWindow().save(artefacts() + "/island-ooze-mid.png");
  view->edit().timerEnd.reset();
  view->edit().nowPlaying.reset();
  AppSettings::shared().setBackground(NotchBackground::black);

  // An agent's card with its usage limits, wide and narrow.
  const WatchItem claude = item("Claude");
  view->edit().items = {claude};
  view->edit().states = {state(claude, 2)};
  ProviderLimits limits;
  limits.kind = WatchItem::Kind::claude;
  limits.name = "Claude";
  const QDateTime now = QDateTime::currentDateTimeUtc();
  limits.windows = {{"5h", 94, now.addSecs(3600)},
                    {"7d", 76, now.addSecs(86400)},
                    {"Opus", 12, now.addSecs(86400)},
                    {"Sonnet", 3, now.addSecs(86400)}};
  view->edit().limits = {limits};
  shell.setExpanded(true);
  shot("limits");
  ASSERT_GE(view->cards().size(), 1);
  shell.setExpanded(false);
  view->edit().states.clear();
  view->edit().limits.clear();

  // Toast art: a battery being plugged in, a device connecting.
  Toast charge;
  charge.symbol = "bolt.fill";
  charge.tint = QColor(48, 209, 88);
  charge.title = "Đang sạc";
  charge.subtitle = "80%";
  charge.art = ToastArt::charge(80, true);
  view->edit().toast = charge;
  shot("toast-charge");
  Toast low = charge;
  low.art = ToastArt::charge(15, false);
  view->edit().toast = low;
  shot("toast-unplugged");
  Toast device;
  device.symbol = "headphones";
  device.tint = QColor(10, 132, 255);
  device.title = "AirPods";
  device.subtitle = "Đã kết nối";
  device.art = ToastArt::device(std::nullopt, "headphones", true);
  view->edit().toast = device;
  shot("toast-device");
  Toast loading = device;
  loading.title = "Đang tải";
  loading.subtitle.clear();
  loading.art = ToastArt::loading();
  view->edit().toast = loading;
  shot("toast-loading");
  view->edit().toast.reset();

  // A badge animated from a strip of four frames, beside the island.
  QImage strip(64, 16, QImage::Format_ARGB32);
  const QColor frames[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan};
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) strip.setPixelColor(16 * i + x, y, frames[i]);
  const QString stripPath = home.path() + "/strip.png";
  ASSERT_TRUE(strip.save(stripPath));
  Badge animated;
  animated.image = stripPath;
  animated.frames = 4;
  animated.plain = true;
  AppSettings::shared().setBadges({animated});
  shot("badge-animated");
  ASSERT_EQ(view->leftExtras().size(), 1);
  EXPECT_EQ(view->leftExtras()[0].value<ExtraView>().badge.value<BadgeView>().content, "animation");
  AppSettings::shared().setBadges({});

  // The lock-screen copy: padlock reporting a failed fingerprint, the battery, a badge; it shakes.
  Badge star;
  star.symbol = "star.fill";
  star.color = "#5E5CE6";
  AppSettings::shared().setBadges({star});
  AppSettings::shared().setLockShows({LockContent::lock, LockContent::badge, LockContent::battery});
  view->setLockScreen(true);
  view->edit().battery = BatteryState{64, false, false};
  view->edit().authFlash = AuthEvent::failed(true);
  view->edit().authFlashAt = QDateTime::currentDateTimeUtc();
  view->refresh();
  EXPECT_FALSE(view->failedAt().isEmpty());
  QVariant offset;
  QElapsedTimer t;
  t.start();
  bool moved = false;
  while (!moved && t.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    moved = root->property("shakeOffset").toDouble() != 0;
  }
  EXPECT_TRUE(moved) << "the lock-screen notch did not shake";
  shot("lock-screen");
  EXPECT_EQ(root->property("shakeOffset").toDouble(), 0);  // back in place
  ASSERT_EQ(view->leftExtras().size(), 2);                 // padlock, badge
  ASSERT_EQ(view->rightExtras().size(), 1);                // battery
  view->setLockScreen(false);
  AppSettings::shared().setBadges({});
  AppSettings::shared().setLockShows({LockContent::lock});
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

TEST_F(IslandScreens, ApplicationIconsAndTooltips) {
  // An installed application with a strongly coloured icon, found through its desktop entry.
  QImage art(64, 64, QImage::Format_ARGB32);
  art.fill(QColor(230, 40, 200));
  const QString iconPath = home.path() + "/editor.png";
  ASSERT_TRUE(art.save(iconPath));
  home.write(".local/share/applications/org.example.Editor.desktop",
             "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=" + iconPath.toUtf8() + "\n");
  Icons::images().clear();
  Icons::clearTints();

  WatchItem editor = item("Editor", WatchItem::Kind::app);
  editor.bundleID = "org.example.Editor";
  WatchItem make = item("make", WatchItem::Kind::dev);
  ItemState build = state(make, 2, 1);
  build.jobs[0].icon = "org.example.Editor";  // the build's first job shows the editor's icon
  build.jobs[0].title = "make -j8 release";
  build.jobs[0].detail = "42%";
  build.jobs[0].url = QUrl("https://ci.example.org/jobs/7");
  // An item with the user's own badge as its icon: a plate of its own colour.
  WatchItem own = item("Own", WatchItem::Kind::process);
  own.icon = Badge{};
  own.icon->color = "#10E030";
  view->edit().items = {editor, make, own};
  view->edit().states = {state(editor, 1), build, state(own, 1)};
  const QImage chips = shot("icons-chips");
  EXPECT_TRUE(holds(chips, QColor(230, 40, 200))) << "no application icon among the chips";
  EXPECT_TRUE(holds(chips, QColor(0x10, 0xE0, 0x30))) << "no badge icon among the chips";
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  EXPECT_NE(findItem(top, "chipIcon-agent-app"), nullptr);

  shell.setExpanded(true);
  const QImage open = shot("icons-cards");
  EXPECT_TRUE(holds(open, QColor(230, 40, 200))) << "no application icon in the cards";
  EXPECT_NE(findItem(top, "itemCardIcon-app"), nullptr);
  EXPECT_NE(findItem(top, "itemCardIcon-tile"), nullptr);  // make: no application, a tinted tile

  // Hovering a job row shows its title and detail as a tooltip, inside the island's window.
  QQuickItem* row = findItem(top, "jobRow-" + build.jobs[0].id);
  ASSERT_NE(row, nullptr);
  const QPoint at = row->mapToScene(QPointF(row->width() / 3, row->height() / 2)).toPoint();
  mouse(panel, QEvent::MouseMove, at - QPoint(0, 30));
  settle(100);
  mouse(panel, QEvent::MouseMove, at);
  settle(1200);
  const QImage tip = panel.grabWindow();
  tip.save(artefacts() + "/island-icons-tooltip.png");
  EXPECT_NE(tip, open) << "no tooltip drawn";
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

// What leaves plays its exit and then goes; what stays keeps its view. Working jobs pulse.
TEST_F(IslandScreens, LeavingChipsAndToastsPlayTheirExit) {
  QQuickItem* top = qobject_cast<QQuickItem*>(root.get());
  auto waitFor = [](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) settle(20);
    return done();
  };
  // Three chips: the countdown, a waiting prompt and a failed job.
  view->edit().timerEnd = QDateTime::currentDateTimeUtc().addSecs(300);
  view->edit().asks = {permission("A")};
  view->edit().alerts = {alert("gl-1")};
  shot("leave-before");
  ASSERT_EQ(view->chips().size(), 3);
  QPointer<QQuickItem> timer, ask;
  for (const QVariant& v : view->chips()) {
    const QString id = v.value<ChipView>().id;
    if (id.contains("timer")) timer = findItem(top, "chip-" + id);
    if (id.contains("ask")) ask = findItem(top, "chip-" + id);
  }
  ASSERT_TRUE(timer && ask);

  // The countdown ends: its chip is still drawn, fading and taking no room, then it is gone.
  view->edit().timerEnd.reset();
  view->refresh();
  settle(80);
  panel.grabWindow().save(artefacts() + "/island-chip-leaving.png");
  ASSERT_TRUE(timer);
  EXPECT_TRUE(timer->property("leaving").toBool());
  EXPECT_EQ(timer->width(), 0);
  EXPECT_LT(timer->opacity(), 1);
  EXPECT_TRUE(waitFor([&] { return timer.isNull(); })) << "the leaving chip stayed";
  // The prompt's chip kept its view through all of it, and when another chip comes.
  view->edit().timerEnd = QDateTime::currentDateTimeUtc().addSecs(300);
  shot("leave-after");
  EXPECT_TRUE(ask) << "a chip that stayed was made anew";
  EXPECT_FALSE(ask->property("leaving").toBool());

  // A toast that goes leaves with its exit, without taking taps, then is gone.
  Toast t;
  t.symbol = "checkmark.circle.fill";
  t.tint = QColor(48, 209, 88);
  t.title = "make xong";
  view->edit().toast = t;
  shot("toast-before-leaving");
  QQuickItem* toast = findItem(top, "inlineToast");
  ASSERT_NE(toast, nullptr);
  view->edit().toast.reset();
  view->refresh();
  settle(80);
  panel.grabWindow().save(artefacts() + "/island-toast-leaving.png");
  EXPECT_NE(toast->property("item").value<QObject*>(), nullptr) << "the toast went without its exit";
  EXPECT_FALSE(toast->isEnabled());
  EXPECT_TRUE(waitFor([&] { return toast->property("item").value<QObject*>() == nullptr; }));

  // Open: a working job's dot sends out rings; an idle one does not.
  const WatchItem claude = item("Claude");
  view->edit().items = {claude};
  view->edit().states = {state(claude, 1, 1)};
  shell.setExpanded(true);
  shot("ripple");
  QList<QQuickItem*> ripples;
  std::function<void(QQuickItem*)> collect = [&](QQuickItem* i) {
    if (i->objectName() == "ripple" && i->isVisible()) ripples << i;
    for (QQuickItem* c : i->childItems()) collect(c);
  };
  collect(top);
  ASSERT_EQ(ripples.size(), 1);
  EXPECT_TRUE(waitFor([&] { return ripples[0]->scale() > 1.2; })) << "the ring does not grow";
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

// A chip's or toast's tip is made the first time the pointer is on its item, once, and follows its
// texts from then on.
TEST_F(IslandScreens, ALazyTipIsMadeWhenFirstHovered) {
  QQmlComponent component(&engine);
  component.setData(
      "import QtQuick\nimport Quillmaren\nItem {\n  id: host\n  width: 80\n  height: 20\n"
      "  property QtObject lazy: LazyTip { target: host; text: \"Saved 2 min ago\" }\n}\n",
      QUrl("qrc:/lazy-tip-host.qml"));
  std::unique_ptr<QObject> host(component.create());
  ASSERT_NE(host, nullptr) << component.errorString().toStdString();
  QObject* lazy = host->property("lazy").value<QObject*>();
  ASSERT_NE(lazy, nullptr);
  EXPECT_EQ(lazy->property("tip").value<QObject*>(), nullptr);
  lazy->setProperty("hovered", true);
  QObject* tip = lazy->property("tip").value<QObject*>();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->parent(), host.get());
  EXPECT_EQ(tip->property("text").toString(), "Saved 2 min ago");
  EXPECT_TRUE(tip->property("hovered").toBool());
  lazy->setProperty("text", "Saved now");
  EXPECT_EQ(tip->property("text").toString(), "Saved now");
  lazy->setProperty("hovered", false);
  EXPECT_FALSE(tip->property("hovered").toBool());
  lazy->setProperty("hovered", true);
  EXPECT_EQ(lazy->property("tip").value<QObject*>(), tip);
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}
