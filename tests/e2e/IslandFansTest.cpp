// The real application in its demonstration mode on a virtual X server: the simulated fans show
// in the open island's header, and a click on the fans button (xdotool) opens the fan panel.
// Screenshots go to <build>/artifacts/, in English and German. Skipped, with the reason printed,
// without Xvfb or xdotool.
#include "l10n/L10n.h"
#include "platform/Prefs.h"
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

// Whether row y holds a faint plate at least `width` wide (the fan panel's background).
bool plateOn(const QImage& image, int width, int y) {
  const int cx = image.width() / 2;
  int run = 0;
  for (int x = cx - 300; x < cx + 300; ++x) {
    const QRgb p = image.pixel(x, y);
    const bool faint =
        light(p) >= 8 && qMax(qRed(p), qMax(qGreen(p), qBlue(p))) <= 40 && qAbs(qRed(p) - qBlue(p)) < 6;
    run = faint ? run + 1 : 0;
    if (run >= width) return true;
  }
  return false;
}

// The first row from `fromY` down that holds the plate, or nothing.
std::optional<int> plateRow(const QImage& image, int width, int fromY) {
  for (int y = fromY; y < std::min(image.height(), 420); ++y)
    if (plateOn(image, width, y)) return y;
  return std::nullopt;
}

// How many rows down from `top` the plate reaches (rows that still hold its wide run, with a few
// rows of text or slider allowed between).
int plateHeight(const QImage& image, int top) {
  int last = top, gap = 0;
  for (int y = top; y < std::min(image.height(), 420) && gap < 30; ++y) {
    if (plateOn(image, 250, y)) {
      last = y;
      gap = 0;
    } else {
      ++gap;
    }
  }
  return last - top + 1;
}
}  // namespace

TEST(IslandFans, DemonstrationFansOpenFromTheIsland) {
  ASSERT_TRUE(QFile::exists(app())) << app().toStdString();
  QM_EXPECT_CHILD_ON_X("IslandFansOnX.*");
}

