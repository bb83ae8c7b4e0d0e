// A real notch panel on a virtual X server: one test starts Xvfb and runs this same binary again on
// it (Qt picks its platform once per process); the child shows the panel, drives the pointer with
// xdotool and checks what the screen shows. First without a window manager, then under openbox in
// English and German, below a top panel (tint2), and on a short 1366 × 768 screen with the software
// renderer. Screenshots go to <build>/artifacts/.
#include "app/AppDelegate.h"
#include "app/NotchPanel.h"
#include "app/NotchShell.h"
#include "app/PanelGeometry.h"
#include "app/QmlModule.h"
#include "l10n/L10n.h"
#include "model/Toast.h"
#include "platform/Pointer.h"
#include "platform/Screens.h"
#include "settings/AppSettings.h"
#include "store/CiStore.h"
#include "store/Model.h"
#include "store/NotchState.h"
#include "store/ToastStore.h"
#include "support/BlueDesktop.h"
#include "support/PanelTesting.h"
#include "support/TempHome.h"
#include "support/XSession.h"
#include "watchers/GitHub.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// The island as the application hosts it: state, panel, the QML view and the shell that places it.
struct HostedIsland {
  NotchState state;
  NotchPanel panel;
  std::unique_ptr<QObject> view;
  std::unique_ptr<NotchShell> shell;
  explicit HostedIsland(QQmlEngine& engine) {
    QQmlComponent component(&engine, QmlModule::url("NotchPlaceholder.qml"));
    view.reset(component.createWithInitialProperties({{"state", QVariant::fromValue(&state)}}));
    if (!view) std::printf("%s\n", qPrintable(component.errorString()));
    panel.setContent(qobject_cast<QQuickItem*>(view.get()));
    shell = std::make_unique<NotchShell>(state, panel, ScreenSource::system(), PointerSource::system());
    NotchShell* s = shell.get();
    QObject::connect(&state, &NotchState::layoutNeeded, s, [s] { s->layout(); });
    QObject::connect(&state, &NotchState::expandedChanged, s, [s](bool v) { s->hover().expandedChanged(v); });
  }
};
const char* const kChildFlag = "QM_PANEL_X11_CHILD";

using namespace panel_testing;

QImage grab() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool xdotool(const QStringList& args) {
  return QProcess::execute("xdotool", args) == 0;
}

// The picture file for `name` in the child's language and desktop, as the parent named them
// (QM_PANEL_SHOTS: "-openbox", "-openbox-de", …).
QString picture(const QString& name) {
  return artefacts() + "/" + name + qEnvironmentVariable("QM_PANEL_SHOTS") + ".png";
}
// The language the parent chose for the child's texts (QM_PANEL_LANGUAGE), if any.
void useParentsLanguage() {
  if (qEnvironmentVariableIsSet("QM_PANEL_LANGUAGE"))
    L10n::setChoice(qEnvironmentVariable("QM_PANEL_LANGUAGE"));
}

// Two grabs a moment apart agree within `area`: what is drawn there has come to rest.
QImage still(const QRect& area) {
  QImage shot;
  waitFor(
      [&] {
        const QImage before = grab().copy(area);
        pause(300);
        shot = grab();
        return shot.copy(area) == before;
      },
      20000);
  return shot;
}

// Clicks there; true when the desktop beneath got the click.
bool clickReaches(BlueDesktop& desktop, QPoint p) {
  const int before = desktop.clicks;
  if (!xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}) || !xdotool({"click", "1"}))
    return false;
  return waitFor([&] { return desktop.clicks > before; }, 15000);
}
}  // namespace

