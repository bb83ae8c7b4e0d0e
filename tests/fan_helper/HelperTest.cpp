/*
 * Runs Helper inside the test program, over a simulated controller or a temporary hwmon tree, with
 * a clock that is a plain variable, so half a minute of silence takes no real time. A test sends a
 * heartbeat, forces fans with setFan, then changes time, temperature, devices or allowed writes.
 * It then lets watchdog, clientGone or automaticAll react. Many checks look at both the
 * controller's state and the helper's own forced() set, because a fan can be manual without being
 * held by the helper.
 */
#include "fan_helper/Helper.h"
#include "smc/Fans.h"
#include "smc/HelperProtocol.h"
#include "smc/HwmonSmc.h"
#include "smc/SimulatedSmc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

using namespace HelperProtocol;

namespace {
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}
// A missing file differs from an empty one, because after a release the state file is expected to
// exist and be empty.
QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("<missing>");
}

// A helper over a simulated controller with two fans, on a clock the test moves.
struct Rig {
  SimulatedSmc smc;
  double now = 1000;
  std::unique_ptr<Helper> helper;
  explicit Rig(bool firstForced = false) {
    // The first two numbers are the fan's lowest and highest speed, on which the clamping test
    // relies; the fifth value says whether it starts out forced.
    smc.addFan({1200, 6000, 2000, 3000, firstForced, 2000});
    smc.addFan({1000, 5000, 2000, 0, false, 2000});
    smc.setTemperatures({50, 60});
    // The clock reads now through this, so a Rig has to stay where it was built.
    helper = std::make_unique<Helper>(smc, [this] { return now; });
  }
  // What the controller shows, whoever caused it; helper->forced() is what the helper itself
  // holds.
  bool forced(int i) { return smc.fans()[i].forced; }
};
}  // namespace

TEST(Helper, TakesOverFansLeftForcedAndResetsTheTestKey) {
  QTemporaryDir dir;
  const QString state = dir.path() + "/forced-fans";
  // For the simulated controller a fan is listed by its number, not by a device path as with
  // hwmon.
  write(state, "0\n");
  SimulatedSmc smc;
  smc.addFan({1200, 6000, 2000, 3000, true, 2000});
  bool wrote = false;
  // Leaves the test key at 1, as a run that ended without cleaning up would.
  SMC::unlockIfPresent(smc, &wrote);
  ASSERT_EQ(smc.testKey(), 1);
  Helper h(
      smc, [] { return 0.0; }, state);
  // Nothing but the constructor has run, so taking over leftover fans does not wait for a watchdog
  // tick.
  EXPECT_FALSE(smc.fans()[0].forced);
  EXPECT_TRUE(h.forced().isEmpty());
  EXPECT_EQ(smc.testKey(), 0);
  EXPECT_EQ(read(state), "");
}

TEST(Helper, AManualFanItDidNotForceIsLeftToItsController) {
  QTemporaryDir dir;
  const QString state = dir.path() + "/forced-fans";
  write(state, "1\n");  // an earlier run held fan 1; fan 0 is someone else's
  SimulatedSmc smc;
  smc.addFan({1200, 6000, 2000, 3000, true, 2000});
  smc.addFan({1200, 6000, 2000, 3000, true, 2000});
  Helper h(
      smc, [] { return 0.0; }, state);
  EXPECT_TRUE(smc.fans()[0].forced);
  EXPECT_FALSE(smc.fans()[1].forced);
  // Fan 0's mode must not be written at all: putting back the value it already has would count as
  // touching it too.
  EXPECT_FALSE(smc.writes.join(' ').contains("F0Md")) << smc.writes.join(' ').toStdString();
  h.automaticAll();
  EXPECT_TRUE(smc.fans()[0].forced) << "never ours to release";
}