TEST(IslandFansOnX, ClickTheFansButton) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by IslandFans on its X server";
  AppSettings::shared().setOnboardingDone(true);
  AppSettings::shared().setExpandMode(ExpandMode::click);
  AppSettings::shared().setSystemLoad(true);
  // No module section: below the header only the fan panel can draw a wide plate.
  // Fan control was switched on before: the demonstration's stand-in helper takes it at once.
  Prefs::standard().set("fanControlEnabled", true);
  ModuleSet all;
  for (const ModuleID m : ModuleID::allCases()) all.insert(m);
  AppSettings::shared().setDisabled(all);

  // In English, then, for the header and the panel, in German (chosen in the preferences the
  // application reads): the second language's pictures are named with its code.
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    L10n::setChoice(language);
    const QString suffix = language == "en" ? QString() : "-" + language;
    QProcess island;
    island.setProcessChannelMode(QProcess::MergedChannels);
    island.start(app(), {"--demo"});
    ASSERT_TRUE(island.waitForStarted(10000));
    QDeadlineTimer up(XSession::kStartMs);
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
    save(open, "e2e-fans-header" + suffix + ".png");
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
    save(XSession::grab(), "e2e-fan-panel" + suffix + ".png");
    ASSERT_TRUE(plate) << "no fan panel after the click";
    // Its two fan rows with their sliders and the presets, not only the switch-on control.
    EXPECT_GE(plateHeight(XSession::grab(), *plate), 75) << "the fan rows are missing";
    // The presets and the slider below are found at English places: once is enough.
    if (language != "en") {
      XSession::stop(island);
      continue;
    }

    // "Max": the simulated fans are forced through the stand-in helper, and the fans button takes
    // the accent colour (cyan without one) of forced fans.
    const QImage rows = XSession::grab();
    const int presetTop = *plate + 60, presetBottom = *plate + 90;
    std::optional<QPoint> max;
    for (int y = presetTop; y < presetBottom; ++y)
      for (int x = rows.width() / 2 + 120; x < rows.width() / 2 + 300; ++x)
        if (light(rows.pixel(x, y)) > 110 && (!max || x > max->x())) max = QPoint(x, y);
    ASSERT_TRUE(max) << "no presets under the fan rows";
    ASSERT_TRUE(XSession::xdotool({"mousemove", QString::number(max->x() - 8), QString::number(max->y())}));
    XSession::pause(300);
    ASSERT_TRUE(XSession::xdotool({"click", "1"}));
    auto cyanHeader = [&] {
      const QImage image = XSession::grab();
      for (int y = 8; y < 48; ++y)
        for (int x = image.width() / 2 + 40; x < image.width() / 2 + 420; ++x) {
          const QRgb p = image.pixel(x, y);
          if (qRed(p) < 90 && qGreen(p) > 180 && qBlue(p) > 180) return true;
        }
      return false;
    };
    QDeadlineTimer forced(20000);
    while (!cyanHeader() && !forced.hasExpired()) XSession::pause(300);
    save(XSession::grab(), "e2e-fans-max.png");
    EXPECT_TRUE(cyanHeader()) << "the fans button never showed forced fans";

    // Back to automatic, then the button again: the panel closes.
    ASSERT_TRUE(XSession::xdotool({"mousemove", QString::number(max->x() - 90), QString::number(max->y())}));
    XSession::pause(300);
    ASSERT_TRUE(XSession::xdotool({"click", "1"}));
    ASSERT_TRUE(XSession::xdotool({"mousemove", QString::number(end->x() - 10), QString::number(end->y())}));
    XSession::pause(300);
    ASSERT_TRUE(XSession::xdotool({"click", "1"}));
    QDeadlineTimer hidden(15000);
    while (plateRow(XSession::grab(), 250, end->y() + 20) && !hidden.hasExpired()) XSession::pause(300);
    EXPECT_FALSE(plateRow(XSession::grab(), 250, end->y() + 20))
        << "the fan panel stayed after a second click";

    // A fan slider dragged far below the island holds it open until let go; then the pointer, away,
    // closes it.
    ASSERT_TRUE(XSession::xdotool({"click", "1"}));  // the fans button again
    QDeadlineTimer again(15000);
    while (!(plate = plateRow(XSession::grab(), 250, end->y() + 20)) && !again.hasExpired())
      XSession::pause(300);
    ASSERT_TRUE(plate) << "no fan panel after the third click";
    // On a loaded machine the panel's rows may still be sliding in, and in automatic mode the knob
    // follows its fan's speed: the knob counts once two looks in a row find it on the same row (a
    // press anywhere on the slider's track starts the drag below). The plate is found again in each
    // look, since the first sight of it may be mid-slide.
    std::optional<QPoint> knob, seen;
    for (QDeadlineTimer settled(30000); !knob && !settled.hasExpired();) {
      XSession::pause(300);
      const QImage image = XSession::grab();
      if (const auto now = plateRow(image, 250, end->y() + 20)) plate = now;
      std::optional<QPoint> found;
      for (int y = *plate + 10; y < *plate + 30 && !found; ++y)
        for (int x = cx - 100; x < cx + 140 && !found; ++x)
          if (light(image.pixel(x, y)) > 180) found = QPoint(x + 5, y + 4);
      if (found && seen && qAbs(found->y() - seen->y()) <= 3 && qAbs(found->x() - seen->x()) <= 20)
        knob = found;
      seen = found;
    }
    if (!knob) save(XSession::grab(), "e2e-fans-no-knob.png");
    ASSERT_TRUE(knob) << "no slider knob in the first fan row";
    ASSERT_TRUE(XSession::xdotool({"mousemove", QString::number(knob->x()), QString::number(knob->y())}));
    XSession::pause(300);
    ASSERT_TRUE(XSession::xdotool({"mousedown", "1"}));
    for (int y = knob->y(); y <= 620; y += 40) {
      XSession::xdotool({"mousemove", QString::number(knob->x() + 30), QString::number(y)});
      XSession::pause(40);
    }
    XSession::pause(1500);  // five times the collapse delay
    save(XSession::grab(), "e2e-fan-slider-dragged-away.png");
    EXPECT_TRUE(plateRow(XSession::grab(), 250, end->y() + 20))
        << "the island closed under the slider's drag";
    ASSERT_TRUE(XSession::xdotool({"mouseup", "1"}));
    QDeadlineTimer closed(15000);
    while (plateRow(XSession::grab(), 250, end->y() + 20) && !closed.hasExpired()) XSession::pause(300);
    EXPECT_FALSE(plateRow(XSession::grab(), 250, end->y() + 20))
        << "the island stayed open after the drag ended away";
    XSession::stop(island);
  }
  L10n::setChoice("");
}