namespace {
// Runs one test of this binary as a child on the X server; true when it passed.
bool runChild(const QString& test, const QProcessEnvironment& env, const QStringList& extra = {}) {
  QProcess child;
  QProcessEnvironment with = env;
  for (const QString& pair : extra) with.insert(pair.section('=', 0, 0), pair.section('=', 1, -1));
  child.setProcessEnvironment(with);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
  if (!child.waitForStarted(5000)) return false;
  const bool done = child.waitForFinished(90000);
  const QString out = QString::fromLocal8Bit(child.readAll());
  if (!done) child.kill();
  const bool passed = done && child.exitCode() == 0 && out.contains("[  PASSED  ] 1 test");
  if (!passed) std::printf("%s %s\n%s\n", qPrintable(test), qPrintable(extra.join(' ')), qPrintable(out));
  return passed;
}

// Starts Xvfb with a screen of that size; the display's number, or nothing.
QByteArray startServer(QProcess& server, const QString& xvfb, QSize screen) {
  // -displayfd 1: the server picks a free display and writes its number to standard output.
  return XSession::startAndReadLine(
      server, xvfb,
      {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
       "-nolisten", "tcp"});
}

// openbox on the display of `env`, up once it has named itself on the root window.
// Started again should it end before it took the screen (it gives up when the server is slow to
// answer on a loaded machine); what it said is shown when it never does.
bool startOpenbox(QProcess& wm, const QProcessEnvironment& env) {
  wm.setProcessEnvironment(env);
  wm.setProcessChannelMode(QProcess::MergedChannels);
  QByteArray said;
  QDeadlineTimer up(60000);
  while (!up.hasExpired()) {
    if (wm.state() == QProcess::NotRunning) {
      said += wm.readAll();
      wm.start(QStandardPaths::findExecutable("openbox"), {"--sm-disable"});
      if (!wm.waitForStarted(5000)) break;
    }
    QProcess xprop;
    xprop.setProcessEnvironment(env);
    xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    if (xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id") &&
        wm.state() == QProcess::Running)
      return true;
    QThread::msleep(100);
  }
  said += wm.readAll();
  qWarning("openbox did not take the screen: %s", said.constData());
  return false;
}

// tint2 as a 32 px panel along the top, reserving its strip.
bool startTopPanel(QProcess& bar, const QProcessEnvironment& env, const QTemporaryDir& dir) {
  QFile rc(dir.filePath("tint2rc"));
  if (!rc.open(QIODevice::WriteOnly)) return false;
  rc.write(
      "panel_items = C\npanel_position = top center horizontal\npanel_size = 100% 32\n"
      "strut_policy = follow_size\npanel_layer = top\nbackground_color = #303030 100\n"
      "time1_format = %H:%M\n");
  rc.close();
  bar.setProcessEnvironment(env);
  bar.start(QStandardPaths::findExecutable("tint2"), {"-c", rc.fileName()});
  return bar.waitForStarted(5000);
}

void stopAll(std::initializer_list<QProcess*> list) {
  for (QProcess* p : list) {
    if (p->state() == QProcess::NotRunning) continue;
    p->terminate();
    if (!p->waitForFinished(3000)) p->kill();
    p->waitForFinished(1000);
  }
}
}  // namespace

