/*
 * Checks how a battery's level, charging flag and outside power are read from a power supply
 * folder and turned into a symbol name. The reading tests build a folder tree with one subfolder
 * per supply and one small file per attribute, hand its root to read() and look at the resulting
 * state. fromCounters() and symbol() are tested on plain values, without files. A state lists the
 * percentage, charging and outside power, in that order.
 */
#include "model/BatteryState.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A fake /sys/class/power_supply tree.
class SupplyTree {
 public:
  // Writes a newline after each value, as the kernel does in sysfs, so the reader has to cope with
  // it.
  void add(const QString& name, const QMap<QString, QString>& attributes) {
    QDir().mkpath(dir_.path() + '/' + name);
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
      QFile f(dir_.path() + '/' + name + '/' + it.key());
      if (f.open(QIODevice::WriteOnly)) f.write(it.value().toUtf8() + '\n');
    }
  }
  QString root() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};
}  // namespace

TEST(BatteryState, CountersGiveTheRoundedDownPercentage) {
  struct Case {
    std::optional<qint64> current, maximum;
    int percent;
  };
  // 1999 of 4000 is 49.975 and gives 49. A missing maximum counts as 100, a missing current value
  // as 0, and a maximum of 0 gives 100 for a positive current value. The last case would overflow
  // 64 bits if current were first multiplied by 100 as an integer.
  const Case cases[] = {
      {95, 100, 95},   {1999, 4000, 49},      {0, 0, 0},
      {1, 0, 100},     {std::nullopt, 50, 0}, {73, std::nullopt, 73},
      {120, 100, 100}, {-5, 100, 0},          {qint64(1) << 62, qint64(1) << 62, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BatteryState::fromCounters(c.current, c.maximum, false, false).percent, c.percent)
        << c.current.value_or(-1) << "/" << c.maximum.value_or(-1);
}

TEST(BatteryState, SymbolFollowsLevelAndPlug) {
  // The level goes to the nearest quarter: 88 / 25 is 3.52 and rounds to 4, 87 / 25 is 3.48 and
  // rounds to 3.
  const std::pair<int, const char*> unplugged[] = {
      {100, "battery.100percent"}, {88, "battery.100percent"}, {87, "battery.75percent"},
      {63, "battery.75percent"},   {62, "battery.50percent"},  {38, "battery.50percent"},
      {37, "battery.25percent"},   {13, "battery.25percent"},  {12, "battery.0percent"},
      {0, "battery.0percent"},
  };
  for (const auto& [pct, symbol] : unplugged) {
    EXPECT_EQ(BatteryState({pct, false, false}).symbol(), symbol) << pct;
    EXPECT_EQ(BatteryState({pct, true, false}).symbol(), symbol) << "charging alone is no bolt";
  }
  EXPECT_EQ(BatteryState({5, false, true}).symbol(), "battery.100percent.bolt");
  EXPECT_EQ(BatteryState({100, true, true}).symbol(), "battery.100percent.bolt");
}

TEST(BatteryState, ReadsTheSystemBatteryAndTheAdapter) {
  SupplyTree sys;
  sys.add("AC", {{"type", "Mains"}, {"online", "1"}});
  // A mouse battery comes first by name but is a peripheral.
  sys.add("BAT-hidpp", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "10"}});
  // The first system battery decides both level and status, so the result is 57 and charging, not
  // 90.
  sys.add("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "57"}});
  sys.add("BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "90"}});
  EXPECT_EQ(BatteryState::read(sys.root()), (BatteryState{57, true, true}));

  SupplyTree onBattery;
  onBattery.add("ADP1", {{"type", "Mains"}, {"online", "0"}});
  // Without capacity the level comes from the energy counters: 30000000 of 40000000 is 75 %.
  onBattery.add("BAT0", {{"type", "Battery"},
                         {"status", "Discharging"},
                         {"energy_now", "30000000"},
                         {"energy_full", "40000000"}});
  EXPECT_EQ(BatteryState::read(onBattery.root()), (BatteryState{75, false, false}));
}

TEST(BatteryState, FallbacksWhenPiecesAreMissing) {
  // No adapter entry: a full or charging battery means outside power.
  SupplyTree noAdapter;
  noAdapter.add("BAT0",
                {{"type", "Battery"}, {"status", "Full"}, {"charge_now", "5000"}, {"charge_full", "5000"}});
  EXPECT_EQ(BatteryState::read(noAdapter.root()), (BatteryState{100, false, true}));

  // Nothing readable about the level: 0 %.
  SupplyTree bare;
  bare.add("BAT0", {{"type", "Battery"}, {"capacity", "garbage"}});
  EXPECT_EQ(BatteryState::read(bare.root()), (BatteryState{0, false, false}));

  // A desktop: adapters only, or nothing at all.
  SupplyTree desktop;
  desktop.add("AC", {{"type", "Mains"}, {"online", "1"}});
  desktop.add("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}});
  EXPECT_FALSE(BatteryState::read(desktop.root()));
  EXPECT_FALSE(BatteryState::read(desktop.root() + "/missing"));

  // An empty battery slot is skipped.
  SupplyTree slot;
  slot.add("BAT0", {{"type", "Battery"}, {"present", "0"}});
  EXPECT_FALSE(BatteryState::read(slot.root()));

  // A folder where an attribute file should be does not hang or crash the read.
  SupplyTree odd;
  odd.add("BAT0", {{"type", "Battery"}});
  // The name exists but cannot be opened as a file, so the level counts as unreadable and becomes
  // 0.
  QDir().mkpath(odd.root() + "/BAT0/capacity");
  EXPECT_EQ(BatteryState::read(odd.root()), (BatteryState{0, false, false}));
}
