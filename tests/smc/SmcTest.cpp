/*
 * Checks how the SMC functions turn typed key bytes into numbers and back, first on plain values
 * and then through a transport. TableSmc supplies a bare key table for the type and length rules,
 * while SimulatedSmc adds fans that move as time is advanced. In that last test the order matters:
 * unlock, switch the mode, write a target, then advance the clock before reading the speed.
 */
#include "smc/SimulatedSmc.h"
#include "smc/Smc.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
QByteArray fltBytes(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  QByteArray out(4, 0);
  // Lowest byte first whatever the host's byte order: 1.0f has the bits 0x3F800000 and gives 00 00
  // 80 3F.
  for (int i = 0; i < 4; ++i) out[i] = char(bits >> (8 * i));
  return out;
}

// Answers keys from a table and counts every request, to see that bad keys cost no exchange.
class TableSmc : public SmcTransport {
 public:
  std::optional<SmcValue> readKey(const QByteArray& key) override {
    // Counted before the lookup, so a request for a missing key counts too.
    ++reads;
    if (!keys.contains(key)) return std::nullopt;
    return keys.value(key);
  }
  bool writeKey(const QByteArray& key, const QByteArray& bytes) override {
    if (!keys.contains(key)) return false;
    // Only the bytes change; the key keeps its type, and a write cannot create a key.
    keys[key].bytes = bytes;
    return true;
  }
  QList<double> temperatures() override { return {}; }
  QHash<QByteArray, SmcValue> keys;
  int reads = 0;
};
}  // namespace

TEST(Smc, SelfChecksPass) {
  EXPECT_EQ(SMC::selfTestFailure(), std::nullopt);
  EXPECT_EQ(SMC::type(SMC::fourCC("sp78")), "sp78");
  // The low three bytes are "ABC", but the unprintable 0xFF turns the whole name into question
  // marks.
  EXPECT_EQ(SMC::type(0xFF414243), "????");
}