TEST(PanelX11, ShowsTheIslandAndOpensOnHover) {
  if (qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "running as the child";
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) {
    std::printf("SKIPPED: Xvfb is not installed\n");
    GTEST_SKIP() << "Xvfb is not installed";
  }
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) {
    std::printf("SKIPPED: xdotool is not installed\n");
    GTEST_SKIP() << "xdotool is not installed";
  }

  QProcess server;
  const QByteArray number = startServer(server, xvfb, QSize(1280, 800));
  ASSERT_FALSE(number.isEmpty()) << "Xvfb did not report its display";

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", ":" + QString::fromLatin1(number));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert(kChildFlag, "1");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QM_PANEL_SHOTS");
  env.remove("QM_PANEL_LANGUAGE");
  // The X and GL client libraries loaded by the xcb platform keep a few allocations for the life
  // of the process; they are not ours, and without symbols they cannot be suppressed by name.
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  // One child per view: the software GL driver does not survive a second context being torn
  // down in the same process under the address sanitizer.
  for (const char* test :
       {"PanelX11Child.IslandOnXvfb", "PanelX11Child.DelegatePanelWithTheStore",
        "PanelX11Child.CardToastWithoutACompositor", "PanelX11Child.PointerFollowedByMotionEvents",
        "PanelX11Child.PointerPositionAskedOnTheMotionConnection"})
    EXPECT_TRUE(runChild(test, env));

  // Then under a window manager, in English and German: the application's panel and its card toast.
  const QString openbox = QStandardPaths::findExecutable("openbox");
  const QString tint2 = QStandardPaths::findExecutable("tint2");
  if (openbox.isEmpty() || tint2.isEmpty()) {
    std::printf("SKIPPED: the window-manager cases need openbox and tint2\n");
    stopAll({&server});
    return;
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess wm, bar;
  ASSERT_TRUE(startOpenbox(wm, env)) << "openbox did not come up";
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    const QStringList extra{"QM_PANEL_LANGUAGE=" + language,
                            "QM_PANEL_SHOTS=-openbox" + (language == "en" ? QString() : "-" + language)};
    for (const char* test :
         {"PanelX11Child.DelegatePanelWithTheStore", "PanelX11Child.CardToastWithoutACompositor"})
      EXPECT_TRUE(runChild(test, env, extra));
  }

  // Then a desktop with a top panel: openbox publishes the work area that tint2's strut leaves.
  ASSERT_TRUE(startTopPanel(bar, env, dir));
  QProcessEnvironment withPanel = env;
  withPanel.insert("QM_PANEL_X11_TOP_PANEL", "1");
  EXPECT_TRUE(runChild("PanelX11Child.BelowATopPanel", withPanel));
  stopAll({&bar, &wm, &server});

  // A short screen (1366 × 768) below a top panel, drawn by the software renderer of machines
  // without a GPU, in English and German.
  QProcess shortServer, shortWm, shortBar;
  const QByteArray shortNumber = startServer(shortServer, xvfb, QSize(1366, 768));
  ASSERT_FALSE(shortNumber.isEmpty()) << "Xvfb did not report its display";
  QProcessEnvironment onShort = env;
  onShort.insert("DISPLAY", ":" + QString::fromLatin1(shortNumber));
  onShort.insert("QM_PANEL_X11_SHORT", "1");
  onShort.insert("QT_QUICK_BACKEND", "software");
  ASSERT_TRUE(startOpenbox(shortWm, onShort)) << "openbox did not come up";
  ASSERT_TRUE(startTopPanel(shortBar, onShort, dir));
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")})
    EXPECT_TRUE(runChild("PanelX11Child.ShortScreenBelowATopPanel", onShort,
                         {"QM_PANEL_LANGUAGE=" + language,
                          "QM_PANEL_SHOTS=" + (language == "en" ? QString() : "-" + language)}));
  stopAll({&shortBar, &shortWm, &shortServer});
}

