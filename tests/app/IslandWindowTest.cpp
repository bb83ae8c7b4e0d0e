// The island's window as the shell hangs it, offscreen: exactly the size of what it draws, grown
// before an opening animation and shrunk after a closing one, with the content held in place; and
// the pointer taken from the window's own crossing events where the X server cannot tell.
#include "app/NotchPanel.h"
#include "app/NotchShell.h"
#include "app/PanelGeometry.h"
#include "app/QmlModule.h"
#include "platform/Screens.h"
#include "store/NotchState.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEnterEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QThread>
#include <memory>

namespace {
class OneScreen : public ScreenSource {
 public:
  QList<ScreenInfo> screens() const override { return {info}; }
  std::optional<int> mainScreen() const override { return 0; }
  ScreenInfo info;
};

bool waitUntil(const std::function<bool()>& cond, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!cond()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

class IslandWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QmlWarnings::start();
    QmlModule::prepare(engine);
    screens.info.frame = QRectF(0, 0, 1280, 800);
    screens.info.area = QRectF(0, 30, 1280, 770);  // a top panel
    QQmlComponent component(&engine, QmlModule::url("NotchPlaceholder.qml"));
    view.reset(component.createWithInitialProperties({{"state", QVariant::fromValue(&state)}}));
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    outline = view->findChild<QQuickItem*>("notchOutline");
    ASSERT_NE(outline, nullptr);
    panel.setContent(qobject_cast<QQuickItem*>(view.get()));
    shell = std::make_unique<NotchShell>(state, panel, screens, panel.ownPointer());
    NotchShell* s = shell.get();
    QObject::connect(&state, &NotchState::layoutNeeded, s, [s] { s->layout(); });
    QObject::connect(&state, &NotchState::expandedChanged, s, [s](bool v) { s->hover().expandedChanged(v); });
    shell->layout();
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return panel.isExposed() && !panel.settling(); }));
  }
  void TearDown() override {
    shell.reset();
    view.reset();
    EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
    QmlWarnings::stop();
  }
  // Where the middle of the drawn outline is on the screen.
  double outlineCentre() const {
    return panel.x() + outline->mapToScene(QPointF(outline->width() / 2, 0)).x();
  }
  QRect frameFor(QSizeF content) const {
    return PanelGeometry::islandFrame(QPointF(640, 30), content, 4, 0).toAlignedRect();
  }

  TempHome home;
  QQmlEngine engine;
  NotchState state;
  OneScreen screens;
  NotchPanel panel;
  std::unique_ptr<QObject> view;
  QQuickItem* outline = nullptr;
  std::unique_ptr<NotchShell> shell;
};
}  // namespace

TEST_F(IslandWindow, IsExactlyWhatItDrawsAndGrowsBeforeOpeningAndShrinksAfterClosing) {
  // Closed: the empty pill below its gap, hung below the top panel; nothing else is mapped.
  EXPECT_EQ(state.closedSize(), QSizeF(160, 30));
  EXPECT_EQ(panel.geometry(), frameFor(QSizeF(160, 30)));
  EXPECT_EQ(panel.geometry(), QRect(560, 30, 160, 34));
  EXPECT_EQ(outlineCentre(), 640);

  // Opening: the window has its open size before the animation draws its first frame.
  state.setExpanded(true);
  const QSizeF open = state.openSize();
  EXPECT_EQ(open, QSizeF(480, 180));
  EXPECT_EQ(panel.geometry(), frameFor(open)) << "the window grows only after the animation started";
  ASSERT_TRUE(waitUntil([&] { return !panel.settling(); }));
  EXPECT_EQ(panel.geometry(), frameFor(open));
  EXPECT_EQ(outlineCentre(), 640);

  // Closing: the window keeps its open size while the outline shrinks, then fits the pill.
  state.setExpanded(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(panel.settling());
  EXPECT_EQ(panel.geometry(), frameFor(open)) << "the closing animation is cut off";
  bool stayed = true;
  ASSERT_TRUE(waitUntil([&] {
    // While it moves, what is drawn always fits in the window, and the middle stays put.
    const QRect needed = frameFor(panel.drawnSize());
    stayed = stayed && panel.geometry().contains(needed) && outlineCentre() == 640;
    return !panel.settling();
  }));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(panel.geometry(), frameFor(QSizeF(160, 30)));
}

TEST_F(IslandWindow, OwnCrossingEventsOpenAndCloseWhereThePointerCannotBeRead) {
  PointerSource& pointer = panel.ownPointer();
  EXPECT_LT(pointer.position().x(), -1000) << "before any event the pointer is nowhere near";
  shell->watchPointer(0.02);
  shell->hover().setHoverDelay(0.05);

  // Entering over the pill opens it after the delay.
  QEnterEvent enter(QPointF(80, 15), QPointF(80, 15), QPointF(640, 45));
  QCoreApplication::sendEvent(&panel, &enter);
  EXPECT_EQ(pointer.position(), QPointF(640, 45));
  ASSERT_TRUE(waitUntil([&] { return state.expanded(); })) << "did not open on entering";
  EXPECT_FALSE(panel.passThrough());

  // Leaving (a jump far away reports nothing else) closes it after the collapse delay.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&panel, &leave);
  EXPECT_LT(pointer.position().x(), -1000);
  EXPECT_TRUE(shell->hover().collapsePending());
  ASSERT_TRUE(waitUntil([&] { return !state.expanded(); })) << "did not close on leaving";
}