namespace {
// A hwmon tree whose devices come, go and are renumbered between reads, as udev does.
struct HwmonTree {
  QTemporaryDir dir;
  QString root() const { return dir.path() + "/class"; }
  // A device with one fan under the name hwmonN, linked to its real folder like sysfs does.
  void add(const QString& hwmon, const QString& device, const QByteArray& enable) {
    const QString real = dir.path() + "/devices/" + device;
    QDir().mkpath(real);
    QDir().mkpath(root() + "/" + hwmon);
    // This link is what ties a fan to its hardware. It moves along when the hwmon folder is
    // renamed, so the device stays recognizable under a new number.
    QFile::link(real, root() + "/" + hwmon + "/device");
    put(hwmon, "fan1_input", "2000");
    put(hwmon, "fan1_max", "5000");
    put(hwmon, "pwm1", "100");
    put(hwmon, "pwm1_enable", enable);
    put(hwmon, "temp1_input", "50000");
  }
  void put(const QString& hwmon, const QString& file, const QByteArray& text) {
    write(root() + "/" + hwmon + "/" + file, text + "\n");
  }
  QByteArray enable(const QString& hwmon) { return read(root() + "/" + hwmon + "/pwm1_enable").trimmed(); }
  void remove(const QString& hwmon) { QDir(root() + "/" + hwmon).removeRecursively(); }
  void rename(const QString& from, const QString& to) {
    QDir().rename(root() + "/" + from, root() + "/" + to);
  }
};
}  // namespace

// The helper forces the fan of device "b" (then hwmon1); before it lets go, the tree changes. Only
// b's fan may be written back, wherever it now is; "other" is a fan some other program set manual.
TEST(Helper, ForcedFansAreFoundByDeviceWhenHwmonRenumbers) {
  struct Case {
    const char* name;
    std::function<void(HwmonTree&)> change;
    const char* bNow;  // where b's fan is afterwards, or nullptr when it has gone
  } cases[] = {
      {"a leaves, b becomes hwmon0",
       [](HwmonTree& t) {
         t.remove("hwmon0");
         t.rename("hwmon1", "hwmon0");
         t.add("hwmon1", "other", "1");
       },
       "hwmon0"},
      {"a device appears before b",
       [](HwmonTree& t) {
         t.rename("hwmon1", "hwmon2");
         t.rename("hwmon0", "hwmon1");
         t.add("hwmon0", "other", "1");
       },
       "hwmon2"},
      {"b leaves",
       [](HwmonTree& t) {
         t.remove("hwmon1");
         t.add("hwmon1", "other", "1");
       },
       nullptr},
  };
  // In the first case b's fan moves to hwmon0 and a foreign manual fan takes over hwmon1.
  // Releasing by the remembered number would switch the stranger to 2 and leave b at 1; releasing
  // by device gives b 2 and keeps the stranger at 1.
  for (const auto& c : cases) {
    HwmonTree t;
    t.add("hwmon0", "a", "2");
    t.add("hwmon1", "b", "2");
    HwmonSmc smc(t.root());
    double now = 0;
    Helper h(
        smc, [&] { return now; }, t.dir.path() + "/forced-fans");
    h.clientConnected();
    h.heartbeat();
    ASSERT_EQ(h.setFan(1, 3000), std::nullopt) << c.name;
    ASSERT_EQ(t.enable("hwmon1"), "1") << c.name;
    c.change(t);
    h.clientGone();
    if (c.bNow) EXPECT_EQ(t.enable(c.bNow), "2") << c.name << ": b's fan stayed manual";
    for (const QString& hw : QDir(t.root()).entryList({"hwmon*"}, QDir::Dirs)) {
      if (c.bNow && hw == c.bNow) continue;
      // The fan of "a" was automatic from the start and must still read 2; what remains is
      // "other", which must still read 1.
      const bool isA = QFileInfo(t.root() + "/" + hw + "/device").canonicalFilePath().endsWith("/a");
      EXPECT_EQ(t.enable(hw), isA ? "2" : "1") << c.name << ": " << hw.toStdString() << " was written";
    }
    // A fan whose device has left is dropped from the set. If it were kept for another try, the
    // helper could never go idle.
    EXPECT_TRUE(h.forced().isEmpty()) << c.name;
    now += 120;
    EXPECT_TRUE(h.watchdog()) << c.name << ": nothing held, so the idle helper may exit";
  }
}

