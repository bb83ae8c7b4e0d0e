/*
 * Shared support for tests that draw the island's QML in a panel and check it by item, pixel and
 * screenshot. SetUp builds the QML root on a NotchState and a NotchView; a test then edits the
 * view's inputs or the shell and calls shot(), which refreshes the view, lets animations run and
 * grabs the panel. Drawn items are looked up with findItem(), pictures are searched with holds(),
 * and pointer events go in through mouse(). AppSettings::shared() is common to the tests of a
 * process and TearDown does not restore it, so a test that changes settings SetUp does not reset
 * has to put them back itself.
 */
#pragma once
// The island's QML drawn offscreen from fixture records, with screenshots under
// <build>/artifacts/island-<name>.png.
#include "IslandFixture.h"
#include "app/QmlModule.h"
#include "notch/NotchView.h"
#include "settings/AppSettings.h"
#include "store/NotchState.h"
#include "support/Artefacts.h"
#include "support/FramePanel.h"
#include "support/QmlWarnings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

using namespace island;

namespace island {
// Long enough for the slowest opening spring and the entrance fades to end.
inline void settle(int ms = 1600) {
  QElapsedTimer t;
  t.start();
  // Events are handled in slices of up to 20 ms, which keeps animations running; a plain sleep
  // would freeze them.
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // outside exec() too
  }
}

// The item of that name anywhere under `root` (delegates are not QObject children).
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
  // Null is accepted, so the result of a failed qobject_cast can be passed straight in.
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* hit = findItem(child, name)) return hit;
  return nullptr;
}

// True when the picture holds a pixel close to `colour`.
inline bool holds(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Each channel may differ by at most 11: against white, 244 matches and 243 does not. Alpha
      // is not compared.
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
          std::abs(c.blue() - colour.blue()) < 12)
        return true;
    }
  return false;
}

// Pointer input sent straight to a window, as the platform would deliver it.
inline void mouse(QWindow& w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  // These are the buttons still down after the event, so a release reports none; a move reports
  // none either, which makes it a hover and not a drag.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                    ? Qt::NoButton
                                    : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(at), QPointF(at), w.mapToGlobal(QPointF(at)),
                type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}
inline void click(QWindow& w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonPress, at, button);
  mouse(w, QEvent::MouseButtonRelease, at, button);
}
inline void doubleClick(QWindow& w, QPoint at) {
  click(w, at);
  // The second press arrives as a press and then a double-click event, and one release ends both.
  mouse(w, QEvent::MouseButtonPress, at);
  mouse(w, QEvent::MouseButtonDblClick, at);
  mouse(w, QEvent::MouseButtonRelease, at);
}
}  // namespace island

class IslandScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    QmlWarnings::start();
    AppSettings::shared().setDisabled({});
    AppSettings::shared().setModules(ModuleID::allCases());
    QmlModule::prepare(engine);
    shell.setIsland(true);
    shell.setNotch(QSizeF(185, 32));
    view = std::make_unique<NotchView>(AppSettings::shared(), actions);
    QQmlComponent component(&engine, QmlModule::url("NotchPlaceholder.qml"));
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, where root may
    // then be null.
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // Both are set at creation, before the bindings first run. They are plain pointers, so shell
    // and view must outlive root.
    root.reset(component.createWithInitialProperties(
        {{"state", QVariant::fromValue(&shell)}, {"view", QVariant::fromValue(view.get())}}));
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    panel.setColor(QColor("#2050A0"));  // a desktop-blue backdrop, so the island's edge shows
    panel.setContent(qobject_cast<QQuickItem*>(root.get()));
    // The tall-panel test repeats the 700 and the 4 in its height bound; change them together.
    panel.placePanel(QRectF(0, 0, 720, 700), QSizeF(185, 32), 4);
    panel.show();
  }
  void TearDown() override {
    root.reset();
    // Views the island let go of are deleted on the next turn of the event loop: run it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QmlWarnings::stop();
  }

  QImage shot(const QString& name) {
    view->refresh();
    settle();
    const QImage image = panel.grabWindow();
    image.save(artefacts() + "/island-" + name + ".png");
    return image;
  }

  void busy() {
    const WatchItem claude = item("Claude");
    WatchItem make = item("make", WatchItem::Kind::dev);
    make.symbolName = "hammer.fill";
    ItemState build = state(make, 1);
    build.jobs[0].title = "make -j8 release";
    build.jobs[0].detail = "42%";
    build.jobs[0].progress = 0.42;
    build.jobs[0].url = QUrl("https://ci.example.org/jobs/7");
    IslandInputs& in = view->edit();
    in.items = {claude, make};
    in.states = {state(claude, 2, 1), build};
    in.alerts = {alert("gl-1")};
    // End and total are both 25 minutes, so the countdown starts full.
    in.timerEnd = QDateTime::currentDateTimeUtc().addSecs(25 * 60);
    in.timerTotal = 25 * 60;
    CalEvent standup;
    standup.id = "standup";
    standup.title = "Stand-up";
    standup.calendar = "Work";
    standup.color = QColor(100, 210, 255);
    // Started 5 minutes ago and lasting 15, so it is under way with 10 minutes left.
    standup.start = QDateTime::currentDateTimeUtc().addSecs(-300);
    standup.end = standup.start.addSecs(900);
    standup.link = QUrl("https://meet.example.org/standup");
    // The copy keeps the calendar and colour; its link is cleared, so one event has a link and the
    // other has none.
    CalEvent review = standup;
    review.id = "review";
    review.title = "Design review";
    review.link.reset();
    review.start = standup.end.addSecs(3600);
    review.end = review.start.addSecs(1800);
    in.events = {standup, review};
    // Only the report is written to disk; gone.png is a path nothing was written to, so the shelf
    // also holds a missing file.
    in.shelf = {QUrl::fromLocalFile(home.write("Desktop/report.pdf", "%PDF")),
                QUrl::fromLocalFile(home.path() + "/Desktop/gone.png")};
  }

  // Members are destroyed in reverse order: view goes before the actions it was built with, and
  // the engine and home outlast the QML.
  TempHome home;
  QQmlEngine engine;
  NotchState shell;
  RecordingActions actions;
  std::unique_ptr<NotchView> view;
  std::unique_ptr<QObject> root;
  FramePanel panel;
};
