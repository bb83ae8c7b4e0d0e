/*
 * Pins down how mmss turns seconds into text: fractions round up, hours appear once the rounded
 * value reaches 3600, and negative, NaN or infinite input gives 0:00.
 */
#include "l10n/Duration.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

TEST(Duration, MmssTable) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {65, "1:05"},
      {3725, "1:02:05"},
      {-3, "0:00"},
      {0.2, "0:01"},
      {59.5, "1:00"},
      {59.01, "1:00"},
      {3599, "59:59"},
      {3599.5, "1:00:00"},
      {25 * 3600 + 61, "25:01:01"},
      {0, "0:00"},
      {std::numeric_limits<double>::quiet_NaN(), "0:00"},
      {std::numeric_limits<double>::infinity(), "0:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(mmss(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