TEST(Helper, HeartbeatGatesSetFan) {
  Rig r;
  EXPECT_EQ(r.helper->setFan(0, 3000), kHeartbeatExpired) << "no heartbeat yet";
  r.helper->heartbeat();
  // The heartbeat came at 1000, so at 1030 its age is exactly the 30 s still allowed, and at 1031
  // it is too old.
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
  // The test key is shared by all held fans, so releasing one of two must not reset it.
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
  // Empties the log, so that the check below sees writes made by setAuto and none from before.
  r.smc.writes.clear();
  EXPECT_EQ(r.helper->setAuto(1), std::nullopt);
  EXPECT_TRUE(r.smc.writes.isEmpty());
  EXPECT_TRUE(r.forced(1));
}

TEST(Helper, RefusedWrites) {
  Rig r;
  r.helper->heartbeat();
  // Refuses the target but not the mode, so setFan gets halfway and has to undo the mode it has
  // already changed.
  r.smc.refuseWrites("F0Tg");
  EXPECT_EQ(r.helper->setFan(0, 3000), kRefusedTarget);
  EXPECT_FALSE(r.forced(0)) << "mode written back at once";
  EXPECT_TRUE(r.helper->forced().isEmpty());
  // Here the first step, taking control, fails. The fan is never held, and the test key must not
  // stay set on its account.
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
    // The guard trips at 95 and lets go strictly below 85, so 90 and exactly 85 keep it tripped;
    // the gap stops it from flipping back and forth around one value.
    bool tripped;
  } steps[] = {{94.9, false}, {95.0, true}, {90, true}, {85, true}, {84.9, false}};
  for (const auto& s : steps) {
    // The second sensor is the hot one, so the guard has to go by the highest reading and not by
    // the first.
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
  // Neither 2 nor 130 is accepted as a believable reading, which leaves no sensor to guard the fan
  // with.
  r.smc.setTemperatures({2, 130});
  EXPECT_EQ(r.helper->setFan(0, 3000), kSensorsUnavailable);
  EXPECT_TRUE(r.helper->sensorsUnavailable());
  // 90 would not trip a guard that was at rest, but losing the sensors left it tripped, and so the
  // lower limit applies.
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
  // 31 s after the heartbeat the fan goes back, while the connected client still keeps the helper
  // from exiting.
  r.now += 1;
  EXPECT_FALSE(r.helper->watchdog()) << "a client is still connected";
  EXPECT_FALSE(r.forced(0));
  r.helper->clientGone();
  // Idle time runs from the client's leaving at 1031: 1090 is 59 s and too early, 1091 is the full
  // 60 s.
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
  // 120 s is past both the heartbeat and the idle limit and no client is connected, so the fan
  // that cannot be released is what keeps the helper running.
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
  // The heartbeat is shared by all clients. One leaving clears it even though another is still
  // connected, and that one has to send a new heartbeat before it can force a fan.
  r.helper->clientGone();
  EXPECT_FALSE(r.forced(0) || r.forced(1));
  // The clock has not moved, so the refusal comes from the cleared heartbeat and not from its age.
  EXPECT_EQ(r.helper->setFan(0, 3000), kHeartbeatExpired);
}

TEST(Helper, FansReplyIsTheJsonArray) {
  SimulatedSmc empty;
  Helper h(empty, [] { return 0.0; });
  // Without fans the reply is still a valid, empty array.
  EXPECT_EQ(h.fans(), "[]");
  Rig r;
  const auto fans = Fans::fromJson(r.helper->fans());
  ASSERT_TRUE(fans);
  EXPECT_EQ(fans->size(), 2);
}
