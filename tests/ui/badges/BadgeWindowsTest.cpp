// The item editor in a real settings window on a virtual X server under a window manager (openbox),
// from the store to the screen: its header shows the watched item's own picture; the badge editor's
// category chips show whole; the badge board and its previews. In English and German, light and
// dark where the window's colours matter. Screenshots go to <build>/artifacts/; skipped without
// Xvfb, xdotool or openbox.
#include "app/QmlModule.h"
#include "l10n/L10n.h"
#include "notch/NotchView.h"
#include "notch/StoreFeed.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/NotchState.h"
#include "store/SystemStore.h"
#include "support/Artefacts.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/FakeSystemSources.h"
#include "support/TempHome.h"
#include "support/XSession.h"
#include "ui/badges/BadgeBoarding.h"
#include "ui/badges/BadgeEditing.h"
#include "ui/settings/ColorScheme.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <functional>
#include <span>

namespace {
using XSession::grab;
using XSession::pause;

QQuickItem* named(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name && item->isVisible()) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = named(child, name)) return found;
  return nullptr;
}

// Waits until the named item is on screen; its frame in screen coordinates, or an empty one.
QRect onScreen(QQuickWindow& window, const QString& name) {
  for (QDeadlineTimer t(20000); !t.hasExpired(); pause(100))
    if (QQuickItem* item = named(window.contentItem(), name)) {
      const QPointF at = item->mapToGlobal(QPointF(0, 0));
      if (item->width() > 0) return QRect(at.toPoint(), QSize(int(item->width()), int(item->height())));
    }
  return {};
}

// The bounding box of the strongly red pixels of a picture.
QRect redBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// The looks a window is shown in: English, German, and German in the dark scheme. Pictures of the
// others than the first are named with their language and scheme.
struct Look {
  const char* language;
  bool dark;
  QString suffix() const {
    const QString code = QString::fromLatin1(language);
    return code == "en" && !dark ? QString() : "-" + code + (dark ? "-dark" : "");
  }
};
const Look kLooks[] = {{"en", false}, {"de", false}, {"de", true}};
const Look kLanguages[] = {{"en", false}, {"de", false}};
// The badges pane's texts name the island often: Thai joins the word to its neighbours.
const Look kPreviewLanguages[] = {{"en", false}, {"de", false}, {"th", false}};

// The settings windows are managed by a window manager, as on a desktop.
XSession::Desk managed() {
  XSession::Desk desk;
  desk.windowManager = true;
  return desk;
}

// The language the texts are looked up in, and the scheme the desktop's portal would announce.
void apply(QQmlEngine& engine, const Look& look) {
  L10n::setChoice(QString::fromLatin1(look.language));
  auto* scheme = engine.singletonInstance<ColorScheme*>(qmlTypeId("Quillmaren", 1, 0, "ColorScheme"));
  ASSERT_NE(scheme, nullptr);
  QMetaObject::invokeMethod(scheme, "settingChanged", Q_ARG(QString, "org.freedesktop.appearance"),
                            Q_ARG(QString, "color-scheme"),
                            Q_ARG(QDBusVariant, QDBusVariant(look.dark ? 1u : 2u)));
  ASSERT_EQ(scheme->dark(), look.dark);
}

// The settings window over `views`, in the look given, shown at (40, 40) on `pane`; nothing (with the
// failure told) when it could not be made or was never shown.
std::unique_ptr<QQuickWindow> showSettings(QQmlEngine& engine, SettingsViews& views, const Look& look,
                                           const char* pane) {
  QmlModule::prepare(engine);
  apply(engine, look);
  QQmlComponent component(&engine, QmlModule::url("SettingsWindow.qml"));
  if (!component.isReady()) {
    ADD_FAILURE() << component.errorString().toStdString();
    return nullptr;
  }
  std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
      component.createWithInitialProperties({{"views", QVariant::fromValue(&views)}})));
  if (!window) return nullptr;
  window->setPosition(40, 40);
  window->show();
  for (QDeadlineTimer t(XSession::kStartMs); !window->isExposed() && !t.hasExpired();) pause(100);
  if (!window->isExposed()) {
    ADD_FAILURE() << "the settings window was never shown";
    return nullptr;
  }
  views.root()->setPane(QString::fromLatin1(pane));
  return window;
}