TEST(PanelX11Child, IslandOnXvfb) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs inside the virtual X server";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  // A blue desktop, so that what the panel covers can be told apart.
  QQmlEngine engine;
  QmlModule::prepare(engine);
  BlueDesktop desktop;

  HostedIsland island(engine);
  ASSERT_NE(island.view, nullptr);
  NotchState& state = island.state;
  NotchPanel& panel = island.panel;
  NotchShell& shell = *island.shell;
  panel.onLocalMouse = [&](HoverController::Mouse m) { shell.localMouse(m); };
  ASSERT_TRUE(xdotool({"mousemove", "640", "600"}));
  shell.layout();
  panel.show();
  shell.watchPointer(0.03);
  ASSERT_TRUE(waitFor([&] { return panel.isExposed(); }, 15000));
  pause(400);

  // The window is the island alone (160 x 30 below a 4 px gap): nothing composites, so there is no
  // room for a shadow.
  const QRect closedArea(560, 4, 160, 30);
  EXPECT_EQ(panel.panelFrame(), QRectF(280, 0, 720, 760));
  EXPECT_EQ(state.closedSize(), QSizeF(160, 30));
  EXPECT_EQ(panel.geometry(), closedArea);
  EXPECT_EQ(panel.shapeRegion().boundingRect(), QRect(0, 0, 160, 30));
  const QImage closed = grab();
  closed.save(artefacts() + "/panel-closed.png");
  EXPECT_EQ(closed.pixelColor(640, 19), QColor(Qt::black));
  EXPECT_EQ(closed.pixelColor(300, 19), QColor("#2050A0")) << "the panel covers more than the island";
  EXPECT_EQ(closed.pixelColor(640, 100), QColor("#2050A0"));
  EXPECT_EQ(closed.pixelColor(640, 1), QColor("#2050A0")) << "the gap above the island is covered";
  EXPECT_EQ(closed.pixelColor(641 - 80, 5), QColor("#2050A0")) << "the island's corner is square";
  EXPECT_TRUE(panel.passThrough());
  // A click just below the island reaches the window beneath.
  EXPECT_TRUE(clickReaches(desktop, QPoint(640, 60)));

  // Hover: opens after the delay; the window grew to the open island first.
  ASSERT_TRUE(xdotool({"mousemove", "640", "15"}));
  ASSERT_TRUE(waitFor([&] { return state.expanded(); }, 15000)) << "did not open on hover";
  const QRect openArea = QRect(QPoint(640 - 240, 4), state.openSize().toSize());
  EXPECT_TRUE(panel.geometry().contains(openArea));
  pause(900);  // let the spring settle
  EXPECT_EQ(panel.geometry(), openArea);
  EXPECT_FALSE(panel.passThrough());
  const QImage open = grab();
  open.save(artefacts() + "/panel-open.png");
  EXPECT_EQ(open.pixelColor(640, 100), QColor(Qt::black));
  EXPECT_EQ(open.pixelColor(640, 400), QColor("#2050A0"));
  // The grown window takes clicks all over, not only where the closed island was when it first
  // took them.
  const int clicks = desktop.clicks;
  ASSERT_TRUE(xdotool({"mousemove", "430", "120"}) && xdotool({"click", "1"}));
  pause(700);
  EXPECT_EQ(desktop.clicks, clicks) << "a click on the open panel went through it";
  EXPECT_TRUE(state.expanded());

  // Away, in one jump: closes after the collapse delay, and the window shrinks back to the island
  // once the closing animation is over, leaving the screen as it was.
  ASSERT_TRUE(xdotool({"mousemove", "640", "600"}));
  ASSERT_TRUE(waitFor([&] { return !state.expanded(); }, 15000)) << "did not close";
  ASSERT_TRUE(waitFor([&] { return panel.geometry() == closedArea; }, 15000)) << "the window did not shrink";
  pause(300);
  const QImage again = grab();
  again.save(artefacts() + "/panel-closed-again.png");
  EXPECT_EQ(again, closed) << "the screen around the island changed after open and close";
  EXPECT_TRUE(panel.passThrough());
  EXPECT_TRUE(clickReaches(desktop, QPoint(640, 100)));
}

// The island hangs below a panel that reserves the top edge (tint2 at the top, under openbox, which
// publishes the work area), and the desktop's top panel stays uncovered.
TEST(PanelX11Child, BelowATopPanel) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs inside the virtual X server";
  if (!qEnvironmentVariableIsSet("QM_PANEL_X11_TOP_PANEL")) GTEST_SKIP() << "only runs with a top panel";
  ASSERT_TRUE(waitFor([] { return QGuiApplication::primaryScreen()->availableGeometry().top() > 0; }, 15000))
      << "the window manager published no work area below the top panel";
  const int top = QGuiApplication::primaryScreen()->availableGeometry().top();
  BlueDesktop desktop;
  QQmlEngine engine;
  QmlModule::prepare(engine);
  HostedIsland island(engine);
  ASSERT_NE(island.view, nullptr);
  island.shell->layout();
  island.panel.show();
  ASSERT_TRUE(waitFor([&] { return island.panel.isExposed(); }, 15000));
  pause(400);
  EXPECT_EQ(island.panel.panelFrame().top(), top);
  EXPECT_EQ(island.panel.geometry().top(), top + 4);
  EXPECT_EQ(island.shell->notchRect()->top(), top - PanelGeometry::kHoverSlack);
  const QImage shot = grab();
  shot.save(artefacts() + "/panel-below-top-panel.png");
  EXPECT_EQ(shot.pixelColor(640, top + 19), QColor(Qt::black)) << "no island below the top panel";
  EXPECT_EQ(shot.pixelColor(640, top + 2), BlueDesktop::kBlue) << "the gap above the island is covered";
  const QColor bar = shot.pixelColor(640, top / 2);
  EXPECT_NE(bar, QColor(Qt::black)) << "the island covers the top panel";
  EXPECT_NE(bar, BlueDesktop::kBlue) << "the top panel is not drawn";

  // Under a window manager: in no task list, and a click that opens it takes no focus.
  const quint64 id = island.panel.winId();
  EXPECT_FALSE(listedByWindowManager(id));
  island.panel.onLocalMouse = [&](HoverController::Mouse m) { island.shell->localMouse(m); };
  island.shell->watchPointer(0.03);
  const quint64 before = focusedWindow();
  ASSERT_TRUE(xdotool({"mousemove", "640", QString::number(top + 19)}));
  ASSERT_TRUE(waitFor([&] { return !island.panel.passThrough(); }, 15000));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(waitFor([&] { return island.state.expanded(); }, 15000)) << "the click did not open it";
  pause(500);
  EXPECT_NE(focusedWindow(), id) << "the island took the keyboard focus";
  EXPECT_EQ(focusedWindow(), before);
  EXPECT_FALSE(listedByWindowManager(id));
}

