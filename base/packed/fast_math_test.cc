/*
 * Compares the table functions with known exact results and then with the math library, keeping
 * the worst error of each function over 100000 random exponents between -60 and 60 and checking it
 * against a bound.
 */
#include "base/packed/fast_math.h"

#include <cmath>
#include <random>

#include "gtest/gtest.h"

namespace {

// Whole exponents select the first table entries, which are exactly 0 or 1, so strict equality
// holds.
TEST(FastMathTest, ExactPoints) {
  EXPECT_EQ(FastMathInstance.FastExp2(0.0f), 1.0f);
  EXPECT_EQ(FastMathInstance.FastExp2(3.0f), 8.0f);
  EXPECT_EQ(FastMathInstance.FastExp2(-2.0f), 0.25f);
  EXPECT_EQ(FastMathDInstance.VeryFastExp2(1.0), 2.0);
  EXPECT_EQ(FastMathDInstance.VeryFastExp2(-3.0), 0.125);
  EXPECT_EQ(FastMathDInstance.FastExp2(0.0), 1.0);
  EXPECT_EQ(FastMathDInstance.FastExp2(10.0), 1024.0);
  EXPECT_EQ(FastMathDInstance.FastLog2(1.0), 0.0);
  EXPECT_EQ(FastMathDInstance.FastLog2(2.0), 1.0);
  EXPECT_EQ(FastMathDInstance.VeryFastLog2(0.25), -2.0);
}

// Relative and absolute errors over the valid ranges, against the math
// library.
TEST(FastMathTest, CloseToTheMathLibrary) {
  // The fixed seed gives the same inputs on each run.
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> exponent(-60.0, 60.0);
  double worst_exp2f = 0, worst_exp2 = 0, worst_very_exp2 = 0, worst_log2 = 0,
         worst_very_log2 = 0;
  for (int k = 0; k < 100000; ++k) {
    const double x = exponent(rng);
    const double exact = std::exp2(x);
    // The reference uses x rounded to float as well; otherwise the error of that rounding would
    // count against the function.
    worst_exp2f = std::max(worst_exp2f,
                           std::fabs(double{FastMathInstance.FastExp2(static_cast<float>(x))} /
                                         std::exp2(double{static_cast<float>(x)}) - 1));
    worst_exp2 = std::max(worst_exp2, std::fabs(FastMathDInstance.FastExp2(x) / exact - 1));
    worst_very_exp2 =
        std::max(worst_very_exp2, std::fabs(FastMathDInstance.VeryFastExp2(x) / exact - 1));
    // y is 2^x, a positive normal double as the logarithms require. Their error is absolute,
    // because a relative one would blow up near log2(1) = 0.
    const double y = exact;
    worst_log2 = std::max(worst_log2, std::fabs(FastMathDInstance.FastLog2(y) - std::log2(y)));
    worst_very_log2 =
        std::max(worst_very_log2, std::fabs(FastMathDInstance.VeryFastLog2(y) - std::log2(y)));
  }
  EXPECT_LT(worst_exp2f, 1e-4);
  EXPECT_LT(worst_exp2, 4e-6);  // Linear inside intervals of 1/128.
  EXPECT_LT(worst_very_exp2, 6e-3);
  EXPECT_LT(worst_log2, 1.2e-5);
  // Ignoring the bits below the top 7 loses at most log2(1 + 1/128), about 0.0112.
  EXPECT_LT(worst_very_log2, 1.2e-2);
}

}  // namespace