Badge redBadge(bool right = false) {
  Badge b;
  b.symbol = "star.fill";
  b.color = "#FF0000";
  b.right = right;
  return b;
}

// A watched item and what its editor shows as its icon.
struct IconCase {
  const char* what;
  WatchItem item;
};
void showItemEditors(std::span<const IconCase> cases, const Look& look);
void showBadgeEditor(const Look& look);
}  // namespace

TEST(BadgeWindows, OnTheirOwnXServer) {
  QM_EXPECT_CHILD_ON_DESK("BadgeWindowsOnX.*", managed());
}

TEST(BadgeWindowsOnX, ItemEditorShowsTheItemsOwnIcon) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by BadgeWindows on its X server";
  TempHome home;
  AppSettings& s = AppSettings::shared();
  s.setOnboardingDone(true);
  // A red picture, and an application whose desktop entry names it as its icon.
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString png = home.path() + "/red.png";
  ASSERT_TRUE(picture.save(png));
  home.write(".local/share/applications/red-tool.desktop",
             "[Desktop Entry]\nType=Application\nName=Red Tool\nExec=red-tool\nIcon=" + png.toUtf8() + "\n");

  auto item = [](WatchItem::Kind kind) {
    WatchItem w;
    w.name = "Editor";
    w.kind = kind;
    w.process = "editor";
    return w;
  };
  IconCase cases[] = {{"symbol badge", item(WatchItem::Kind::process)},
                      {"text badge", item(WatchItem::Kind::process)},
                      {"picture badge", item(WatchItem::Kind::process)},
                      {"application icon", item(WatchItem::Kind::app)}};
  cases[0].item.icon = redBadge();
  Badge text;
  text.text = "AB";
  text.color = "#FF0000";
  cases[1].item.icon = text;
  Badge pictured;
  pictured.image = png;
  cases[2].item.icon = pictured;
  cases[3].item.bundleID = "red-tool";
  cases[3].item.symbolName = "terminal.fill";

  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.suffix().toStdString());
    showItemEditors(cases, look);
    showBadgeEditor(look);
  }
  L10n::setChoice("");
}

namespace {
void showItemEditors(std::span<const IconCase> cases, const Look& look) {
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  Model model;
  StoreLink link(&model);
  SettingsViews views(permissions, agents, link, nullptr, "1.0.0");
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window = showSettings(engine, views, look, "agents");
  ASSERT_NE(window, nullptr);

  // The item editor's header and icon button show the item's own picture, from the store.
  int n = 0;
  for (const IconCase& c : cases) {
    model.setItems({c.item});
    ASSERT_FALSE(model.items().isEmpty());
    views.watchList()->edit(model.items().first().id.toString(QUuid::WithoutBraces).toUpper());
    ASSERT_FALSE(onScreen(*window, "headerIcon").isEmpty()) << c.what;
    pause(1000);  // the sheet's opening settles; then where it stands
    const QRect header = onScreen(*window, "headerIcon");
    const QRect button = onScreen(*window, "itemIcon");
    const QImage screen = grab();
    screen.copy(QRect(window->position(), window->size()))
        .save(artefacts() + QString("/item-editor-icon-%1%2.png").arg(++n).arg(look.suffix()));
    EXPECT_GE(redBox(screen.copy(header.adjusted(-2, -2, 2, 2))).width(), 30)
        << c.what << ": the header at 36";
    EXPECT_GE(redBox(screen.copy(button.adjusted(-2, -2, 2, 2))).width(), 24)
        << c.what << ": the button at 28";
    views.watchList()->editor()->cancel();
    for (QDeadlineTimer t(20000); !t.hasExpired() && views.watchList()->editor();) pause(100);
  }

  window.reset();
}

// The badge editor's symbol page in a settings window of its own: every category chip stands whole
// inside the page, its name uncut, however long the language's names are.
void showBadgeEditor(const Look& look) {
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  Model model;
  StoreLink link(&model);
  SettingsViews views(permissions, agents, link, nullptr, "1.0.0");
  QQmlEngine engine;
  std::unique_ptr<QQuickWindow> window = showSettings(engine, views, look, "badges");
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(onScreen(*window, "homePreview").isEmpty()) << "the badges pane";
  views.badges()->home()->add(false);
  ASSERT_NE(views.badges()->home()->editor(), nullptr);
  views.badges()->home()->editor()->open("symbol");
  // The open sheet's chips: other sheets of the window keep an empty picker of their own.
  QQuickItem* chips = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->objectName() == "symbolChips" && item->isVisible() && item->height() > 0) chips = item;
    for (QQuickItem* child : item->childItems()) find(child);
  };
  for (QDeadlineTimer t(20000); !chips && !t.hasExpired(); pause(100)) find(window->contentItem());
  ASSERT_NE(chips, nullptr) << "no category chips on the symbol page";
  pause(1000);
  grab()
      .copy(QRect(window->position(), window->size()))
      .save(artefacts() + "/badge-editor-symbol-chips" + look.suffix() + ".png");
  int shown = 0;
  for (QQuickItem* chip : chips->childItems()) {
    if (!chip->inherits("QQuickAbstractButton")) continue;
    ++shown;
    EXPECT_LE(chip->x() + chip->width(), chips->width() + 0.5) << "a chip reaches past the page";
    for (QQuickItem* part : chip->property("contentItem").value<QQuickItem*>()->childItems()) {
      if (part->inherits("QQuickText")) {
        EXPECT_FALSE(part->property("truncated").toBool()) << part->property("text").toString().toStdString();
      }
    }
  }
  EXPECT_GE(shown, 5) << "the categories";
  // Lines past the two in view scroll, and a bar beside them says so.
  QQuickItem* rows = named(window->contentItem(), "symbolChipRows");
  ASSERT_NE(rows, nullptr);
  if (chips->height() > rows->height() + 0.5) {
    bool bar = false;
    for (QQuickItem* child : rows->childItems())
      bar = bar || (child->inherits("QQuickScrollBar") && child->isVisible() && child->opacity() > 0.5);
    EXPECT_TRUE(bar) << "no sign that the categories scroll";
  }
  window.reset();
}
}  // namespace