// The application's own panel, launched without the system services, once it is on screen.
std::unique_ptr<AppDelegate> launchedDelegate() {
  AppDelegate::Options options;
  options.systemServices = false;
  auto delegate = std::make_unique<AppDelegate>(options);
  delegate->launch();
  NotchPanel* panel = delegate->panel();
  if (!panel || !waitFor([&] { return panel->isExposed(); }, 15000)) return nullptr;
  return delegate;
}

// The application's own panel over the central store: hovering opens the store's notch.
TEST(PanelX11Child, DelegatePanelWithTheStore) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs inside the virtual X server";
  TempHome home;
  AppSettings::shared().setOnboardingDone(true);
  useParentsLanguage();
  // Nothing of this machine's own (its builds, disks, network) raises a toast, which a hover would
  // only mark instead of opening the island.
  ModuleSet all;
  for (const ModuleID m : ModuleID::allCases()) all.insert(m);
  AppSettings::shared().setDisabled(all);
  BlueDesktop desktop;
  ASSERT_TRUE(xdotool({"mousemove", "640", "600"}));
  const auto delegate = launchedDelegate();
  ASSERT_NE(delegate, nullptr) << "the panel did not show";
  NotchPanel* panel = delegate->panel();
  pause(300);
  EXPECT_EQ(panel->panelFrame(), QRectF(280, 0, 720, 760));
  // The idle pill, and the window just as wide.
  const QSizeF closed = delegate->model().closedSize();
  EXPECT_GT(closed.width(), 0);
  EXPECT_EQ(closed.height(), 30);
  EXPECT_TRUE(waitFor([&] { return panel->geometry().width() == int(std::ceil(closed.width())); }, 15000))
      << panel->geometry().width() << " for an island of " << closed.width();
  EXPECT_TRUE(delegate->model().island());
  EXPECT_EQ(delegate->model().islandTop(), 4);
  EXPECT_TRUE(panel->passThrough());

  grab().save(picture("delegate-idle"));

  ASSERT_TRUE(xdotool({"mousemove", "640", "15"}));
  ASSERT_TRUE(waitFor([&] { return delegate->model().expanded(); }, 15000)) << "did not open on hover";
  // The open panel as the island's view measures it: header, sections, quick bar.
  EXPECT_EQ(delegate->model().openSize().width(), 480);
  EXPECT_GT(delegate->model().openSize().height(), 80);
  // Taken once the opening has come to rest.
  const QImage open = still(QRect(280, 0, 720, 400));
  EXPECT_FALSE(panel->passThrough());
  open.save(picture("delegate-open"));

  ASSERT_TRUE(xdotool({"mousemove", "640", "600"}));
  ASSERT_TRUE(waitFor([&] { return !delegate->model().expanded(); }, 15000)) << "did not close";
  pause(300);
  EXPECT_TRUE(panel->passThrough());
}

