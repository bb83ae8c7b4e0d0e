// A fan slider held in the open island, through the composed application: the fan panel's drag
// reaches the hover controller, which keeps the island open while the pointer is away and looks
// at the pointer again once the slider is let go.
#include "app/AppDelegate.h"
#include "app/NotchShell.h"
#include "fans/FanStore.h"
#include "settings/AppSettings.h"
#include "store/Model.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "ui/fans/FanPanelModel.h"

#include <gtest/gtest.h>
#include <QCursor>

TEST(ShellDrag, AFanSliderHeldPastTheIslandKeepsItOpenUntilReleased) {
  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  AppSettings::shared().setOnboardingDone(true);
  AppDelegate::Options options;
  options.systemServices = false;
  options.demo = true;  // the simulated machine's fans
  AppDelegate delegate(options);
  delegate.launch();
  ASSERT_NE(delegate.fans(), nullptr);
  ASSERT_NE(delegate.shell(), nullptr);
  const std::optional<QRectF> island = delegate.shell()->notchRect();
  ASSERT_TRUE(island);
  ASSERT_FALSE(island->contains(QCursor::pos())) << "the pointer must be away from the island";
  FanPanelModel fans;
  fans.setStore(delegate.fans());
  Model& model = delegate.model();
  model.setExpanded(true);

  // The slider is grabbed and dragged far past the island.
  fans.begin(0);
  delegate.shell()->localMouse(HoverController::Mouse::LeftDragged);
  scheduler.advance(2);
  EXPECT_TRUE(model.expanded()) << "the island collapsed under the drag";

  // Let go away from the island: it closes after the usual delay.
  fans.end(0, 50, false);
  scheduler.advance(0);
  EXPECT_TRUE(delegate.shell()->hover().collapsePending()) << "the pointer was not looked at again";
  scheduler.advance(HoverController::kCollapseDelay + 0.05);
  EXPECT_FALSE(model.expanded());
}