TEST(BadgeWindows, TheBoardOnItsOwnXServer) {
  QM_EXPECT_CHILD_ON_DESK("BadgeBoardOnX.*", managed());
}

// A badge dragged across the board by a real pointer: what follows the pointer is the badge alone
// at 26 (not the 34 tile), the tile keeps its place, and the drop on the other side's tile swaps the
// two badges in the store.
TEST(BadgeBoardOnX, TheDragCarriesTheBadgeAt26AndTheDropSwaps) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by BadgeWindows on its X server";
  TempHome home;
  AppSettings& s = AppSettings::shared();
  s.setOnboardingDone(true);
  const Badge red = redBadge(false);
  Badge blue;
  blue.symbol = "bolt.fill";
  blue.color = "#0000FF";
  blue.right = true;
  for (const Look& look : kLanguages) {
    SCOPED_TRACE(look.language);
    s.setBadges({red, blue});
    FakePermissionSystem system;
    Permissions permissions{system};
    AgentHooks agents;
    Model model;
    StoreLink link(&model);
    SettingsViews views(permissions, agents, link, nullptr, "1.0.0");
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = showSettings(engine, views, look, "badges");
    ASSERT_NE(window, nullptr);
    const QString redKey = red.id.toString(QUuid::WithoutBraces).toUpper();
    const QString blueKey = blue.id.toString(QUuid::WithoutBraces).toUpper();
    ASSERT_FALSE(onScreen(*window, "tile-" + redKey).isEmpty());
    pause(1000);  // the pane settles; then where the tiles stand
    const QRect from = onScreen(*window, "tile-" + redKey);
    const QRect to = onScreen(*window, "tile-" + blueKey);

    // While the pointer hovers the blue tile: the window that follows it, and the screen.
    BadgeBoarding* board = views.badges()->home();
    QSize carried;
    QImage during;
    QObject::connect(board, &BadgeBoarding::dropTargetChanged, board, [&] {
      if (board->dropTarget() != blueKey || !during.isNull()) return;
      for (QWindow* w : QGuiApplication::allWindows())
        if (w != window.get() && w->isVisible() &&
            QByteArray(w->metaObject()->className()).contains("Pixmap"))
          carried = w->size();
      during = grab();
    });
    // The hand, in a process of its own: the drag runs the application's event loop until the drop.
    QString script = QString("xdotool mousemove %1 %2; sleep 0.3; xdotool mousedown 1; sleep 0.3; ")
                         .arg(from.center().x())
                         .arg(from.center().y());
    for (int i = 1; i <= 16; ++i) {
      const QPoint p = from.center() + (to.center() - from.center()) * i / 16;
      script += QString("xdotool mousemove %1 %2; sleep 0.05; ").arg(p.x()).arg(p.y());
    }
    script += "sleep 0.8; xdotool mouseup 1";
    QProcess hand;
    hand.start("sh", {"-c", script});
    for (QDeadlineTimer t(30000); !t.hasExpired() && hand.state() != QProcess::NotRunning;) pause(100);
    for (QDeadlineTimer t(10000); !t.hasExpired() && s.badges().first().id != blue.id;) pause(100);

    ASSERT_FALSE(during.isNull()) << "the drag never reached the blue tile";
    during.save(artefacts() + "/badge-drag" + look.suffix() + ".png");
    EXPECT_EQ(carried, QSize(26, 26)) << "the pointer carries the badge drawn at 26";
    // Under the pointer, over the blue tile, the red badge at 26 (measured across the motion: a
    // moving window may leave a trail behind it); the red tile still at its place.
    const QRect carriedRed = redBox(during.copy(to.adjusted(-20, -20, 20, 20)));
    EXPECT_GE(carriedRed.height(), 24);
    EXPECT_LE(carriedRed.height(), 28);
    const QRect tileRed = redBox(during.copy(from.adjusted(-20, -20, 20, 20)));
    EXPECT_GE(tileRed.width(), 18) << "the tile stays in its row while its badge is carried";
    EXPECT_LE(tileRed.width(), 23);
    EXPECT_LE((tileRed.center() - QRect(20, 20, from.width(), from.height()).center()).manhattanLength(), 2)
        << "the tile did not move with the pointer";

    const QList<Badge> after = s.badges();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].id, blue.id);
    EXPECT_FALSE(after[0].right);
    EXPECT_EQ(after[1].id, red.id);
    EXPECT_TRUE(after[1].right);
    pause(500);
    grab()
        .copy(QRect(window->position(), window->size()))
        .save(artefacts() + "/badge-drag-dropped" + look.suffix() + ".png");
    window.reset();
  }
  L10n::setChoice("");
}