// The floating card toast on a desktop without a compositor: the window's shape follows the island
// and the card apart, so the desktop shows around and between them, and the card draws its
// diagonal gradient.
TEST(PanelX11Child, CardToastWithoutACompositor) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs inside the virtual X server";
  ASSERT_FALSE(NotchPanel::compositing());
  TempHome home;
  AppSettings& settings = AppSettings::shared();
  settings.setOnboardingDone(true);
  useParentsLanguage();
  settings.setToastStyle(ToastStyle::card);
  settings.setBackground(NotchBackground::gradient);
  settings.setGradientA("#FF0000");
  settings.setGradientB("#0000FF");
  BlueDesktop desktop;
  ASSERT_TRUE(xdotool({"mousemove", "640", "600"}));
  const auto delegate = launchedDelegate();
  ASSERT_NE(delegate, nullptr) << "the panel did not show";
  NotchPanel* panel = delegate->panel();

  Toast t;
  t.symbol = "checkmark.seal.fill";
  t.tint = QColor(48, 209, 88);
  t.title = "Build done";
  t.subtitle = "shop · 2 min";
  t.sticky = true;  // stays while a loaded machine draws it slowly
  delegate->model().announce(t, false);
  ASSERT_TRUE(waitFor([&] { return !panel->cardMask().isEmpty(); }, 15000)) << "no card toast";
  // The card's slide and fade settle: two grabs a moment apart agree, and its far corner is drawn
  // (a loaded software renderer can stall on a frame that has not reached it yet, which is black).
  // Only the card and the room around it count: the island above may animate (a build of this
  // machine's own can show there).
  QImage shot;
  QRect card;
  EXPECT_TRUE(waitFor(
      [&] {
        card = panel->cardMask().translated(panel->panelFrame().topLeft()).toRect();
        const QRect around = card.adjusted(-12, -8, 12, 8);
        const QImage before = grab();
        pause(250);
        shot = grab();
        return !card.isEmpty() && shot.copy(around) == before.copy(around) &&
               shot.pixelColor(card.right() - 20, card.bottom() - 4) != QColor(Qt::black);
      },
      30000))
      << "the card never came to rest";
  shot.save(picture("card-toast-no-compositor"));
  EXPECT_EQ(shot.pixelColor(card.center().x(), card.top() - 3), BlueDesktop::kBlue)
      << "the gap above the card is black";
  EXPECT_EQ(shot.pixelColor(card.left() + 4, card.top() - 10), BlueDesktop::kBlue)
      << "beside the island is black";
  EXPECT_EQ(shot.pixelColor(card.left() + 1, card.top() + 1), BlueDesktop::kBlue)
      << "the card's corner is square";
  // The gradient runs from red at the top left to blue at the bottom right.
  const QColor start = shot.pixelColor(card.left() + 20, card.top() + 4);
  const QColor end = shot.pixelColor(card.right() - 20, card.bottom() - 4);
  EXPECT_GT(start.red(), start.blue()) << "not the gradient's start";
  EXPECT_GT(end.blue(), end.red()) << "not the gradient's end";
  // The window holds the island and the card and nothing more: beside the card the desktop takes
  // the clicks.
  EXPECT_TRUE(waitFor([&] { return panel->windowArea() == panel->drawnArea(); }, 15000));
  EXPECT_EQ(panel->geometry(), panel->drawnArea().translated(panel->panelFrame().topLeft().toPoint()));
  EXPECT_LE(panel->geometry().bottom(), card.bottom() + 1);
  EXPECT_TRUE(clickReaches(desktop, QPoint(card.right() + 30, card.center().y())));
  EXPECT_TRUE(clickReaches(desktop, QPoint(card.center().x(), card.bottom() + 30)));
  settings.setToastStyle(ToastStyle::island);
  settings.setBackground(NotchBackground::black);
}

// The pointer followed by the X server's raw motion: far from the island nothing polls, and a move
// onto it (which only a motion event can report then) opens the notch as before.
TEST(PanelX11Child, PointerFollowedByMotionEvents) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs inside the virtual X server";
  QQmlEngine engine;
  QmlModule::prepare(engine);
  HostedIsland island(engine);
  ASSERT_NE(island.view, nullptr);
  NotchState& state = island.state;
  NotchPanel& panel = island.panel;
  NotchShell& shell = *island.shell;
  ASSERT_TRUE(xdotool({"mousemove", "640", "600"}));
  shell.layout();
  panel.show();
  shell.watchPointer();
  ASSERT_TRUE(shell.pointerEvents()) << "no raw pointer motion from the X server";
  ASSERT_TRUE(waitFor([&] { return panel.isExposed(); }, 15000));
  EXPECT_TRUE(waitFor([&] { return !shell.pointerPolling(); }, 15000))
      << "polls while the pointer is far away";

  // A move by the pointer device (not a warp) reaches the shell as motion.
  const int batches = shell.motionBatches();
  ASSERT_TRUE(xdotool({"mousemove_relative", "--", "-40", "100"}));
  EXPECT_TRUE(waitFor([&] { return shell.motionBatches() > batches; }, 15000)) << "no raw motion arrived";
  EXPECT_FALSE(shell.pointerPolling());
  ASSERT_TRUE(xdotool({"mousemove", "640", "15"}));
  ASSERT_TRUE(waitFor([&] { return state.expanded(); }, 15000)) << "did not open on hover";
  EXPECT_TRUE(waitFor([&] { return !panel.passThrough(); }, 15000));

  ASSERT_TRUE(xdotool({"mousemove", "640", "600"}));
  ASSERT_TRUE(waitFor([&] { return !state.expanded(); }, 15000)) << "did not close";
  EXPECT_TRUE(waitFor([&] { return !shell.pointerPolling(); }, 15000))
      << "still polls after the pointer left";
  EXPECT_TRUE(waitFor([&] { return panel.passThrough(); }, 15000));
}

