// The real application in its demonstration mode on a virtual X server: the simulated fans show
// in the open island's header, and a click on the fans button (xdotool) opens the fan panel.
// Screenshots go to <build>/artifacts/. Skipped, with the reason printed, without Xvfb or xdotool.
#include "settings/AppSettings.h"
#include "support/TempHome.h"
#include "support/XSession.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <cstdio>
#include <optional>

namespace {
QString app() {
  return qEnvironmentVariable("QM_BINARY_DIR") + "/src/quillmaren";
}

void save(const QImage& image, const QString& name) {
  const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
  QDir().mkpath(dir);
  image.save(dir + "/" + name);
}

int light(QRgb p) {
  return std::min({qRed(p), qGreen(p), qBlue(p)});
}

// The open header's rightmost drawn pixel right of the centre: the end of the fans button.
std::optional<QPoint> headerRightEnd(const QImage& image) {
  const int cx = image.width() / 2;
  std::optional<QPoint> end;
  for (int y = 6; y < 56; ++y)
    for (int x = cx + 40; x < std::min(image.width(), cx + 420); ++x)
      if (light(image.pixel(x, y)) > 110 && (!end || x > end->x())) end = QPoint(x, y);
  return end;
}

// A faint plate at least `width` wide below the header (the fan panel's background): the row it
// starts on, or nothing.
std::optional<int> plateRow(const QImage& image, int width, int fromY) {
  const int cx = image.width() / 2;
  for (int y = fromY; y < std::min(image.height(), 420); ++y) {
    int run = 0;
    for (int x = cx - 300; x < cx + 300; ++x) {
      const QRgb p = image.pixel(x, y);
      const bool faint =
          light(p) >= 8 && qMax(qRed(p), qMax(qGreen(p), qBlue(p))) <= 40 && qAbs(qRed(p) - qBlue(p)) < 6;
      run = faint ? run + 1 : 0;
      if (run >= width) return y;
    }
  }
  return std::nullopt;
}
}  // namespace

TEST(IslandFans, DemonstrationFansOpenFromTheIsland) {
  ASSERT_TRUE(QFile::exists(app())) << app().toStdString();
  const XSession::ChildRun run = XSession::runOnX("IslandFansOnX.*");
  if (!run.skipped.isEmpty()) {
    std::printf("SKIPPED: %s\n", qPrintable(run.skipped));
    GTEST_SKIP() << run.skipped.toStdString();
  }
  std::printf("%s\n", run.output.constData());
  ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << "the child ran no test";
}

TEST(IslandFansOnX, ClickTheFansButton) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by IslandFans on its X server";
  AppSettings::shared().setOnboardingDone(true);
  AppSettings::shared().setExpandMode(ExpandMode::click);
  AppSettings::shared().setSystemLoad(true);
  // No module section: below the header only the fan panel can draw a wide plate.
  ModuleSet all;
  for (const ModuleID m : ModuleID::allCases()) all.insert(m);
  AppSettings::shared().setDisabled(all);

  QProcess island;
  island.setProcessChannelMode(QProcess::MergedChannels);
  island.start(app(), {"--demo"});
  ASSERT_TRUE(island.waitForStarted(10000));
  QDeadlineTimer up(30000);
  while (!XSession::xdotool({"search", "--onlyvisible", "--name", "^Quillmaren$"}) && !up.hasExpired())
    XSession::pause(200);
  XSession::pause(1500);

  // Open the island with a click on it; the simulated fans are read on the next ticks.
  const int cx = XSession::grab().width() / 2;
  ASSERT_TRUE(XSession::xdotool({"mousemove", QString::number(cx), "14"}));
  XSession::pause(400);
  ASSERT_TRUE(XSession::xdotool({"click", "1"}));
  std::optional<QPoint> end;
  QDeadlineTimer opened(30000);
  while (!(end = headerRightEnd(XSession::grab())) && !opened.hasExpired()) XSession::pause(300);
  XSession::pause(800);
  const QImage open = XSession::grab();
  save(open, "e2e-fans-header.png");
  end = headerRightEnd(open);
  ASSERT_TRUE(end) << "no fans button in the open island; app said: " << island.readAll().toStdString();
  EXPECT_FALSE(plateRow(open, 250, end->y() + 20)) << "the fan panel shows before it was asked for";

  // The fans button: its speed text ends the header; its rotor sits a little further left.
  ASSERT_TRUE(XSession::xdotool({"mousemove", QString::number(end->x() - 10), QString::number(end->y())}));
  XSession::pause(400);
  ASSERT_TRUE(XSession::xdotool({"click", "1"}));
  std::optional<int> plate;
  QDeadlineTimer shown(15000);
  while (!(plate = plateRow(XSession::grab(), 250, end->y() + 20)) && !shown.hasExpired())
    XSession::pause(300);
  XSession::pause(600);
  save(XSession::grab(), "e2e-fan-panel.png");
  EXPECT_TRUE(plate) << "no fan panel after the click";

  // Again: the panel closes.
  ASSERT_TRUE(XSession::xdotool({"click", "1"}));
  QDeadlineTimer hidden(15000);
  while (plateRow(XSession::grab(), 250, end->y() + 20) && !hidden.hasExpired()) XSession::pause(300);
  EXPECT_FALSE(plateRow(XSession::grab(), 250, end->y() + 20)) << "the fan panel stayed after a second click";
  XSession::stop(island);
}
