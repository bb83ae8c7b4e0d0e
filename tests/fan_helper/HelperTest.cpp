#include "fan_helper/Helper.h"
#include "smc/Fans.h"
#include "smc/HelperProtocol.h"
#include "smc/SimulatedSmc.h"

#include <gtest/gtest.h>

using namespace HelperProtocol;

namespace {
// A helper over a simulated controller with two fans, on a clock the test moves.
struct Rig {
  SimulatedSmc smc;
  double now = 1000;
  std::unique_ptr<Helper> helper;
  explicit Rig(bool firstForced = false) {
    smc.addFan({1200, 6000, 2000, 3000, firstForced, 2000});
    smc.addFan({1000, 5000, 2000, 0, false, 2000});
    smc.setTemperatures({50, 60});
    helper = std::make_unique<Helper>(smc, [this] { return now; });
  }
  bool forced(int i) { return smc.fans()[i].forced; }
};
}  // namespace

TEST(Helper, TakesOverFansLeftForcedAndResetsTheTestKey) {
  SimulatedSmc smc;
  smc.addFan({1200, 6000, 2000, 3000, true, 2000});
  bool wrote = false;
  SMC::unlockIfPresent(smc, &wrote);
  ASSERT_EQ(smc.testKey(), 1);
  Helper h(smc, [] { return 0.0; });
  EXPECT_FALSE(smc.fans()[0].forced);
  EXPECT_TRUE(h.forced().isEmpty());
  EXPECT_EQ(smc.testKey(), 0);
}

TEST(Helper, HeartbeatGatesSetFan) {
  Rig r;
  EXPECT_EQ(r.helper->setFan(0, 3000), kHeartbeatExpired) << "no heartbeat yet";
  r.helper->heartbeat();
  r.now += 30;
  EXPECT_EQ(r.helper->setFan(0, 3000), std::nullopt) << "30 s is still fresh";
  r.now += 1;
  EXPECT_EQ(r.helper->setFan(0, 3000), kHeartbeatExpired);
}

TEST(Helper, SetFanClampsToTheFansRangeAndSetsTheTestKey) {
  Rig r;
  r.helper->heartbeat();
  ASSERT_EQ(r.helper->setFan(0, 100), std::nullopt);
  EXPECT_EQ(r.smc.fans()[0].target, 1200);
  ASSERT_EQ(r.helper->setFan(1, 999999), std::nullopt);
  EXPECT_EQ(r.smc.fans()[1].target, 5000);
  EXPECT_EQ(r.helper->forced(), (QSet<qint64>{0, 1}));
  EXPECT_EQ(r.smc.testKey(), 1);
  ASSERT_EQ(r.helper->setAuto(0), std::nullopt);
  EXPECT_EQ(r.smc.testKey(), 1) << "fan 1 still held";
  r.helper->automaticAll();
  EXPECT_EQ(r.smc.testKey(), 0) << "released with the last fan";
  EXPECT_FALSE(r.forced(0) || r.forced(1));
}

TEST(Helper, UnknownFansAndUnforcedFans) {
  Rig r;
  r.helper->heartbeat();
  EXPECT_EQ(r.helper->setFan(7, 3000), kFanUnavailable);
  EXPECT_EQ(r.helper->setAuto(7), kFanUnavailable);
  EXPECT_EQ(r.helper->setFan(-1, 3000), kFanUnavailable);
  // A fan the controller shows forced, but this process never forced: nothing is written.
  r.smc.fans()[1].forced = true;
  r.smc.writes.clear();
  EXPECT_EQ(r.helper->setAuto(1), std::nullopt);
  EXPECT_TRUE(r.smc.writes.isEmpty());
  EXPECT_TRUE(r.forced(1));
}

TEST(Helper, RefusedWrites) {
  Rig r;
  r.helper->heartbeat();
  r.smc.refuseWrites("F0Tg");
  EXPECT_EQ(r.helper->setFan(0, 3000), kRefusedTarget);
  EXPECT_FALSE(r.forced(0)) << "mode written back at once";
  EXPECT_TRUE(r.helper->forced().isEmpty());
  r.smc.refuseWrites("F1Md");
  EXPECT_EQ(r.helper->setFan(1, 3000), kRefusedControl);
  EXPECT_EQ(r.smc.testKey(), 0) << "nothing held: the test key is put back";
}

