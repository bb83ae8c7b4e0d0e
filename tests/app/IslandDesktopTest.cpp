// The application's island on desktops as users run them: openbox with a tint2 panel at the top,
// openbox alone, and a Wayland compositor (weston) with XWayland. For the closed island with
// nothing running, the open panel and a toast: the window is exactly what is drawn plus its
// shadow, the island is drawn, a click beside it reaches the window beneath, closing leaves nothing
// behind, a jump away closes the panel, and the island hangs below a top panel. Each parent test
// starts its desktop and runs the child test in it; screenshots go to <build>/artifacts/.
#include "app/AppDelegate.h"
#include "app/NotchPanel.h"
#include "app/NotchShell.h"
#include "app/PanelGeometry.h"
#include "model/Toast.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "store/NotchState.h"
#include "support/TempHome.h"
#include "support/XCompositor.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {
const char* const kChild = "QM_ISLAND_DESKTOP_CHILD";
const QColor kDesktop("#2050A0");

QString artefacts() {
  const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
  QDir().mkpath(dir);
  return dir;
}

bool waitFor(const std::function<bool()>& cond, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  for (;;) {
    if (cond()) return true;
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

// The window under the island: a plain desktop-blue surface over the work area that counts the
// clicks it receives.
class Beneath : public QRasterWindow {
 public:
  Beneath() { setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint); }
  QList<QPoint> presses;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), kDesktop); }
  void mousePressEvent(QMouseEvent* e) override { presses << e->globalPosition().toPoint(); }
};

// Moves the pointer by the device (XTEST), which every X server takes, XWayland included; a warp
// is ignored there while the pointer is outside an X window.
bool pointerTo(QPoint p) {
  const QPoint now = QCursor::pos();
  if (now != p)
    QProcess::execute("xdotool", {"mousemove_relative", "--", QString::number(p.x() - now.x()),
                                  QString::number(p.y() - now.y())});
  return waitFor([&] { return QCursor::pos() == p; }, 15000);
}

bool clickReaches(Beneath& beneath, QPoint p) {
  if (!pointerTo(p)) return false;
  const qsizetype before = beneath.presses.size();
  QProcess::execute("xdotool", {"click", "1"});
  return waitFor([&] { return beneath.presses.size() > before; }, 15000) && beneath.presses.last() == p;
}

// The window's geometry as the X server has it.
QRect xGeometry(const QWindow& w) {
  QProcess p;
  p.start("xdotool", {"getwindowgeometry", "--shell", QString::number(w.winId())});
  p.waitForFinished(10000);
  QRect r;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const int v = line.mid(line.indexOf('=') + 1).toInt();
    if (line.startsWith("X=")) r.moveLeft(v);
    if (line.startsWith("Y=")) r.moveTop(v);
    if (line.startsWith("WIDTH=")) r.setWidth(v);
    if (line.startsWith("HEIGHT=")) r.setHeight(v);
  }
  return r;
}

// What the X server holds of the window itself (a compositor's screen cannot be read back).
QImage windowPixels(const QWindow& w, const QString& file) {
  QProcess::execute("import", {"-window", QString::number(w.winId()), file});
  return QImage(file);
}

struct Session {
  QString name = qEnvironmentVariable("QM_DESKTOP_NAME");
  int top = qEnvironmentVariableIntValue("QM_DESKTOP_TOP");
  bool xwayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  QString shot(const QString& state) const {
    return artefacts() + "/island-desktop-" + name + "-" + state + ".png";
  }
};

// Pixels of the screen region that are neither the island's window nor the desktop.
int strayPixels(const QImage& screen, QRect region, QRect window) {
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (!window.contains(x, y) && screen.pixelColor(x, y) != kDesktop) ++n;
  return n;
}
}  // namespace

