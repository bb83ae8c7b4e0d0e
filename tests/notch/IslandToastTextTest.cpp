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
