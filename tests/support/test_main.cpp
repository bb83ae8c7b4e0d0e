#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QThreadPool>

// Every test binary runs with a throw-away home, so nothing touches the real user's files.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TempHome home;
  QGuiApplication app(argc, argv);
  const int failed = RUN_ALL_TESTS();
  // Pool threads that expire while the leak checker stops the world can crash it: let them end first.
  QThreadPool::globalInstance()->waitForDone(30000);
  return failed;
}