TEST(BadgeWindows, ThePreviewsOnTheirOwnXServer) {
  QM_EXPECT_CHILD_ON_DESK("BadgePreviewsOnX.*", managed());
}

namespace {
QStringList kinds(const QVariantList& extras) {
  QStringList out;
  for (const QVariant& v : extras) out << v.value<ExtraView>().kind;
  return out;
}
}  // namespace

// The badges pane's previews are the island itself, fed by the store: the desktop's shows the chip
// of a working agent and the badges on their sides; the lock screen's shows the padlock on the side
// chosen, and the clock below the notch.
TEST(BadgePreviewsOnX, ThePreviewsAreTheIslandFromTheStore) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by BadgeWindows on its X server";
  TempHome home;
  FakeClock time;
  FakeScheduler scheduler{&time};  // the store ticks only when told: no scan of this machine
  AppSettings& s = AppSettings::shared();
  s.setOnboardingDone(true);
  s.setBadges({redBadge(false)});
  s.setLockScreen(true);
  s.setLockShows({LockContent::lock, LockContent::activity});
  s.setLockIconRight(true);
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  Model model;
  WatchItem agent;
  agent.name = "Claude";
  agent.kind = WatchItem::Kind::claude;
  agent.process = "claude";
  Job job;
  job.id = "101";
  job.title = "shop";
  job.working = true;
  model.watchStore()->publish({ItemState{agent, {job}}}, QDateTime::currentDateTimeUtc());
  StoreLink link(&model);
  SettingsViews views(permissions, agents, link, nullptr, "1.0.0");
  BadgesPane& pane = *views.badges();
  ASSERT_NE(pane.homeIsland(), nullptr);
  ASSERT_NE(pane.lockIsland(), nullptr);
  pane.homeIsland()->refresh();
  pane.lockIsland()->refresh();
  // What the two copies of the island publish, from the store and the settings.
  EXPECT_FALSE(pane.homeIsland()->chips().isEmpty()) << "the working agent's chip";
  EXPECT_EQ(kinds(pane.homeIsland()->leftExtras()), QStringList{"badge"});
  EXPECT_TRUE(pane.homeIsland()->rightExtras().isEmpty());
  EXPECT_TRUE(kinds(pane.lockIsland()->leftExtras()).isEmpty());
  EXPECT_EQ(kinds(pane.lockIsland()->rightExtras()), QStringList{"lock"});
  // With the machine's battery handed to the lock preview's feed, as the shell hands it to the lock
  // screen's island: the battery on the side chosen.
  FakePower power;
  power.set(75, false);
  SystemStore machine({&power}, s, [](const Toast&, bool) {});
  machine.updateBattery();
  pane.lockFeed()->setPower(&machine);
  s.setLockShows({LockContent::lock, LockContent::battery, LockContent::activity});
  for (const bool left : {true, false}) {
    s.setLockBatteryLeft(left);
    pane.lockIsland()->refresh();
    EXPECT_EQ(kinds(pane.lockIsland()->leftExtras()), left ? QStringList{"battery"} : QStringList{});
    EXPECT_EQ(kinds(pane.lockIsland()->rightExtras()).contains("battery"), !left);
    EXPECT_TRUE(kinds(pane.lockIsland()->rightExtras()).contains("lock"));
  }
  pane.lockFeed()->setPower(nullptr);
  s.setLockShows({LockContent::lock, LockContent::activity});

  for (const Look& look : kPreviewLanguages) {
    SCOPED_TRACE(look.language);
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = showSettings(engine, views, look, "badges");
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(onScreen(*window, "lockPreview").isEmpty());
    pause(1500);
    const QRect homeRect = onScreen(*window, "homePreview");
    const QRect lockRect = onScreen(*window, "lockPreview");
    // A loaded machine may draw the previews late: wait until the desktop preview shows its badge.
    QImage screen = grab();
    for (QDeadlineTimer t(XSession::kStartMs); redBox(screen.copy(homeRect)).isEmpty() && !t.hasExpired();) {
      pause(200);
      screen = grab();
    }
    screen.copy(QRect(window->position(), window->size()))
        .save(artefacts() + "/badge-previews" + look.suffix() + ".png");

    // The red badge sits left of the island's middle in the desktop preview, not in the lock preview
    // (which shows the desktop's badges only when told to).
    const QRect red = redBox(screen.copy(homeRect));
    ASSERT_FALSE(red.isEmpty()) << "the badge in the desktop preview";
    EXPECT_LT(red.right(), homeRect.width() / 2);
    EXPECT_TRUE(redBox(screen.copy(lockRect)).isEmpty());
    // The padlock: light pixels right of the middle in the lock preview's island, none left of it.
    auto lightRight = [&](bool right) {
      const QImage top = screen.copy(lockRect.x(), lockRect.y(), lockRect.width(), 36);
      int n = 0;
      for (int y = 0; y < top.height(); ++y)
        for (int x = right ? top.width() / 2 + 20 : 0; x < (right ? top.width() : top.width() / 2 - 20); ++x)
          if (qGray(top.pixel(x, y)) > 200) ++n;
      return n;
    };
    EXPECT_GT(lightRight(true), 10) << "the padlock on the right";
    // The clock below the notch, 12 further down.
    QQuickItem* clock = nullptr;
    for (QDeadlineTimer t(20000); !clock && !t.hasExpired(); pause(100))
      clock = named(window->contentItem(), "lockClock");
    ASSERT_NE(clock, nullptr);
    EXPECT_DOUBLE_EQ(clock->y(), link.notchHeight() + 12);
    EXPECT_FALSE(clock->property("text").toString().contains(QRegularExpression("\\d:\\d\\d:\\d\\d")))
        << "the short time has no seconds";

    // A click on the preview's island opens nothing.
    const QPoint middle = homeRect.center();
    XSession::xdotool({"mousemove", QString::number(middle.x()), QString::number(homeRect.y() + 15)});
    XSession::xdotool({"click", "1"});
    pause(500);
    EXPECT_FALSE(model.notchState()->expanded());
    EXPECT_FALSE(pane.homeIsland()->expanded());
    window.reset();
  }
  L10n::setChoice("");
}
