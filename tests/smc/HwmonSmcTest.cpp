#include "smc/Fans.h"
#include "smc/HwmonSmc.h"
#include "smc/Smc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A hwmon tree in a temporary folder, as the kernel lays it out.
struct HwmonTree {
  QTemporaryDir dir;
  void put(const QString& rel, const QByteArray& text) {
    const QString p = dir.path() + "/" + rel;
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text + "\n");
  }
  QByteArray get(const QString& rel) {
    QFile f(dir.path() + "/" + rel);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("<missing>");
  }
};
}  // namespace

TEST(HwmonSmc, FansAcrossDevicesInNameOrder) {
  HwmonTree t;
  // hwmon10 sorts after hwmon2; fan numbers are sorted numerically too.
  t.put("hwmon10/fan1_input", "900");
  t.put("hwmon10/fan1_max", "3000");
  t.put("hwmon2/fan2_input", "2500");
  t.put("hwmon2/fan2_min", "1000");
  t.put("hwmon2/fan2_max", "5000");
  t.put("hwmon2/fan2_target", "2600");
  t.put("hwmon2/pwm2_enable", "1");
  t.put("hwmon2/fan1_input", "1500");  // no maximum and no duty: nothing to control, not listed
  t.put("hwmon2/temp1_input", "45500");
  t.put("hwmon10/temp3_input", "61000");
  HwmonSmc smc(t.dir.path());
  const auto fans = Fans::read(smc);
  ASSERT_EQ(fans.size(), 2);
  EXPECT_EQ(fans[0], (FanReading{1, 2500, 1000, 5000, 2600, true}));
  EXPECT_EQ(fans[1], (FanReading{2, 900, 900, 3000, 900, false}))
      << "no minimum: a floor of 30 % of the maximum";
  EXPECT_EQ(smc.temperatures(), (QList<double>{45.5, 61.0}));
}

TEST(HwmonSmc, ForcingWritesEnableAndDutyAndReleasingRestoresTheStartMode) {
  HwmonTree t;
  t.put("hwmon0/fan1_input", "2000");
  t.put("hwmon0/fan1_max", "5100");
  t.put("hwmon0/pwm1", "80");
  t.put("hwmon0/pwm1_enable", "5");  // a driver's own automatic mode
  t.put("hwmon0/fan2_input", "2000");
  t.put("hwmon0/fan2_max", "4000");
  t.put("hwmon0/fan2_target", "2000");
  t.put("hwmon0/pwm2_enable", "1");  // left manual by a crashed run
  HwmonSmc smc(t.dir.path());
  ASSERT_TRUE(SMC::writeMode(smc, 0, true));
  EXPECT_EQ(t.get("hwmon0/pwm1_enable"), "1");
  ASSERT_TRUE(SMC::writeRPM(smc, 0, 2550));
  EXPECT_EQ(t.get("hwmon0/pwm1"), "128") << "rpm scaled onto the 0-255 duty";
  ASSERT_TRUE(SMC::writeMode(smc, 0, false));
  EXPECT_EQ(t.get("hwmon0/pwm1_enable"), "5") << "the mode seen at start comes back";

  ASSERT_TRUE(SMC::writeRPM(smc, 1, 3000));
  EXPECT_EQ(t.get("hwmon0/fan2_target"), "3000") << "a target file takes rpm directly";
  ASSERT_TRUE(SMC::writeMode(smc, 1, false));
  EXPECT_EQ(t.get("hwmon0/pwm2_enable"), "2") << "manual at start: automatic is 2";
  EXPECT_FALSE(SMC::read(smc, "Ftst")) << "no test key on hwmon";
}

// thinkpad_acpi and nct6775 give a duty but no rpm range: the fan is listed on a nominal range that
// stands for duty, and nothing (a command, a read of the helper's own clamp) drives it below half.
TEST(HwmonSmc, FansWithoutARangeRunOnDutyAndNeverBelowHalf) {
  HwmonTree t;
  t.put("hwmon3/name", "thinkpad");
  t.put("hwmon3/fan1_input", "3100");
  t.put("hwmon3/pwm1", "255");
  t.put("hwmon3/pwm1_enable", "2");
  t.put("hwmon4/name", "nct6775");
  t.put("hwmon4/fan2_input", "700");
  t.put("hwmon4/fan2_min", "300");  // an alarm limit in rpm, not a control floor
  t.put("hwmon4/pwm2", "51");
  t.put("hwmon4/pwm2_enable", "5");
  HwmonSmc smc(t.dir.path());
  const int max = HwmonSmc::kNominalMax, floor = max / 2;
  const auto fans = Fans::read(smc);
  ASSERT_EQ(fans.size(), 2);
  EXPECT_EQ(fans[0], (FanReading{0, 3100, floor, max, max, false})) << "measured rpm, duty 255 = maximum";
  EXPECT_EQ(fans[1], (FanReading{1, 700, floor, max, 800, false})) << "duty 51 of 255 on the nominal range";

  struct Case {
    int fan;
    int rpm;
    const char* file;
    const char* duty;
  } cases[] = {
      {0, max, "hwmon3/pwm1", "255"},    // the maximum is full duty
      {0, 3000, "hwmon3/pwm1", "191"},   // three quarters
      {0, floor, "hwmon3/pwm1", "128"},  // the floor is half duty
      {1, 400, "hwmon4/pwm2", "128"},    // below the floor: held at half duty
      {1, 0, "hwmon4/pwm2", "128"},      // a stop is never written
      {1, 90000, "hwmon4/pwm2", "255"},  // above the range: full duty
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SMC::writeRPM(smc, c.fan, c.rpm)) << c.rpm;
    EXPECT_EQ(t.get(c.file), c.duty) << "fan " << c.fan << " at " << c.rpm;
  }
  ASSERT_TRUE(SMC::writeMode(smc, 1, true));
  EXPECT_EQ(t.get("hwmon4/pwm2_enable"), "1");
  ASSERT_TRUE(SMC::writeMode(smc, 1, false));
  EXPECT_EQ(t.get("hwmon4/pwm2_enable"), "5") << "the board's own automatic mode comes back";
}

TEST(HwmonSmc, OddFilesNeitherBlockNorPass) {
  HwmonTree t;
  t.put("hwmon0/fan1_max", "4000");
  ASSERT_EQ(mkfifo((t.dir.path() + "/hwmon0/fan1_input").toLocal8Bit().constData(), 0600), 0);
  t.put("hwmon0/fan2_input", "garbage");
  t.put("hwmon0/fan2_max", "4000");
  QDir().mkpath(t.dir.path() + "/hwmon0/fan3_input");  // a folder where a file belongs
  t.put("hwmon0/fan3_max", "4000");
  t.put("hwmon0/pwm1_enable", "2");
  HwmonSmc smc(t.dir.path());
  EXPECT_TRUE(Fans::read(smc).isEmpty());
  EXPECT_FALSE(SMC::writeMode(smc, 1, true)) << "no pwm enable file: control refused";
  HwmonSmc missing(t.dir.path() + "/nothing");
  EXPECT_TRUE(Fans::read(missing).isEmpty());
  EXPECT_TRUE(missing.temperatures().isEmpty());
}
