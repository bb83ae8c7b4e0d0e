/*
 * Checks the rules that turn raw temperature sensors into a hottest reading, display lines, a
 * thermal state and an overheat signal. All of them are called directly with values built by two
 * short helpers, so no hardware is read. The tests share two ideas: readings outside a plausible
 * range are ignored, and the limits themselves belong to a definite side.
 */
#include "sensors/Thermals.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace {
ThermalReading r(const char* name, double c) {
  return {QString::fromUtf8(name), c};
}
// The name is fixed because the state tests vary just the temperature and its two limits, either
// of which may be absent.
TemperatureSensor s(double c, std::optional<double> high, std::optional<double> crit) {
  return {"x", c, high, crit};
}
}  // namespace

// Readings of 4 and 126 are dropped, while 125 is still accepted. If nothing plausible remains
// there is no hottest reading, rather than a zero.
TEST(Thermals, HottestIgnoresImplausibleValues) {
  EXPECT_EQ(Thermals::hottest({r("CPU", 53.2), r("SoC", 68.8), r("bad low", 4.0), r("bad high", 126.0)}),
            r("SoC", 68.8));
  EXPECT_FALSE(Thermals::hottest({r("one", 130.0)}));
  EXPECT_EQ(Thermals::hottest({r("a", 50), r("b", 50)})->name, "a");  // the first on a tie
  EXPECT_EQ(Thermals::hottest({r("edge", 125.0), r("low", 5.0)})->name, "edge");
}

TEST(Thermals, GroupedPutsDieSensorsOnOneChipLine) {
  auto lines = Thermals::grouped({r("PMU tdie0", 46.0), r("PMU tdie10", 52.0), r("GPU", 49.0)});
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].value, QStringLiteral("46–52°"));
  EXPECT_TRUE(lines[0].details.contains("PMU tdie10"));
  EXPECT_EQ(lines[1].name, "GPU");
  EXPECT_EQ(lines[1].value, QStringLiteral("49.0°"));

  // Die sensors are shown as a range of whole degrees even when there is just one: 47.6 rounds to
  // 48 at both ends. Other sensors keep one decimal.
  EXPECT_EQ(Thermals::grouped({r("CPU die (TC0E)", 47.6)}).first().value, QStringLiteral("48–48°"));
  EXPECT_EQ(Thermals::grouped({r("coretemp Core 0", 42.5), r("coretemp Package id 0", 44.5)}).size(), 1);
  EXPECT_TRUE(Thermals::grouped({}).isEmpty());
}

TEST(Thermals, GroupedWritesOneDecimalWithAPointInEveryLanguage) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));  // a decimal comma
  const auto lines = Thermals::grouped({r("PMU tdie0", 46.3), r("GPU", 40.0)});
  // Restored before the assertions, because a failing ASSERT returns at once and would leave the
  // comma locale set for later tests.
  QLocale::setDefault(before);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].details, QStringLiteral("PMU tdie0: 46.3°"));
  EXPECT_EQ(lines[1].value, QStringLiteral("40.0°"));
}

// Covers processor labels only; the drive, graphics, board and wireless sensors below must keep
// lines of their own.
TEST(Thermals, DieRuleCoversTheLinuxProcessorLabels) {
  for (const char* name : {"CPU die (TC0E)", "PMU tdie3", "SOC MTR Temp Sensor0", "coretemp Package id 0",
                           "coretemp Core 3", "k10temp Tctl", "k10temp Tccd1"})
    EXPECT_TRUE(Thermals::isDie(QString::fromUtf8(name))) << name;
  for (const char* name : {"nvme Composite", "amdgpu edge", "acpitz temp1", "iwlwifi_1 temp1"})
    EXPECT_FALSE(Thermals::isDie(QString::fromUtf8(name))) << name;
}

// With limits of 80 and 100, reaching a limit counts: 80 is serious and 100 critical, while 75 is
// already fair. A sensor without limits stays nominal even at 100, as there is nothing to compare
// with.
TEST(Thermals, StateFromDeclaredLimits) {
  struct Case {
    TemperatureSensor sensor;
    ThermalState state;
  };
  const Case cases[] = {
      {s(60, 80, 100), ThermalState::nominal},   {s(75, 80, 100), ThermalState::fair},
      {s(80, 80, 100), ThermalState::serious},   {s(99.9, 80, 100), ThermalState::serious},
      {s(100, 80, 100), ThermalState::critical}, {s(100, std::nullopt, std::nullopt), ThermalState::nominal},
      {s(126, 80, 100), ThermalState::nominal},  // implausible: ignored
  };
  for (const Case& c : cases) EXPECT_EQ(Thermals::state({c.sensor}), c.state) << c.sensor.celsius;
  // The worst sensor decides, and a critical limit alone is enough: 101 is above 100.
  EXPECT_EQ(Thermals::state({s(60, 80, 100), s(101, std::nullopt, 100)}), ThermalState::critical);
}

// Hot is signalled at 95 and cool only when all readings are below 85. One sensor at 85.0 is
// enough to leave the state as it was, so it does not flip back and forth between the two limits.
// No readings change nothing either.
TEST(Thermals, OverheatLatchThresholds) {
  using O = Thermals::Overheat;
  EXPECT_EQ(Thermals::overheat({r("a", 95.0)}), O::hot);
  EXPECT_EQ(Thermals::overheat({r("a", 84.0), r("b", 84.9)}), O::cool);
  EXPECT_EQ(Thermals::overheat({r("a", 84.0), r("b", 85.0)}), O::unchanged);
  EXPECT_EQ(Thermals::overheat({}), O::unchanged);
}

TEST(SelfChecks, SensorRulesPassTheirBuiltInChecks) {
  EXPECT_EQ(Thermals::selfTestFailure(), std::nullopt);
}