TEST(Helper, HeatGuardTripsAt95AndReleasesBelow85) {
  Rig r;
  r.helper->heartbeat();
  ASSERT_EQ(r.helper->setFan(0, 4000), std::nullopt);
  struct Step {
    double hottest;
    bool tripped;
  } steps[] = {{94.9, false}, {95.0, true}, {90, true}, {85, true}, {84.9, false}};
  for (const auto& s : steps) {
    r.smc.setTemperatures({40, s.hottest});
    r.helper->watchdog();
    EXPECT_EQ(r.helper->heatTripped(), s.tripped) << s.hottest;
    if (s.tripped) {
      EXPECT_FALSE(r.forced(0)) << s.hottest;
      EXPECT_EQ(r.helper->setFan(0, 4000), kHeatPaused) << s.hottest;
    }
  }
  EXPECT_FALSE(r.forced(0)) << "released: fans stay automatic until the next command";
  EXPECT_EQ(r.helper->setFan(0, 4000), std::nullopt);
  EXPECT_TRUE(r.forced(0));
}

TEST(Helper, NoUsableSensorMeansNoManualControl) {
  Rig r;
  r.helper->heartbeat();
  r.smc.setTemperatures({2, 130});
  EXPECT_EQ(r.helper->setFan(0, 3000), kSensorsUnavailable);
  EXPECT_TRUE(r.helper->sensorsUnavailable());
  r.smc.setTemperatures({90});
  EXPECT_EQ(r.helper->setFan(0, 3000), kHeatPaused) << "counted as too hot until a reading is below 85";
  r.smc.setTemperatures({60});
  EXPECT_EQ(r.helper->setFan(0, 3000), std::nullopt);
}

TEST(Helper, WatchdogReturnsFansWhenTheHeartbeatIsLostAndThenExitsWhenIdle) {
  Rig r;
  r.helper->clientConnected();
  r.helper->heartbeat();
  ASSERT_EQ(r.helper->setFan(0, 3000), std::nullopt);
  r.now += 30;
  EXPECT_FALSE(r.helper->watchdog());
  EXPECT_TRUE(r.forced(0));
  r.now += 1;
  EXPECT_FALSE(r.helper->watchdog()) << "a client is still connected";
  EXPECT_FALSE(r.forced(0));
  r.helper->clientGone();
  r.now += 59;
  EXPECT_FALSE(r.helper->watchdog());
  r.now += 1;
  EXPECT_TRUE(r.helper->watchdog()) << "60 s without a client";
}

TEST(Helper, NoIdleExitWhileAFanCannotBeReturned) {
  Rig r;
  r.helper->heartbeat();
  ASSERT_EQ(r.helper->setFan(0, 3000), std::nullopt);
  r.smc.refuseWrites("F0Md");
  r.now += 120;
  EXPECT_FALSE(r.helper->watchdog());
  EXPECT_EQ(r.helper->forced(), QSet<qint64>{0}) << "kept, to be retried on every tick";
}

TEST(Helper, OneClientLeavingReturnsEveryFanAndClearsTheHeartbeat) {
  Rig r;
  r.helper->clientConnected();
  r.helper->clientConnected();
  r.helper->heartbeat();
  ASSERT_EQ(r.helper->setFan(0, 3000), std::nullopt);
  ASSERT_EQ(r.helper->setFan(1, 3000), std::nullopt);
  r.helper->clientGone();
  EXPECT_FALSE(r.forced(0) || r.forced(1));
  EXPECT_EQ(r.helper->setFan(0, 3000), kHeartbeatExpired);
}

TEST(Helper, FansReplyIsTheJsonArray) {
  SimulatedSmc empty;
  Helper h(empty, [] { return 0.0; });
  EXPECT_EQ(h.fans(), "[]");
  Rig r;
  const auto fans = Fans::fromJson(r.helper->fans());
  ASSERT_TRUE(fans);
  EXPECT_EQ(fans->size(), 2);
}