// Where the pointer is comes from the motion connection once it is open, and agrees with Qt's own
// answer, after device moves and warps alike; motion read while that answer was awaited still
// reaches the watcher.
TEST(PanelX11Child, PointerPositionAskedOnTheMotionConnection) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs inside the virtual X server";
  QObject context;
  PointerSource& pointer = PointerSource::system();
  int moves = 0;
  ASSERT_TRUE(pointer.watchMotion(&context, [&] { ++moves; })) << "no raw pointer motion from the X server";
  for (const QPoint p : {QPoint(300, 200), QPoint(1000, 700)}) {
    ASSERT_TRUE(xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}));
    EXPECT_TRUE(waitFor([&] { return pointer.position() == QPointF(p); }, 15000)) << p.x() << "," << p.y();
    EXPECT_EQ(pointer.position(), QPointF(QCursor::pos()));
    // A glance answers with where the pointer was at the glance before, once the server answered,
    // and never waits for that answer.
    pointer.glance();
    EXPECT_TRUE(waitFor([&] { return pointer.glance() == std::optional<QPointF>(QPointF(p)); }, 15000))
        << p.x() << "," << p.y();
  }
  const int before = moves;
  ASSERT_TRUE(xdotool({"mousemove_relative", "--", "5", "5"}));
  EXPECT_TRUE(waitFor(
      [&] {
        pointer.position();
        return moves > before;
      },
      3000));
  EXPECT_EQ(pointer.position(), QPointF(1005, 705));
}

namespace {
QQuickItem* findNamed(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* hit = findNamed(child, name)) return hit;
  return nullptr;
}
// The visible text item showing exactly `text`.
QQuickItem* findText(QQuickItem* item, const QString& text) {
  if (!item || !item->isVisible()) return nullptr;
  if (item->inherits("QQuickText") && item->property("text").toString() == text) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* hit = findText(child, text)) return hit;
  return nullptr;
}
}  // namespace

