// Toasts in the island on a real X server under openbox, in English and German: titles are shown
// whole; the load meters and the island's rounded edges drawn by the software renderer. Pictures go
// to <build>/artifacts/island-*-<language>.png; skipped without Xvfb or openbox.
#include "IslandScreens.h"
#include "app/AppDelegate.h"
#include "l10n/L10n.h"
#include "support/XSession.h"

namespace {
// The island's windows under a window manager, drawn by the software renderer of machines without
// a GPU.
XSession::Desk softwareUnderOpenbox() {
  XSession::Desk desk;
  desk.windowManager = true;
  desk.env = {"QT_QUICK_BACKEND=software"};
  return desk;
}

// Part of a picture enlarged six times, pixel for pixel, so that its edges can be looked at.
QImage enlarged(const QImage& image, const QRect& part) {
  return image.copy(part).scaled(part.size() * 6);
}

// Pixels of the edge between the island and the blue backdrop that are neither: blended, as an
// antialiased edge draws them.
int blended(const QImage& image, const QRect& part) {
  int n = 0;
  for (int y = part.top(); y <= part.bottom(); ++y)
    for (int x = part.left(); x <= part.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const bool black = c.red() < 8 && c.green() < 8 && c.blue() < 8;
      const bool blue =
          std::abs(c.red() - 0x20) < 8 && std::abs(c.green() - 0x50) < 8 && std::abs(c.blue() - 0xA0) < 8;
      if (!black && !blue && c.blue() > c.red()) ++n;
    }
  return n;
}

// Where the island is drawn: the bounding box of its black.
QRect blackBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() < 8 && c.green() < 8 && c.blue() < 8) box |= QRect(x, y, 1, 1);
    }
  return box;
}
}  // namespace

TEST(IslandToastText, OnTheirOwnXServer) {
  QM_EXPECT_CHILD_ON_DESK("IslandToastTextOnX.*", softwareUnderOpenbox());
}

using IslandToastTextOnX = IslandScreens;

TEST_F(IslandToastTextOnX, UpdateAndTimerTitlesAreNotCut) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb")
    GTEST_SKIP() << "run by IslandToastText on its X server";
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    L10n::setChoice(language);
    Toast timer;
    timer.symbol = "timer";
    timer.tint = QColor(255, 159, 10);
    timer.title = L("Hết giờ");
    timer.subtitle = L("{0} phút", 25);
    const struct {
      const char* name;
      Toast toast;
    } cases[] = {{"update", AppDelegate::updateToast("1.10.0")}, {"timer", timer}};
    for (const auto& c : cases) {
      view->edit().toast = c.toast;
      shot(QString("toast-%1-%2").arg(c.name, language));
      QQuickItem* title = findItem(qobject_cast<QQuickItem*>(root.get()), "toastTitle");
      ASSERT_NE(title, nullptr);
      EXPECT_TRUE(title->isVisible());
      EXPECT_FALSE(title->property("truncated").toBool()) << c.name << ": " << c.toast.title.toStdString();
    }
    view->edit().toast.reset();
  }
  L10n::setChoice("");
}

TEST(IslandMeters, OnTheirOwnXServer) {
  QM_EXPECT_CHILD_ON_DESK("IslandMetersOnX.*", softwareUnderOpenbox());
}

using IslandMetersOnX = IslandScreens;

// A full load shows "100" whole inside its ring, with room between the figure and the ring; the
// closed and the open island's rounded corners are drawn smooth (antialiased) by the software
// renderer. In English and German.
TEST_F(IslandMetersOnX, AFullLoadReadsWholeInsideItsRingAndTheCornersAreSmooth) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by IslandMeters on its X server";
  ASSERT_EQ(qEnvironmentVariable("QT_QUICK_BACKEND"), "software");
  AppSettings::shared().setSystemLoad(true);
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(language.toStdString());
    L10n::setChoice(language);
    busy();  // the closed island shows chips, not the see-through idle pill
    view->edit().load = qMakePair(1.0, 0.42);
    shell.setExpanded(false);
    const QImage closed = shot("corners-closed-" + language);
    const QRect pill = blackBox(closed);
    ASSERT_FALSE(pill.isEmpty()) << "no island";
    const QRect closedCorners = pill.adjusted(-4, -2, 4, 4);
    enlarged(closed, closedCorners).save(artefacts() + "/island-corners-closed-" + language + ".png");
    EXPECT_GT(blended(closed, closedCorners), 8) << "the closed island's corners are jagged";

    shell.setExpanded(true);
    const QImage open = shot("meters-full-" + language);
    QQuickItem* figure = findItem(qobject_cast<QQuickItem*>(root.get()), "meterFigure");
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->property("text").toString(), "100");
    EXPECT_FALSE(figure->property("truncated").toBool());
    // The figure's drawn width leaves at least a pixel each side within the ring's inner circle.
    QQuickItem* ring = figure->parentItem();
    const double inner = ring->width() - 2 * ring->property("line").toDouble();
    EXPECT_LE(figure->property("contentWidth").toDouble(), inner - 2) << "the figure touches the ring";
    EXPECT_GE(figure->property("contentWidth").toDouble(), 9) << "shrunk past reading";
    const QRectF r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    enlarged(open, r.toAlignedRect().adjusted(-4, -4, 40, 4))
        .save(artefacts() + "/island-meters-full-ring-" + language + ".png");
    // The open island's lower corners.
    const QRect panel = blackBox(open);
    const QRect lowerLeft(panel.left() - 4, panel.bottom() - 30, 40, 36);
    enlarged(open, lowerLeft).save(artefacts() + "/island-corners-open-" + language + ".png");
    EXPECT_GT(blended(open, lowerLeft), 4) << "the open island's corner is jagged";
    shell.setExpanded(false);
  }
  L10n::setChoice("");
}
