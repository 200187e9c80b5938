/*
 * Checks the scaling of mel-cepstrum frames through PoleScalingPostfilter's public calls, and the
 * contents of its two tables. Initialise fixes the scale and the two switches; a test then either
 * feeds raw rho values and a two-value history to ApplyToFrame, or hands an already smoothed value
 * to FilterFrame, which keeps the smoothing out of the expected numbers. Input frames come from a
 * fixed formula, so a failure repeats exactly.
 */
#include "speech/sonel/engine/hmm/dsp/pole_scaling_postfilter.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr unsigned kN = PoleScalingPostfilter::kMaxDimension;

// Row-major lookup with 40 entries to a row: B(1, 8) reads element 48.
float B(unsigned i, unsigned j) { return PoleScalingPostfilter::kBMatrix_[i * kN + j]; }

// Decaying test frame of n values, c[0] = 0.8, c[1] about 0.33, c[2] about 0.10.
std::vector<float> Mcep(int n) {
  std::vector<float> c(n);
  for (int k = 0; k < n; ++k) c[k] = 0.8f * std::cos(0.6f * k) / (k + 1);
  return c;
}

TEST(PoleScalingPostfilterTest, SmoothingIsOneFrameBehindWithWeights015_07_015) {
  PoleScalingPostfilter postfilter;
  postfilter.Initialise(1.0f, false, false);
  // A single rho = 1 between zeros: the smoothed values are 0.15, 0.7 and
  // 0.15 on the frame before it, itself and the frame after it.
  const std::vector<float> rho = {0, 0, 1, 0, 0, 0};
  // Oldest value first. The 1 arrives at t = 2 and counts 0.15 as the newest value, then 0.7 from
  // {0, 1} at t = 3 and 0.15 from {1, 0} at t = 4.
  std::vector<float> history = {0, 0};
  std::vector<float> smoothed;
  for (size_t t = 0; t < rho.size(); ++t) {
    // A fresh frame of ones per call: with scale 1, c[1] comes back as exp(rho'), so its logarithm
    // is the smoothed value itself.
    std::vector<float> c(2, 1.0f);
    ASSERT_TRUE(postfilter.ApplyToFrame(2, {rho[t]}, c.data(), &history));
    EXPECT_EQ(c[0], 1.0f);
    smoothed.push_back(std::log(c[1]));
  }
  // Entry t belongs to frame t - 1.
  const std::vector<float> expected = {0, 0, 0.15f, 0.7f, 0.15f, 0};
  for (size_t t = 0; t < rho.size(); ++t) EXPECT_NEAR(smoothed[t], expected[t], 1e-6) << t;
  EXPECT_EQ(history, (std::vector<float>{0, 0}));
  // Without coefficients only the history moves.
  ASSERT_TRUE(postfilter.ApplyToFrame(2, {0.5f}, nullptr, &history));
  EXPECT_EQ(history, (std::vector<float>{0, 0.5f}));
}

TEST(PoleScalingPostfilterTest, ScaleFactors) {
  PoleScalingPostfilter postfilter;
  postfilter.Initialise(1.0f, false, false);
  std::vector<float> factors;
  ASSERT_TRUE(postfilter.ScaleFactorsFromRo(0.1f, 10, &factors));
  ASSERT_EQ(factors.size(), 10u);
  for (unsigned k = 0; k < 10; ++k) EXPECT_NEAR(factors[k], std::exp(0.1 * k), 1e-6);
  EXPECT_FALSE(postfilter.ScaleFactorsFromRo(0.1f, 10, nullptr));
  EXPECT_FALSE(postfilter.ScaleFactorsFromRo(0.1f, kN + 1, &factors));
  // The refused call must leave the ten factors of the earlier one in place.
  EXPECT_EQ(factors.size(), 10u);

  // With s = 1 and a smoothed 0.1, c[k] is multiplied by exp(0.1 k).
  std::vector<float> c = Mcep(12), filtered = c;
  ASSERT_TRUE(postfilter.FilterFrame(0.1f, 12, filtered.data()));
  EXPECT_EQ(filtered[0], c[0]);
  for (int k = 1; k < 12; ++k) EXPECT_NEAR(filtered[k], c[k] * std::exp(0.1f * k), 1e-6);
}