// A short screen (1366 × 768) below a top panel, drawn by the software renderer: the open island
// holding more cards than the work area has room for keeps to the work area, shows the bar that
// says its cards scroll, and scrolls under the wheel; a compact toast has no camera gap between its
// wings, so its text shows whole; the closed island's rounded corners are saved enlarged.
TEST(PanelX11Child, ShortScreenBelowATopPanel) {
  if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "only runs inside the virtual X server";
  if (!qEnvironmentVariableIsSet("QM_PANEL_X11_SHORT")) GTEST_SKIP() << "only runs on the short screen";
  ASSERT_TRUE(waitFor([] { return QGuiApplication::primaryScreen()->availableGeometry().top() > 0; }, 15000))
      << "the window manager published no work area below the top panel";
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
  TempHome home;
  AppSettings& settings = AppSettings::shared();
  settings.setOnboardingDone(true);
  useParentsLanguage();
  settings.setExpandMode(ExpandMode::click);  // the failures' toasts do not keep a hover from opening
  // Only the builds speak: nothing of this machine's own adds a card or a toast.
  ModuleSet others;
  for (const ModuleID m : ModuleID::allCases())
    if (m != ModuleID::ci) others.insert(m);
  settings.setDisabled(others);
  BlueDesktop desktop;
  ASSERT_TRUE(xdotool({"mousemove", "683", "600"}));
  const auto delegate = launchedDelegate();
  ASSERT_NE(delegate, nullptr) << "the panel did not show";
  NotchPanel* panel = delegate->panel();
  const int middle = work.center().x();
  const QRect top(middle - 260, work.top(), 520, 60);

  // The closed island, enlarged: its rounded lower corners against the desktop.
  const QImage idle = still(top);
  const QRect pill = panel->geometry();
  idle.copy(pill.adjusted(-6, -4, 6, 6))
      .scaled((pill.size() + QSize(12, 10)) * 6)
      .save(picture("island-corners-software"));

  // Twelve failed runs: a card each, far more than 700 px hold.
  QList<GHRun> runs;
  for (int i = 0; i < 12; ++i) {
    GHRun run;
    run.id = 100 + i;
    run.repo = "example/shop";
    run.workflow = QStringLiteral("tests %1").arg(i + 1);
    run.title = "exit code 1";
    run.status = "completed";
    run.conclusion = "failure";
    run.url = QUrl(QStringLiteral("https://ci.example.org/runs/%1").arg(i));
    runs << run;
  }
  delegate->model().ciStore()->githubFinished(runs);
  ASSERT_TRUE(waitFor([&] { return delegate->model().ciStore()->alerts().size() == 12; }, 15000));
  // Opened as a click on the island opens it (a click now would land on a failure's toast, which
  // opens the run's page).
  ASSERT_TRUE(xdotool({"mousemove", QString::number(middle), QString::number(work.top() + 4 + 15)}));
  delegate->model().setExpanded(true);
  ASSERT_TRUE(waitFor([&] { return delegate->model().expanded() && !panel->passThrough(); }, 15000));
  const QRect frame = panel->panelFrame().toRect();
  QImage open = still(QRect(frame.left(), work.top(), frame.width(), work.height()));
  open.save(picture("panel-short-screen"));
  const QRect drawn = panel->geometry();
  EXPECT_GE(drawn.top(), work.top());
  EXPECT_LE(drawn.bottom(), work.bottom()) << "the open panel reaches below the work area";
  EXPECT_GT(drawn.height(), work.height() / 2) << "the open panel did not take the room it has";
  QQuickItem* bar = findNamed(panel->contentItem(), "panelScrollBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible()) << "no sign that the cards scroll";
  // The wheel over the cards scrolls them: the bar moves down.
  const double barTop = bar->y();
  ASSERT_TRUE(xdotool({"mousemove", QString::number(middle), QString::number(drawn.center().y())}));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(xdotool({"click", "5"}));
  EXPECT_TRUE(waitFor([&] { return bar->y() > barTop + 10; }, 15000)) << "the wheel did not scroll the cards";
  // Resting on the header's empty middle: no card's tooltip in the picture.
  ASSERT_TRUE(xdotool({"mousemove", QString::number(middle), QString::number(drawn.top() + 6)}));
  still(QRect(frame.left(), work.top(), frame.width(), work.height()))
      .save(picture("panel-short-screen-scrolled"));

  // Closed again, a compact toast: the wings meet where a camera would be, and the name shows whole.
  ASSERT_TRUE(xdotool({"mousemove", "100", "700"}));
  delegate->model().setExpanded(false);
  ASSERT_TRUE(waitFor([&] { return !delegate->model().expanded(); }, 15000)) << "did not close";
  delegate->model().ciStore()->clear();
  // The failures' toasts are let go at once rather than waited out one by one.
  for (int i = 0; i < 20 && delegate->model().toastStore()->hasToast(); ++i)
    delegate->model().toastStore()->showNext();
  settings.setToastStyle(ToastStyle::compact);
  Toast t;
  t.symbol = "mic.fill";
  t.tint = QColor(255, 159, 10);
  t.title = "Voice Memo";
  t.sticky = true;
  delegate->model().announce(t, false);
  QQuickItem* name = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (name = findText(panel->contentItem(), "Voice Memo")) != nullptr; }, 15000))
      << "the compact toast did not show its name";
  const QImage toast = still(top);
  toast.copy(top).save(picture("toast-compact-short-screen"));
  EXPECT_FALSE(name->property("truncated").toBool()) << "the name is cut";
  EXPECT_LE(panel->geometry().width(), 2 * 14 + 2 * 170 + 2) << "a gap stands between the wings";
  settings.setToastStyle(ToastStyle::island);
  L10n::setChoice("");
}
