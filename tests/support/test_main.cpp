#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QGuiApplication>

// Every test binary runs with a throw-away home, so nothing touches the real user's files.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TempHome home;
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
