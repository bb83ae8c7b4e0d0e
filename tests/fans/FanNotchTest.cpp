/*
 * Fixes the display rules for fans with plain values in and out, so no controller, clock or window
 * is needed. It covers labels, smoothing of missed reads, slider snapping, presets, rotor motion
 * and the limit on how often to send. The expected numbers are written out, so a moved threshold
 * or a changed rounding fails here.
 */
#include "fans/FanNotch.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

TEST(FanNotch, SelfChecksPass) {
  EXPECT_EQ(FanNotch::selfTestFailure(), std::nullopt);
}

TEST(FanNotch, NamesAndSpeedTexts) {
  EXPECT_EQ(FanNotch::name(0, 0), L("Quạt {0}", 1));
  EXPECT_EQ(FanNotch::name(2, 5), L("Phải"));
  EXPECT_EQ(FanNotch::valueText(0, false, false), "0");
  EXPECT_EQ(FanNotch::valueText(0, true, false), L("Dừng"));
  // A missing reading shows a dash even with both flags set.
  EXPECT_EQ(FanNotch::valueText(std::nullopt, true, true), "\u2014");
}

TEST(FanNotch, ReadSmoothingKeepsPositionsAndAppendsNewcomers) {
  const FanReading a{0, 100, 1, 2, 3, true}, b{1, 200, 1, 2, 3, false}, c{2, 300, 1, 2, 3, false};
  FanReading a2 = a;
  a2.actual = 150;
  // Fan 1 was not read, so its old reading stays and its count goes from 2 to 3, while fan 0 was
  // read and gets 0. Fan 2 came first in the new read but goes last, and the count of the unknown
  // fan 9 is left alone.
  auto [fans, failures] = FanNotch::keepLastGood({a, b}, {c, a2}, {{1, 2}, {9, 4}});
  EXPECT_EQ(fans, (QList<FanReading>{a2, b, c}));
  EXPECT_EQ(failures, (QHash<int, int>{{0, 0}, {1, 3}, {9, 4}}));
  EXPECT_EQ(FanNotch::keepLastGood({}, {c, a}, {}).first, (QList<FanReading>{c, a}));
}

TEST(FanNotch, Snapping) {
  struct Case {
    // Within 3% of the range from an end, here 144 rpm, the value snaps to that end; elsewhere it
    // goes to the nearest 50, with 3025 rounding up to 3050. A minimum above the maximum yields
    // the minimum.
    double value;
    int min, max, rpm;
  } cases[] = {{1344, 1200, 6000, 1200},       {1345, 1200, 6000, 1350}, {3025, 1200, 6000, 3050},
               {5856, 1200, 6000, 6000},       {5855, 1200, 6000, 5850}, {1200 + 144, 1200, 6000, 1200},
               {6000 - 144, 1200, 6000, 6000}, {4000, 3000, 3000, 3000}, {100, 5000, 3000, 5000}};
  for (const auto& c : cases) EXPECT_EQ(FanNotch::snappedRPM(c.value, c.min, c.max), c.rpm) << c.value;
}

TEST(FanNotch, Presets) {
  const QList<FanReading> two{{0, 0, 1200, 6001, 0, false}, {1, 0, 1200, 6200, 0, false}};
  using P = FanNotch::Preset;
  // The middle of 1200 and 6001 is 3600.5, taken as 3600, so 3601 on the next line matches no
  // preset.
  EXPECT_EQ(FanNotch::preset(two, {{0, FanChoice::fixed(3600)}, {1, FanChoice::fixed(3700)}}), P::Half);
  EXPECT_EQ(FanNotch::preset(two, {{0, FanChoice::fixed(3601)}, {1, FanChoice::fixed(3700)}}), std::nullopt);
  EXPECT_EQ(FanNotch::preset(two, {{7, FanChoice::fixed(1)}}), P::Automatic)
      << "choices of absent fans ignored";
  EXPECT_EQ(FanNotch::preset({}, {}), std::nullopt);
  // With a range of no width, 2000 is both the middle and the maximum, and Half wins.
  EXPECT_EQ(FanNotch::preset({{0, 0, 2000, 2000, 0, false}}, {{0, FanChoice::fixed(2000)}}), P::Half);
  EXPECT_EQ(FanNotch::preset(two, {{0, FanChoice::sensor("a", 1, 2)}, {1, FanChoice::sensor("a", 1, 2)}}),
            std::nullopt);
}

TEST(FanNotch, RotorAndSendGate) {
  // A running fan turns at least 0.5 times a second, rising to 1.6 at 60% of its range (1200 +
  // 2880). Blur starts only there: 80% gives 0.5 and 100% gives 1. At 30% the speed is 0.5 + 1.1 /
  // 2 = 1.05.
  struct Case {
    int actual;
    double turns, blur;
  } cases[] = {{0, 0, 0},
               {-5, 0, 0},
               {100, 0.5, 0},
               {1200, 0.5, 0},
               {1200 + 1440, 1.05, 0},
               {1200 + 2880, 1.6, 0},
               {1200 + 3840, 1.6, 0.5},
               {6000, 1.6, 1},
               {9000, 1.6, 1}};
  for (const auto& c : cases) {
    EXPECT_NEAR(FanNotch::turnsPerSecond(c.actual, 1200, 6000), c.turns, 1e-9) << c.actual;
    EXPECT_NEAR(FanNotch::blur(c.actual, 1200, 6000), c.blur, 1e-9) << c.actual;
  }
  // A range of no width must not lead to a division by zero.
  EXPECT_EQ(FanNotch::turnsPerSecond(3000, 3000, 3000), 0.5);
  const QDateTime t = QDateTime::currentDateTimeUtc();
  EXPECT_TRUE(FanNotch::sendAllowed(t, t.addMSecs(300)));
  EXPECT_FALSE(FanNotch::sendAllowed(t.addSecs(10), t.addMSecs(9999))) << "a last send in the future refuses";
  EXPECT_TRUE(FanNotch::sendAllowed(std::nullopt, t));
}
