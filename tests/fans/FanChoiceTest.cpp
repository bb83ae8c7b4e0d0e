/*
 * Pins the JSON text in which fan choices are stored and the rule for when a set of choices needs
 * control. Encoding and decoding are checked against each other and against literal text, so a
 * format change made alike on both sides still fails. Decoding gives either the whole map or
 * nothing.
 */
#include "fans/FanChoice.h"

#include <gtest/gtest.h>

TEST(FanChoice, StoredFormRoundTrips) {
  EXPECT_EQ(FanChoiceCoding::encode({}), "{}");
  const FanChoices map{{0, FanChoice::fixed(2500)},
                       {1, FanChoice::automatic()},
                       {3, FanChoice::sensor("PMU tdie10", 55.5, 85)}};
  EXPECT_EQ(FanChoiceCoding::decode(*FanChoiceCoding::encode(map)), map);
  EXPECT_EQ(FanChoiceCoding::encode({{0, FanChoice::fixed(3000)}}), R"({"0":{"fixed":{"_0":3000}}})");
  // JSON has no number for NaN, so the whole encoding fails instead of writing a damaged entry.
  EXPECT_EQ(FanChoiceCoding::encode({{0, FanChoice::sensor("x", qQNaN(), 80)}}), std::nullopt);
}

TEST(FanChoice, DecodingIsAllOrNothing) {
  EXPECT_EQ(FanChoiceCoding::decode(R"({"0":{"fixed":{"_0":2500}},"1":{"automatic":{}}})"),
            (FanChoices{{0, FanChoice::fixed(2500)}, {1, FanChoice::automatic()}}));
  EXPECT_EQ(FanChoiceCoding::decode(R"({"0":{"sensor":{"name":"PMU tdie10","startsAt":55,"maximumAt":85}}})"),
            (FanChoices{{0, FanChoice::sensor("PMU tdie10", 55, 85)}}));
  EXPECT_EQ(FanChoiceCoding::decode(R"({"0":{"automatic":{},"other":1}})"),
            (FanChoices{{0, FanChoice::automatic()}}))
      << "members other than the three cases are ignored";
  struct Case {
    const char* json;
    // Null means that only the failure is checked, not its wording.
    const char* error;
  } bad[] = {
      {R"({"0":{"fixed":{"_0":2500},"automatic":{}}})", "Invalid number of keys found, expected one."},
      {R"({"0":{}})", "Invalid number of keys found, expected one."},
      {R"({"0":{"fixed":{"_0":2500.5}}})", nullptr},
      {R"({"0":{"fixed":{}}})", nullptr},
      {R"({"0":{"automatic":1}})", nullptr},
      {R"({"0":{"sensor":{"name":"a","startsAt":"55","maximumAt":85}}})", nullptr},
      {R"({"x":{"automatic":{}}})", nullptr},
      {R"({"01":{"automatic":{}}})", nullptr},
      {R"({"0":{"automatic":{}},"1":{"fixed":{"_0":"9"}}})", nullptr},
      {"[]", nullptr},
  };
  // The row with fans 0 and 1 shows the all-or-nothing rule: fan 0 is valid, but the string "9" in
  // fan 1 discards both. Key "01" is refused although it would equal 0 as a number.
  for (const auto& c : bad) {
    QString error;
    EXPECT_EQ(FanChoiceCoding::decode(c.json, &error), std::nullopt) << c.json;
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(FanChoice, NeedsControl) {
  EXPECT_FALSE(FanChoiceCoding::needsControl({}));
  EXPECT_FALSE(FanChoiceCoding::needsControl({{0, FanChoice::automatic()}, {1, FanChoice::automatic()}}));
  EXPECT_TRUE(FanChoiceCoding::needsControl({{0, FanChoice::automatic()}, {1, FanChoice::fixed(1200)}}));
  // A sensor choice counts as control even when both of its temperatures are equal.
  EXPECT_TRUE(FanChoiceCoding::needsControl({{0, FanChoice::sensor("a", 70, 70)}}));
}
