// A real notch panel on a virtual X server: one test starts Xvfb and runs this same binary again on
// it (Qt picks its platform once per process); the child shows the panel, drives the pointer with
// xdotool and checks what the screen shows. Screenshots go to <build>/artifacts/.
#include "app/AppDelegate.h"
#include "app/NotchPanel.h"
#include "app/NotchShell.h"
#include "app/PanelGeometry.h"
#include "app/QmlModule.h"
#include "model/Toast.h"
#include "platform/Pointer.h"
#include "platform/Screens.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/NotchState.h"
#include "support/BlueDesktop.h"
#include "support/PanelTesting.h"
#include "support/TempHome.h"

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
bool runChild(const QString& test, const QProcessEnvironment& env) {
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
  if (!child.waitForStarted(5000)) return false;
  const bool done = child.waitForFinished(90000);
  const QString out = QString::fromLocal8Bit(child.readAll());
  if (!done) child.kill();
  const bool passed = done && child.exitCode() == 0 && out.contains("[  PASSED  ] 1 test");
  if (!passed) std::printf("%s\n", qPrintable(out));
  return passed;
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
  server.setProcessChannelMode(QProcess::SeparateChannels);
  // -displayfd 1: the server picks a free display and writes its number to standard output.
  server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  ASSERT_TRUE(server.waitForStarted(5000));
  QByteArray number;
  QDeadlineTimer deadline(10000);
  while (!number.contains('\n') && !deadline.hasExpired() && server.state() == QProcess::Running) {
    server.waitForReadyRead(200);
    number += server.readAllStandardOutput();
  }
  ASSERT_TRUE(number.contains('\n')) << "Xvfb did not report its display";

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert(kChildFlag, "1");
  env.remove("WAYLAND_DISPLAY");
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

  // Then a desktop with a top panel: openbox publishes the work area that tint2's strut leaves.
  const QString openbox = QStandardPaths::findExecutable("openbox");
  const QString tint2 = QStandardPaths::findExecutable("tint2");
  if (openbox.isEmpty() || tint2.isEmpty()) {
    std::printf("SKIPPED: the top-panel case needs openbox and tint2\n");
  } else {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile rc(dir.filePath("tint2rc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write(
        "panel_items = C\npanel_position = top center horizontal\npanel_size = 100% 32\n"
        "strut_policy = follow_size\npanel_layer = top\nbackground_color = #303030 100\n"
        "time1_format = %H:%M\n");
    rc.close();
    QProcess wm, bar;
    for (QProcess* p : {&wm, &bar}) p->setProcessEnvironment(env);
    wm.start(openbox, {});
    ASSERT_TRUE(wm.waitForStarted(5000));
    bar.start(tint2, {"-c", rc.fileName()});
    ASSERT_TRUE(bar.waitForStarted(5000));
    QProcessEnvironment withPanel = env;
    withPanel.insert("QM_PANEL_X11_TOP_PANEL", "1");
    EXPECT_TRUE(runChild("PanelX11Child.BelowATopPanel", withPanel));
    for (QProcess* p : {&bar, &wm}) {
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
    }
  }
  server.terminate();
  if (!server.waitForFinished(3000)) server.kill();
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

  grab().save(artefacts() + "/delegate-idle.png");

  ASSERT_TRUE(xdotool({"mousemove", "640", "15"}));
  ASSERT_TRUE(waitFor([&] { return delegate->model().expanded(); }, 15000)) << "did not open on hover";
  // The open panel as the island's view measures it: header, sections, quick bar.
  EXPECT_EQ(delegate->model().openSize().width(), 480);
  EXPECT_GT(delegate->model().openSize().height(), 80);
  pause(700);
  EXPECT_FALSE(panel->passThrough());
  grab().save(artefacts() + "/delegate-open.png");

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
  shot.save(artefacts() + "/card-toast-no-compositor.png");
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
    // A question sent ahead is answered in place of the next one; one never read is dropped.
    pointer.prefetch();
    pointer.prefetch();
    EXPECT_EQ(pointer.position(), QPointF(p));
    EXPECT_EQ(pointer.position(), QPointF(p));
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
