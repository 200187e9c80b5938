/*
 * Checks the conversions in both directions: chosen floats against their expected half patterns,
 * then all 65536 patterns through ToFloat and back, with ToFloatFast compared alongside, and last
 * the load-time constants.
 */
#include "base/packed/binary16.h"

#include <cmath>
#include <cstdint>

#include "gtest/gtest.h"

namespace speech {
namespace {

TEST(Binary16Test, FromFloatTruncates) {
  struct Case {
    float value;
    uint16_t half;
  } cases[] = {
      {0.0f, 0x0000},         {-0.0f, 0x8000},       {1.0f, 0x3C00},
      {-2.0f, 0xC000},        {65504.0f, 0x7BFF},    {65519.0f, 0x7BFF},
      {65536.0f, 0x7C00},     {-1e10f, 0xFC00},      {std::ldexp(1.0f, -24), 0x0001},
      {std::ldexp(1.0f, -25), 0x0000},               {std::ldexp(1.0f, -14), 0x0400},
      {std::ldexp(3.0f, -16), 0x0300},               {INFINITY, 0x7C00},
      {1.0009765625f, 0x3C01}, {1.0009f, 0x3C00},
  };
  // 1.0009f shows the truncation: it lies nearer to 0x3C01 but must give 0x3C00.
  for (const Case& c : cases) EXPECT_EQ(Binary16::FromFloat(c.value), c.half) << c.value;
  EXPECT_EQ(Binary16::FromFloat(NAN) & 0x7C00, 0x7C00);
  EXPECT_NE(Binary16::FromFloat(NAN) & 0x3FF, 0);
}

TEST(Binary16Test, ToFloatIsExactForEveryPattern) {
  // The counter is wider than 16 bits because a uint16_t would wrap after 0xFFFF and the loop
  // would not end.
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    const float value = Binary16::ToFloat(h);
    if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) {
      EXPECT_TRUE(std::isnan(value)) << h;
      // A NaN compares unequal even to itself, so the equality checks below cannot serve for it.
      continue;
    }
    // Every finite and infinite half converts back to itself.
    EXPECT_EQ(Binary16::FromFloat(value), h) << h;
    const float fast = Binary16::ToFloatFast(h);
    if ((h & 0x7C00) == 0) {
      EXPECT_EQ(fast, 0.0f) << h;
      // -0.0f equals 0.0f, so the sign needs its own check.
      EXPECT_EQ(std::signbit(fast), (h & 0x8000) != 0);
    } else {
      EXPECT_EQ(fast, value) << h;
    }
  }
  EXPECT_EQ(Binary16::ToFloat(0x0001), std::ldexp(1.0f, -24));
  EXPECT_TRUE(std::isnan(Binary16::ToFloat(0x7E00)));
}

TEST(Binary16Test, ConstantsAreSetAtLoadTime) {
  EXPECT_EQ(Binary16::kMinimumPositiveDenormalValue, std::ldexp(1.0f, -24));
  EXPECT_EQ(Binary16::kMinimumPositiveNormalValue, std::ldexp(1.0f, -14));
  EXPECT_EQ(Binary16::kMaximumFiniteValue, 65504.0f);
}

}  // namespace
}  // namespace speech