TEST(IslandDesktopChild, ClosedOpenAndToast) {
  if (!qEnvironmentVariableIsSet(kChild)) GTEST_SKIP() << "only runs inside a desktop the parent started";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const Session s;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(waitFor([&] { return screen->availableGeometry().top() == s.top; }))
      << "work area starts at " << screen->availableGeometry().top() << ", expected " << s.top;
  EXPECT_EQ(NotchPanel::underXWayland(), s.xwayland);

  Beneath beneath;
  beneath.setGeometry(screen->availableGeometry());
  beneath.show();
  ASSERT_TRUE(waitFor([&] { return beneath.isExposed(); }));
  ASSERT_TRUE(pointerTo(QPoint(640, 600)));

  TempHome home;
  AppSettings::shared().setOnboardingDone(true);
  AppDelegate::Options options;
  options.systemServices = false;
  auto delegate = std::make_unique<AppDelegate>(options);
  delegate->launch();
  NotchPanel& panel = *delegate->panel();
  Model& model = delegate->model();
  ASSERT_TRUE(waitFor([&] { return panel.isExposed(); }, XSession::kStartMs)) << "the island never showed";
  const double margin = NotchPanel::compositing() ? 24 : 0;
  auto frameFor = [&](QSizeF content) {
    return PanelGeometry::islandFrame(QPointF(640, s.top), content, 4, margin).toAlignedRect();
  };
  // The window hugs the content as measured now, at rest, and the X server agrees.
  auto hugs = [&](const std::function<QSizeF()>& content) {
    const bool ok = waitFor([&] {
      const QRect want = frameFor(content());
      return !panel.settling() && panel.geometry() == want && xGeometry(panel) == want;
    });
    if (!ok) {
      const QRect want = frameFor(content()), x = xGeometry(panel), g = panel.geometry();
      std::printf("wanted %d,%d %dx%d; window %d,%d %dx%d; X server %d,%d %dx%d; settling %d\n", want.x(),
                  want.y(), want.width(), want.height(), g.x(), g.y(), g.width(), g.height(), x.x(), x.y(),
                  x.width(), x.height(), int(panel.settling()));
    }
    return ok;
  };

  // Closed with nothing running: the idle pill hangs from the top of the work area.
  ASSERT_TRUE(hugs([&] { return model.closedSize(); }))
      << "window " << panel.geometry().x() << "," << panel.geometry().y() << " " << panel.width() << "x"
      << panel.height();
  EXPECT_EQ(panel.y(), s.top);
  const QRect closed = panel.geometry();
  const QPoint pill(640, s.top + 4 + 15);
  EXPECT_TRUE(clickReaches(beneath, QPoint(closed.left() - 6, s.top + 15))) << "beside the pill";
  EXPECT_TRUE(clickReaches(beneath, QPoint(640, s.top + 300))) << "below the pill";
  const QRect around(640 - 420, s.top, 840, 420);
  if (!s.xwayland) {
    QImage before;
    EXPECT_TRUE(waitFor([&] {
      before = XSession::grab();
      return before.pixelColor(pill) == QColor(Qt::black);
    })) << "the idle pill is not drawn";
    before.save(s.shot("closed"));
    EXPECT_EQ(strayPixels(before, around, closed), 0) << "something beside the pill";
  } else {
    // The window's own pixels: the pill is drawn and opaque, even before any hover.
    QImage own;
    EXPECT_TRUE(waitFor([&] {
      own = windowPixels(panel, s.shot("closed"));
      const QPoint at = pill - closed.topLeft();
      return !own.isNull() && own.pixelColor(at).alpha() == 255 && own.pixelColor(at).lightness() < 30;
    })) << "the idle pill is not drawn";
  }

  // Open: hovering opens it; the window is the open panel and its shadow.
  ASSERT_TRUE(pointerTo(pill));
  ASSERT_TRUE(waitFor([&] { return model.expanded(); })) << "did not open on hover";
  ASSERT_TRUE(hugs([&] { return model.openSize(); }));
  const QRect open = panel.geometry();
  EXPECT_EQ(open.top(), s.top);
  EXPECT_FALSE(panel.passThrough());
  if (!s.xwayland) {
    const QImage shot = XSession::grab();
    shot.save(s.shot("open"));
    EXPECT_EQ(shot.pixelColor(open.left() + 6, s.top + 100), QColor(Qt::black))
        << "the open panel is not drawn";
    EXPECT_EQ(strayPixels(shot, QRect(open.left() - 60, s.top, open.width() + 120, open.height() + 60), open),
              0);
  } else {
    const QImage own = windowPixels(panel, s.shot("open"));
    EXPECT_EQ(own.pixelColor(open.width() / 2, 100).alpha(), 255) << "the open panel is not drawn";
  }

  // A click beside the open panel reaches the window beneath, and the jump there closes it after
  // the collapse delay.
  QElapsedTimer away;
  away.start();
  EXPECT_TRUE(clickReaches(beneath, QPoint(open.left() - 10, s.top + 60))) << "beside the open panel";
  ASSERT_TRUE(waitFor([&] { return !model.expanded(); })) << "a jump away did not close it";
  std::printf("closed %lld ms after the pointer jumped away\n", static_cast<long long>(away.elapsed()));
  ASSERT_TRUE(hugs([&] { return model.closedSize(); })) << "the open window stayed";
  if (!s.xwayland) {
    QImage after;
    EXPECT_TRUE(waitFor([&] {
      after = XSession::grab();
      return strayPixels(after, around, panel.geometry()) == 0;
    })) << "the open panel left something on the screen";
    after.save(s.shot("closed-again"));
  }

  // A toast: the window grows to it, and beside it clicks still pass.
  ASSERT_TRUE(pointerTo(QPoint(640, 600)));
  Toast t;
  t.symbol = "checkmark.seal.fill";
  t.tint = QColor(48, 209, 88);
  t.title = "Build done";
  t.subtitle = "shop · 2 min";
  t.sticky = true;
  model.announce(t, false);
  ASSERT_TRUE(waitFor([&] {
    return model.notchState()->toastShowing() && model.closedSize().width() > closed.width() - 2 * margin;
  })) << "no toast";
  ASSERT_TRUE(hugs([&] { return model.closedSize(); }));
  const QRect toast = panel.geometry();
  EXPECT_EQ(toast.top(), s.top);
  EXPECT_TRUE(clickReaches(beneath, QPoint(toast.left() - 6, s.top + 15))) << "beside the toast";
  EXPECT_TRUE(clickReaches(beneath, QPoint(640, toast.bottom() + 12))) << "below the toast";
  if (!s.xwayland) {
    const QImage shot = XSession::grab();
    shot.save(s.shot("toast"));
    EXPECT_EQ(strayPixels(shot, around, toast), 0);
  } else {
    windowPixels(panel, s.shot("toast"));
  }
}