TEST(Smc, RpmDecodingAtTheEdges) {
  // fpe2 is big-endian with two fraction bits: 0x3200 is 12800, and 12800 / 4 = 3200, while 0xFFFF
  // gives 16383.75, rounded to 16384. For flt the range ends at 100000 inclusive.
  struct Case {
    QString type;
    QByteArray bytes;
    std::optional<int> rpm;
  } cases[] = {
      {"flt ", fltBytes(-1), std::nullopt},
      {"flt ", fltBytes(100001), std::nullopt},
      {"flt ", fltBytes(std::numeric_limits<float>::quiet_NaN()), std::nullopt},
      {"flt ", fltBytes(100000), 100000},
      {"flt ", fltBytes(2999.5), 3000},
      {"flt ", QByteArray::fromHex("000048"), std::nullopt},  // too short
      {"fpe2", QByteArray::fromHex("3200"), 3200},
      {"fpe2", QByteArray::fromHex("FFFF"), 16384},
      {"ui8 ", QByteArray::fromHex("10"), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SMC::rpm({c.type, c.bytes}), c.rpm) << c.type.toStdString() << c.bytes.toHex().constData();
}

TEST(Smc, IntegersAndEncodings) {
  // A ui16 holding a single byte is still read, while the ui8 below ignores its surplus byte.
  EXPECT_EQ(SMC::integer({"ui16", QByteArray(1, 7)}), 7);
  EXPECT_EQ(SMC::integer({"ui16", QByteArray::fromHex("0102")}), 258);
  EXPECT_EQ(SMC::integer({"ui8 ", QByteArray::fromHex("0102")}), 1);
  EXPECT_EQ(SMC::integer({"ui8 ", {}}), std::nullopt);

  const SmcValue fpe2{"fpe2", QByteArray(2, 0)};
  // 16384 * 4 = 65536 needs 17 bits, so the highest speed that decoding can return cannot be
  // encoded.
  EXPECT_EQ(SMC::encodeRPM(fpe2, 16384), std::nullopt);
  EXPECT_EQ(SMC::encodeRPM(fpe2, 3200), QByteArray::fromHex("3200"));
  EXPECT_EQ(SMC::encodeRPM({"flt ", QByteArray(4, 0)}, 3200), fltBytes(3200));
  // The current value's length must suit its type, or nothing is encoded.
  EXPECT_EQ(SMC::encodeRPM({"flt ", QByteArray(2, 0)}, 3200), std::nullopt);
  EXPECT_EQ(SMC::encodeRPM({"ui16", QByteArray(2, 0)}, 3200), std::nullopt);
}

TEST(Smc, WritesGoThroughTheKeysOwnType) {
  TableSmc t;
  t.keys["F0Md"] = {"ui8 ", QByteArray(1, 0)};
  t.keys["F0Tg"] = {"fpe2", QByteArray(2, 0)};
  t.keys["F1Md"] = {"ui16", QByteArray(2, 0)};
  EXPECT_TRUE(SMC::writeMode(t, 0, true));
  EXPECT_EQ(t.keys["F0Md"].bytes, QByteArray(1, 1));
  EXPECT_TRUE(SMC::writeRPM(t, 0, 3200));
  EXPECT_EQ(t.keys["F0Tg"].bytes, QByteArray::fromHex("3200"));
  EXPECT_FALSE(SMC::writeMode(t, 1, true)) << "a mode key of another type is refused";
  EXPECT_FALSE(SMC::writeMode(t, 16, true));
  EXPECT_FALSE(SMC::writeRPM(t, 2, 3200)) << "missing key";
  // Starts as true so that the check below proves the call itself sets it to false.
  bool wrote = true;
  EXPECT_TRUE(SMC::unlockIfPresent(t, &wrote)) << "no test key: nothing to unlock";
  EXPECT_FALSE(wrote);
}

TEST(Smc, KeysOfOtherLengthsCostNoExchange) {
  TableSmc t;
  EXPECT_EQ(SMC::read(t, "F10Ac"), std::nullopt);
  EXPECT_EQ(SMC::read(t, "F0A"), std::nullopt);
  EXPECT_EQ(t.reads, 0);
}

TEST(Smc, SimulatedControllerSpeaksTheKeyExchange) {
  SimulatedSmc s;
  s.addFan({1200, 6000, 2000, 0, false, 2000});
  EXPECT_EQ(SMC::integer(*SMC::read(s, "FNum")), 1);
  EXPECT_EQ(SMC::rpm(*SMC::read(s, "F0Ac")), 2000);
  EXPECT_EQ(SMC::read(s, "F1Ac"), std::nullopt);
  EXPECT_EQ(SMC::read(s, "Zzzz"), std::nullopt);
  bool wrote = false;
  ASSERT_TRUE(SMC::unlockIfPresent(s, &wrote));
  EXPECT_TRUE(wrote);
  EXPECT_EQ(s.testKey(), 1);
  ASSERT_TRUE(SMC::writeMode(s, 0, true));
  ASSERT_TRUE(SMC::writeRPM(s, 0, 5000));
  // The first second covers 2000 of the 3000 rpm to go; the next must stop at 5000 without
  // overshooting.
  s.advance(1.0);
  EXPECT_EQ(SMC::rpm(*SMC::read(s, "F0Ac")), 4000) << "fans move toward their target over time";
  s.advance(1.0);
  EXPECT_EQ(SMC::rpm(*SMC::read(s, "F0Ac")), 5000);
  ASSERT_TRUE(SMC::writeMode(s, 0, false));
  s.advance(5.0);
  EXPECT_EQ(SMC::rpm(*SMC::read(s, "F0Ac")), 2000) << "back to its own speed";
  // The key exists and took a write above, so the false result comes from the refusal.
  s.refuseWrites("F0Tg");
  EXPECT_FALSE(SMC::writeRPM(s, 0, 3000));
}
