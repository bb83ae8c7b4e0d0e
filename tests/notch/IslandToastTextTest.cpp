// Toasts in the island on a real X server, in English and German: titles are shown whole.
// Pictures go to <build>/artifacts/island-toast-<what>-<language>.png; skipped without Xvfb.
#include "IslandScreens.h"
#include "app/AppDelegate.h"
#include "l10n/L10n.h"
#include "support/XSession.h"

TEST(IslandToastText, OnTheirOwnXServer) {
  QM_EXPECT_CHILD_ON_X("IslandToastTextOnX.*");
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
  QM_EXPECT_CHILD_ON_X("IslandMetersOnX.*");
}

using IslandMetersOnX = IslandScreens;

// A full load shows "100" whole inside its ring, with room between the figure and the ring, in
// both renderers' pictures.
TEST_F(IslandMetersOnX, AFullLoadReadsWholeInsideItsRing) {
  if (qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "run by IslandMeters on its X server";
  AppSettings::shared().setSystemLoad(true);
  view->edit().load = qMakePair(1.0, 0.42);
  shell.setExpanded(true);
  const QImage open = shot("meters-full");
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
  open.copy(r.toAlignedRect().adjusted(-4, -4, 40, 4))
      .scaled(QSize(int(r.width() + 44) * 6, int(r.height() + 8) * 6))
      .save(artefacts() + "/island-meters-full-ring.png");
  shell.setExpanded(false);
}
