#include "app/NotchPanel.h"
#include "app/PanelPointer.h"
#include "app/QmlModule.h"
#include "store/NotchState.h"
#include "support/FakeClock.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QWindow>

namespace {
// Loads one top-level view and fails on any warning while loading and showing it.
class QmlViews : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    QmlWarnings::start();
    QmlModule::prepare(engine);
  }
  void TearDown() override { QmlWarnings::stop(); }

  TempHome home;
  QQmlEngine engine;
  NotchState state;
};
}  // namespace

TEST_P(QmlViews, LoadsWithoutWarnings) {
  const QString file = GetParam();
  QQmlComponent component(&engine, QmlModule::url(file));
  ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
  const bool notch = file == "NotchPlaceholder.qml";
  std::unique_ptr<QObject> view(
      notch ? component.createWithInitialProperties({{"state", QVariant::fromValue(&state)}})
            : component.create());
  ASSERT_NE(view, nullptr) << component.errorString().toStdString();

  NotchPanel panel;
  if (auto* item = qobject_cast<QQuickItem*>(view.get())) {
    // Hosted in the panel as the notch view will be.
    panel.setContent(item);
    panel.placePanel(QRectF(0, 0, 720, 760), QSizeF(160, 30), 4);
    panel.show();
    state.setExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(state.openSize(), QSizeF(480, 180));
    EXPECT_EQ(item->size(), QSizeF(720, 760));
  } else if (auto* window = qobject_cast<QWindow*>(view.get())) {
    window->show();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(QmlWarnings::list().isEmpty()) << QmlWarnings::list().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(TopLevel, QmlViews,
                         ::testing::Values("NotchPlaceholder.qml", "SettingsWindow.qml",
                                           "OnboardingWindow.qml", "BrowserGuideWindow.qml"),
                         [](const auto& info) {
                           return QString(info.param).section('.', 0, 0).toStdString();
                         });

TEST(QmlModule, DesignConstantsAreOneSingleton) {
  QQmlEngine engine;
  QmlModule::prepare(engine);
  QQmlComponent c(&engine);
  c.setData(
      "import QtQuick\nimport Quillmaren\nQtObject { property int p: Design.padding; "
      "property int w: Design.settingsWidth }",
      QUrl("qrc:/smoke.qml"));
  std::unique_ptr<QObject> o(c.create());
  ASSERT_NE(o, nullptr) << c.errorString().toStdString();
  EXPECT_EQ(o->property("p").toInt(), 12);
  EXPECT_EQ(o->property("w").toInt(), 860);
}

// The panel's window covers what the island draws: it grows at once for the open island, keeps the
// open size while the closing animation runs and then shrinks back, the content staying where it is
// on the screen all along.
TEST(NotchPanelWindow, IsTheSizeOfWhatIsDrawnAndShrinksAfterClosing) {
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  QQuickItem content;
  NotchPanel panel;
  panel.setContent(&content);
  ASSERT_FALSE(NotchPanel::compositing());  // no room for a shadow here
  panel.placePanel(QRectF(100, 0, 720, 760), QSizeF(160, 30), 4);
  const QRect closed(280, 4, 160, 30);  // in the panel
  EXPECT_EQ(panel.windowArea(), closed);
  EXPECT_EQ(panel.geometry(), closed.translated(100, 0));
  EXPECT_EQ(content.position(), QPointF(-280, -4));
  EXPECT_EQ(content.size(), QSizeF(720, 760));

  panel.placePanel(QRectF(100, 0, 720, 760), QSizeF(480, 300), 4);
  const QRect open(120, 4, 480, 300);
  EXPECT_EQ(panel.windowArea(), open);
  EXPECT_EQ(content.position(), QPointF(-120, -4));
  EXPECT_EQ(panel.mapToGlobal(content.mapToScene(QPointF(360, 4)).toPoint()), QPoint(460, 4))
      << "the island's top centre moved on the screen";

  panel.placePanel(QRectF(100, 0, 720, 760), QSizeF(160, 30), 4);
  scheduler.advance(NotchPanel::kShrinkAfter - 0.1);
  EXPECT_EQ(panel.windowArea(), open) << "shrank while the closing animation runs";
  // Something else changes on the way: the wait starts again with its animation.
  panel.placePanel(QRectF(100, 0, 720, 760), QSizeF(200, 30), 4);
  scheduler.advance(0.2);
  EXPECT_EQ(panel.windowArea(), open);
  scheduler.advance(NotchPanel::kShrinkAfter);
  EXPECT_EQ(panel.windowArea(), QRect(260, 4, 200, 30));
  EXPECT_EQ(panel.geometry(), QRect(360, 4, 200, 30));
  EXPECT_EQ(panel.mapToGlobal(content.mapToScene(QPointF(360, 4)).toPoint()), QPoint(460, 4));

  // A card toast below the island: the window reaches down to it.
  panel.setCardMask(QRectF(200, 50, 320, 80));
  EXPECT_EQ(panel.windowArea(), QRect(200, 4, 320, 126));
  // Another screen: placed afresh there.
  panel.setCardMask(QRectF());
  panel.placePanel(QRectF(2000, 0, 720, 760), QSizeF(160, 30), 4);
  EXPECT_EQ(panel.geometry(), QRect(2280, 4, 160, 30));
}

// Under XWayland the pointer is known only over the panel's window: its crossings say where it is,
// and once it has left it is nowhere near the island; a release outside after a drag counts as out.
TEST(PanelPointer, FollowsTheWindowsOwnCrossings) {
  QWindow window;
  window.setGeometry(500, 0, 200, 40);
  PanelPointer pointer(&window);
  QObject context;
  int moves = 0;
  ASSERT_TRUE(pointer.watchMotion(&context, [&] { ++moves; }));
  EXPECT_EQ(pointer.position(), QPointF(PanelPointer::kAway, PanelPointer::kAway));

  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(510, 10));
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_EQ(pointer.position(), QPointF(510, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 12), QPointF(20, 12), QPointF(520, 12), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
  EXPECT_EQ(pointer.position(), QPointF(520, 12));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&window, &leave);
  EXPECT_FALSE(pointer.inside());
  EXPECT_EQ(pointer.position(), QPointF(PanelPointer::kAway, PanelPointer::kAway));
  EXPECT_EQ(moves, 3);

  // Dragged from inside to below the window: followed while the button is held, out on release.
  QCoreApplication::sendEvent(&window, &enter);
  QMouseEvent drag(QEvent::MouseMove, QPointF(20, 200), QPointF(20, 200), QPointF(520, 200), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drag);
  EXPECT_EQ(pointer.position(), QPointF(520, 200));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 200), QPointF(20, 200), QPointF(520, 200),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &release);
  EXPECT_FALSE(pointer.inside());
}
