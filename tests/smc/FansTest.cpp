/*
 * Checks how fan readings are built from SMC keys, how they travel as JSON, and how the hottest
 * sensor is chosen. TableSmc stands in for the hardware: tests fill its keys and temperatures,
 * pass it to Fans, and can look at the keys that were asked for.
 */
#include "smc/Fans.h"
#include "smc/SimulatedSmc.h"
#include "smc/Smc.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {
// Encodes a float as four bytes, lowest first, whatever the byte order of the host. 2000 has the
// bits 0x44FA0000 and becomes 00 00 FA 44.
QByteArray flt(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  QByteArray out(4, 0);
  for (int i = 0; i < 4; ++i) out[i] = char(bits >> (8 * i));
  return out;
}

class TableSmc : public SmcTransport {
 public:
  std::optional<SmcValue> readKey(const QByteArray& key) override {
    // Recorded before the lookup, so requests for missing keys count too.
    asked << key;
    if (!keys.contains(key)) return std::nullopt;
    return keys.value(key);
  }
  bool writeKey(const QByteArray&, const QByteArray&) override { return false; }
  QList<double> temperatures() override { return temps; }
  // Stores the keys of one fan, such as F0Ac for fan 0. An absent target or mode leaves its key
  // out, which is how a fan without that feature looks to the reader.
  void fan(int i, float ac, float mn, float mx, std::optional<float> tg, std::optional<int> md) {
    const QByteArray p = "F" + QByteArray::number(i);
    keys[p + "Ac"] = {"flt ", flt(ac)};
    keys[p + "Mn"] = {"flt ", flt(mn)};
    keys[p + "Mx"] = {"flt ", flt(mx)};
    if (tg) keys[p + "Tg"] = {"flt ", flt(*tg)};
    if (md) keys[p + "Md"] = {"ui8 ", QByteArray(1, char(*md))};
  }
  QHash<QByteArray, SmcValue> keys;
  QList<QByteArray> asked;
  QList<double> temps;
};
}  // namespace

TEST(Fans, SelfChecksPass) {
  EXPECT_EQ(Fans::selfTestFailure(), std::nullopt);
}

// Fan 1 is dropped because its maximum of 1000 lies below its minimum of 1200. Fan 2 keeps its own
// index and does not move up to 1, so later writes still address the right fan.
TEST(Fans, ReadKeepsSmcNumbersAndSkipsBrokenFans) {
  TableSmc t;
  t.keys["FNum"] = {"ui8 ", QByteArray(1, 3)};
  t.fan(0, 2000, 1200, 6000, 2100, 3);
  t.fan(1, 2000, 1200, 1000, 2000, 0);  // maximum below minimum
  t.fan(2, 1800, 1200, 6200, std::nullopt, std::nullopt);
  const auto fans = Fans::read(t);
  ASSERT_EQ(fans.size(), 2);
  EXPECT_EQ(fans[0], (FanReading{0, 2000, 1200, 6000, 2100, true}));
  EXPECT_EQ(fans[1], (FanReading{2, 1800, 1200, 6200, 1800, false}))
      << "no target: actual; no mode: not forced";
}

TEST(Fans, CountsOutsideTheUsableRange) {
  TableSmc zero;
  zero.keys["FNum"] = {"ui8 ", QByteArray(1, 0)};
  // The keys of fan 0 are present, so the empty result comes from the count of zero alone.
  zero.fan(0, 2000, 1200, 6000, 2000, 0);
  EXPECT_TRUE(Fans::read(zero).isEmpty());
  TableSmc none;
  EXPECT_TRUE(Fans::read(none).isEmpty());

  TableSmc many;
  many.keys["FNum"] = {"ui8 ", QByteArray(1, 40)};
  // The result is ignored: what matters is which keys were requested for a count of 40.
  Fans::read(many);
  EXPECT_TRUE(many.asked.contains("F9Ac"));
  EXPECT_EQ(many.asked.size(), 11)
      << "the count, then one failing speed read per fan 0-9; fans 10-15 have five-letter keys, never asked";
}

// Decoding is all or nothing: an entry with a missing key, a fraction or a text in place of a
// number gives no result. That differs from "[]", which is a valid list without fans.
TEST(Fans, JsonRoundTripAndStrictDecoding) {
  const QList<FanReading> fans{{0, 2000, 1200, 6000, 2100, true}, {2, 0, 1000, 5000, 0, false}};
  EXPECT_EQ(Fans::fromJson(Fans::toJson(fans)), fans);
  EXPECT_EQ(Fans::toJson({}), "[]");
  EXPECT_EQ(Fans::fromJson("[]"), QList<FanReading>{});
  const char* bad[] = {
      R"([{"index":0,"actual":1,"minimum":1,"maximum":2,"target":1}])",
      R"([{"index":0,"actual":1.5,"minimum":1,"maximum":2,"target":1,"forced":false}])",
      R"([{"index":"0","actual":1,"minimum":1,"maximum":2,"target":1,"forced":false}])",
      R"({"index":0})",
      "[1]",
      "not json",
  };
  for (const char* b : bad) EXPECT_EQ(Fans::fromJson(b), std::nullopt) << b;
  EXPECT_TRUE(
      Fans::fromJson(R"([{"index":0,"actual":1,"minimum":1,"maximum":2,"target":1,"forced":false,"x":1}])"))
      << "other keys are ignored";
}

// Readings out of range are dropped before the maximum is taken; otherwise 130 would win over
// 71.5. If none remain, there is no value instead of a zero. 125 still counts and 126 does not.
TEST(Fans, HottestIgnoresReadingsOutsideTheSensorRange) {
  TableSmc t;
  t.temps = {4.9, 130, 60, 71.5};
  EXPECT_EQ(Fans::hottest(t), 71.5);
  t.temps = {0, 126};
  EXPECT_EQ(Fans::hottest(t), std::nullopt);
  t.temps = {5, 125};
  EXPECT_EQ(Fans::hottest(t), 125);
}
