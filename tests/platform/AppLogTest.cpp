#include "platform/AppLog.h"
#include "platform/Paths.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace {
QByteArray logText(const QString& name) {
  QFile f(Paths::logFolder() + "/" + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// A log that reaches its cap becomes the one old copy; the file starts afresh.
TEST(AppLog, RotatesAtItsSizeKeepingOneOldCopy) {
  TempHome home;
  FakeClock clock;
  const QString longText = QString(2000, u'x');
  qint64 total = 0;
  int i = 0;
  // Lines that differ, so none is held back as a repeat; enough for two rotations.
  while (total < 3 * kAppLogMaxBytes) {
    appLog("sync.log", QString::number(i++) + longText);
    total += 2020;
  }
  const QString log = Paths::logFolder() + "/sync.log";
  EXPECT_LE(QFileInfo(log).size(), kAppLogMaxBytes + 2100);
  EXPECT_GE(QFileInfo(log + ".1").size(), kAppLogMaxBytes);
  EXPECT_LE(QFileInfo(log + ".1").size(), kAppLogMaxBytes + 2100);
  EXPECT_FALSE(QFileInfo::exists(log + ".2"));
  EXPECT_TRUE(logText("sync.log").trimmed().endsWith((QString::number(i - 1) + longText).toUtf8()));
}

// One connection after another from a flooding peer: a few lines, then one line saying how many were
// left out once the window has passed. Other lines and other files are not held back.
TEST(AppLog, RepeatedLinesFromOneSourceAreLimited) {
  TempHome home;
  FakeClock clock;
  for (int i = 0; i < 2761; ++i) appLog("sync.log", "local connection closed: no proof in time");
  appLog("sync.log", "paired a new group");
  for (int i = 0; i < 20; ++i) appLog("sync.log", QStringLiteral("answer %1 refused").arg(i), "10.0.0.7");
  appLog("lock.log", "local connection closed: no proof in time");
  QByteArray text = logText("sync.log");
  EXPECT_EQ(text.count("no proof in time"), kAppLogBurst);
  EXPECT_EQ(text.count("refused"), kAppLogBurst);
  EXPECT_TRUE(text.contains("paired a new group"));
  EXPECT_EQ(logText("lock.log").count("no proof in time"), 1);

  clock.advance(kAppLogWindowSeconds);
  appLog("sync.log", "local connection closed: no proof in time");
  text = logText("sync.log");
  EXPECT_TRUE(text.contains(
      QByteArray(QByteArray::number(2761 - kAppLogBurst) + " more like the next line were left out")))
      << text.constData();
  EXPECT_EQ(text.count("no proof in time"), kAppLogBurst + 1);
}
