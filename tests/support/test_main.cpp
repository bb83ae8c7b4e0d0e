#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThreadPool>

namespace {
// Qt Quick deletes the textures of images that went away at the next frame of any window. After a
// test closed the last window they stay queued, and the leak checker would count them at exit:
// draw one frame of a tiny window, as a running application's next frame would.
void drawOneLastFrame() {
  QQuickWindow window;
  bool drawn = false;
  QObject::connect(&window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
  window.setFlags(Qt::FramelessWindowHint);
  window.resize(1, 1);
  window.show();
  QDeadlineTimer deadline(10000);
  while (!drawn && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
}  // namespace

// Every test binary runs with a throw-away home, so nothing touches the real user's files.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TempHome home;
  QGuiApplication app(argc, argv);
  const int failed = RUN_ALL_TESTS();
  drawOneLastFrame();
  // Pool threads that expire while the leak checker stops the world can crash it: let them end first.
  QThreadPool::globalInstance()->waitForDone(30000);
  return failed;
}