namespace {
void runChild(XCompositor::Desktop& desktop, const char* name, int top) {
  if (!desktop.skipped.isEmpty()) {
    std::printf("SKIPPED: %s\n", qPrintable(desktop.skipped));
    GTEST_SKIP() << desktop.skipped.toStdString();
  }
  ASSERT_TRUE(desktop.failure.isEmpty()) << desktop.failure.toStdString();
  QProcessEnvironment extra;
  extra.insert(kChild, "1");
  extra.insert("QM_DESKTOP_NAME", name);
  extra.insert("QM_DESKTOP_TOP", QString::number(top));
  const XSession::ChildRun run = XCompositor::runIn(desktop, "IslandDesktopChild.ClosedOpenAndToast", extra);
  std::printf("%s\n", run.output.constData());
  ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << "the child ran no test";
}
}  // namespace

TEST(IslandDesktop, OpenboxWithATopPanel) {
  if (qEnvironmentVariableIsSet(kChild)) GTEST_SKIP() << "running as the child";
  auto desktop = XCompositor::openbox(true);
  runChild(*desktop, "openbox-tint2", 30);
}

TEST(IslandDesktop, OpenboxWithoutAPanel) {
  if (qEnvironmentVariableIsSet(kChild)) GTEST_SKIP() << "running as the child";
  auto desktop = XCompositor::openbox(false);
  runChild(*desktop, "openbox", 0);
}

// Disabled: under weston 10's headless XWayland the island's animations stop once its window has
// grown (no further frames are drawn), so the open state never comes to rest there.
TEST(IslandDesktop, DISABLED_WestonWithXWayland) {
  if (qEnvironmentVariableIsSet(kChild)) GTEST_SKIP() << "running as the child";
  auto desktop = XCompositor::weston();
  runChild(*desktop, "weston", 0);
}