// Settings whose factors are all 1, or whose frame has no coefficient to scale: order 1 holds just
// c[0], so rho 0.8 has nothing to act on. The comparison allows 1e-6 because adding and removing
// the de-emphasis cepstrum may round.
TEST(PoleScalingPostfilterTest, NeutralSettingsLeaveTheFrame) {
  struct Case {
    const char* name;
    float scale;
    float rho;
    bool deemphasis;
    bool high_pass;
    int order;
  } cases[] = {
      {"rho 0", 1.0f, 0.0f, false, false, 25},
      {"rho 0 with de-emphasis", 1.0f, 0.0f, true, false, 25},
      {"rho 0 with de-emphasis and high pass", 1.0f, 0.0f, true, true, 40},
      {"scale 0 through the high pass", 0.0f, 0.8f, false, true, 25},
      {"order 1", 1.0f, 0.8f, true, true, 1},
  };
  for (const Case& test : cases) {
    PoleScalingPostfilter postfilter;
    postfilter.Initialise(test.scale, test.deemphasis, test.high_pass);
    const std::vector<float> c = Mcep(test.order);
    std::vector<float> filtered = c;
    ASSERT_TRUE(postfilter.FilterFrame(test.rho, test.order, filtered.data())) << test.name;
    for (int k = 0; k < test.order; ++k) EXPECT_NEAR(filtered[k], c[k], 1e-6) << test.name;
  }
}

TEST(PoleScalingPostfilterTest, RefusesWhatTheTablesCannotServe) {
  PoleScalingPostfilter postfilter;
  postfilter.Initialise(1.0f, true, true);
  // 45 values, so that the frame really is as long as the refused order 45 claims.
  std::vector<float> c(45, 0.5f), history = {0, 0};
  EXPECT_FALSE(postfilter.ApplyToFrame(45, {0.3f}, c.data(), &history));
  EXPECT_FALSE(postfilter.ApplyToFrame(0, {0.3f}, c.data(), &history));
  EXPECT_FALSE(postfilter.ApplyToFrame(20, {}, c.data(), &history));
  std::vector<float> short_history = {0};
  EXPECT_FALSE(postfilter.ApplyToFrame(20, {0.3f}, c.data(), &short_history));
  EXPECT_EQ(c, std::vector<float>(45, 0.5f));
  EXPECT_EQ(history, (std::vector<float>{0, 0}));
}

TEST(PoleScalingPostfilterTest, HighPassSharpensLessThanPlainScaling) {
  PoleScalingPostfilter plain, high_pass;
  plain.Initialise(1.0f, false, false);
  high_pass.Initialise(1.0f, false, true);
  const std::vector<float> c = Mcep(30);
  std::vector<float> a = c, b = c;
  // The plain factors grow from exp(0.05) = 1.05 at k = 1 to exp(1.45) = 4.26 at k = 29.
  ASSERT_TRUE(plain.FilterFrame(0.05f, 30, a.data()));
  ASSERT_TRUE(high_pass.FilterFrame(0.05f, 30, b.data()));
  // c + B (f - 1) c against f c: the transform takes off a small low-pass
  // part of the change.
  double change_plain = 0, change_high_pass = 0;
  for (int k = 1; k < 30; ++k) {
    change_plain += std::fabs(a[k] - c[k]);
    change_high_pass += std::fabs(b[k] - c[k]);
  }
  EXPECT_LT(change_high_pass, change_plain);
  EXPECT_GT(change_high_pass, 0.5 * change_plain);
}

TEST(PoleScalingPostfilterTest, HighPassTableHasTheKnownEntriesAndShape) {
  EXPECT_EQ(B(0, 0), 0.92409f);
  EXPECT_EQ(B(1, 1), 0.85373f);
  EXPECT_EQ(B(39, 39), 0.94639f);
  EXPECT_EQ(B(1, 8), -0.038858f);
  EXPECT_EQ(B(2, 5), -0.091055f);
  EXPECT_EQ(B(3, 4), -0.10165f);
  EXPECT_EQ(B(1, 0), -0.1490f);
  // Column 0 is twice row 0, so the symmetry check below has to start at index 1.
  for (unsigned j = 1; j < kN; ++j) EXPECT_NEAR(B(j, 0), 2 * B(0, j), 1e-4) << j;
  int diagonal_near_0922 = 0;
  for (unsigned i = 1; i < kN; ++i) {
    // Adds 1 for a diagonal entry within the band. Not all 39 can pass: B(1, 1) = 0.85373 and
    // B(39, 39) = 0.94639 lie outside it.
    diagonal_near_0922 += B(i, i) >= 0.920f && B(i, i) <= 0.925f;
    for (unsigned j = 1; j < kN; ++j) {
      EXPECT_NEAR(B(i, j), B(j, i), 1e-6) << i << " " << j;
      if (i == j) continue;
      EXPECT_LT(B(i, j), 0.0f) << i << " " << j;
      EXPECT_GT(B(i, j), -0.15f) << i << " " << j;
      // Fading with the distance from the diagonal.
      if (j > i + 1) {
        EXPECT_GE(B(i, j), B(i, j - 1)) << i << " " << j;
      }
    }
  }
  EXPECT_GE(diagonal_near_0922, 30);
  // A tolerance of 0 asks for exactly the same float.
  EXPECT_NEAR(PoleScalingPostfilter::kMcepFilterCoefficients_[0], -1.1891177f, 0);
  EXPECT_NEAR(PoleScalingPostfilter::kMcepFilterCoefficients_[39], -0.00037853065f, 0);
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
