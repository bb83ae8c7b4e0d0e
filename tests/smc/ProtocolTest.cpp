/*
 * Feeds hand-built bytes to FrameReader and JSON objects to integerArgument, with no process or
 * socket involved, to fix how frames are cut, when a stream counts as broken and which values pass
 * as integers.
 */
#include "smc/HelperProtocol.h"

#include <gtest/gtest.h>

using namespace HelperProtocol;

TEST(HelperProtocol, FramesSurviveAnySplit) {
  const QByteArray bytes =
      frame({{"id", 1}, {"command", "fans"}}) + frame({{"id", 2}, {"command", "heartbeat"}});
  // Both ends are included, so either half may be empty and the cut may fall inside a length
  // prefix.
  for (int cut = 0; cut <= bytes.size(); ++cut) {
    FrameReader r;
    QList<QJsonObject> got;
    r.append(bytes.left(cut));
    while (auto m = r.next()) got << *m;
    r.append(bytes.mid(cut));
    while (auto m = r.next()) got << *m;
    ASSERT_EQ(got.size(), 2) << cut;
    EXPECT_EQ(got[1].value("command").toString(), "heartbeat");
    EXPECT_FALSE(r.broken());
  }
}

TEST(HelperProtocol, OversizedOrNonObjectFramesBreakTheStream) {
  FrameReader big;
  // A big-endian length of 1048577, one above 1 MiB; no body follows, so the length alone must
  // break the stream.
  big.append(QByteArray::fromHex("00100001"));
  EXPECT_FALSE(big.next());
  EXPECT_TRUE(big.broken());
  FrameReader array;
  array.append(QByteArray::fromHex("00000002") + "[]");
  EXPECT_FALSE(array.next());
  EXPECT_TRUE(array.broken());
}

TEST(HelperProtocol, ArgumentsAreWholeNumbersOnly) {
  // 1e300 has no fraction but fits no integer type.
  const QJsonObject m{{"a", 3}, {"b", 1.5}, {"c", "3"}, {"d", true}, {"e", -7}, {"f", 1e300}};
  EXPECT_EQ(integerArgument(m, "a"), 3);
  EXPECT_EQ(integerArgument(m, "e"), -7);
  for (const char* k : {"b", "c", "d", "f", "missing"}) EXPECT_EQ(integerArgument(m, k), std::nullopt) << k;
}
