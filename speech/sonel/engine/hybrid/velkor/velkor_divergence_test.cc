/*
 * Checks the closed-form divergences against numerical integrals of their definitions, then the
 * table and the matrices against simpler references. NumericKl and NumericTwoSpaceKl work from the
 * densities alone, so a slip in the closed formula can't reappear in the expected value. The table
 * is held to SymmetricKlDivergence pair by pair, and the matrices are filled with values that tell
 * which cell was read. Unusable input must give exactly -1.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_divergence.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

// KL of two 1-D Gaussians by the definition: the integral of
// p ln(p / q), by Simpson's rule over +-12 standard deviations of p.
double NumericKl(double ma, double va, double mb, double vb) {
  const double sa = std::sqrt(va);
  const double lo = ma - 12 * sa, hi = ma + 12 * sa;
  // Has to stay even: Simpson's rule weighs the points 1, 4, 2, ..., 2, 4, 1, so the last inner
  // point, 19999, must be odd.
  const int steps = 20000;
  const double h = (hi - lo) / steps;
  auto f = [&](double x) {
    const double p = std::exp(-(x - ma) * (x - ma) / (2 * va)) / std::sqrt(2 * M_PI * va);
    const double lp = -(x - ma) * (x - ma) / (2 * va) - 0.5 * std::log(2 * M_PI * va);
    // Kept as a logarithm because q itself can underflow: with a = N(-1, 3) and b = N(0.5, 0.2)
    // the range starts near -21.8, where the exponent is about -1241.
    const double lq = -(x - mb) * (x - mb) / (2 * vb) - 0.5 * std::log(2 * M_PI * vb);
    return p * (lp - lq);
  };
  double sum = f(lo) + f(hi);
  for (int k = 1; k < steps; ++k) sum += (k % 2 ? 4 : 2) * f(lo + k * h);
  return sum * h / 3;
}

TEST(VelkorDivergenceTest, KlMatchesTheIntegralAndAddsOverDimensions) {
  struct Case {
    float ma, va, mb, vb;
  };
  // Equal pdfs give 0, and {0, 1, 1, 1} gives 0.5 each way. The last case differs only in variance
  // and is lopsided, about 2.46 forward and 0.60 back, so swapped arguments would show.
  const Case cases[] = {{0, 1, 0, 1}, {0, 1, 1, 1}, {0.5f, 0.2f, -1, 3}, {2, 4, 2, 0.5f}};
  DiagonalGaussian a, b;
  double total = 0, symmetric_total = 0;
  for (const Case& c : cases) {
    const DiagonalGaussian x{{c.ma}, {c.va}}, y{{c.mb}, {c.vb}};
    const double kl = NumericKl(c.ma, c.va, c.mb, c.vb);
    const double back = NumericKl(c.mb, c.vb, c.ma, c.va);
    EXPECT_NEAR(KlDivergence(x, y), kl, 1e-6 + 1e-5 * kl);
    EXPECT_NEAR(SymmetricKlDivergence(x, y), kl + back, 1e-6 + 1e-5 * (kl + back));
    EXPECT_DOUBLE_EQ(SymmetricKlDivergence(x, y), SymmetricKlDivergence(y, x));
    a.mean.push_back(c.ma);
    a.variance.push_back(c.va);
    b.mean.push_back(c.mb);
    b.variance.push_back(c.vb);
    total += kl;
    symmetric_total += kl + back;
  }
  // Here the four cases are the dimensions of one pair; with diagonal covariances their
  // divergences simply add.
  EXPECT_NEAR(KlDivergence(a, b), total, 1e-4);
  EXPECT_NEAR(SymmetricKlDivergence(a, b), symmetric_total, 1e-4);
}

// KL of two two-space pdfs by the definition: the unvoiced point masses,
// plus the integral of wa pa ln(wa pa / (wb pb)) over the voiced line.
double NumericTwoSpaceKl(double wa, double ma, double va, double wb, double mb, double vb) {
  const double sa = std::sqrt(va);
  const double lo = ma - 12 * sa, hi = ma + 12 * sa;
  const int steps = 20000;
  const double h = (hi - lo) / steps;
  auto f = [&](double x) {
    const double lp = -(x - ma) * (x - ma) / (2 * va) - 0.5 * std::log(2 * M_PI * va);
    const double lq = -(x - mb) * (x - mb) / (2 * vb) - 0.5 * std::log(2 * M_PI * vb);
    // The weights are inside the logarithm, so the integral already holds wa ln(wa / wb) and only
    // the unvoiced mass is left to add.
    return wa * std::exp(lp) * (std::log(wa) + lp - std::log(wb) - lq);
  };
  double sum = f(lo) + f(hi);
  for (int k = 1; k < steps; ++k) sum += (k % 2 ? 4 : 2) * f(lo + k * h);
  return (1 - wa) * std::log((1 - wa) / (1 - wb)) + sum * h / 3;
}

TEST(VelkorDivergenceTest, TwoSpaceKlMatchesTheDefinition) {
  struct Case {
    float wa, ma, va, wb, mb, vb;
  };
  const Case cases[] = {{0.5f, 5, 0.1f, 0.5f, 5, 0.1f},
                        {0.9f, 5, 0.1f, 0.2f, 5.3f, 0.05f},
                        {0.01f, 4.8f, 0.3f, 0.99f, 5.1f, 0.02f}};
  for (const Case& c : cases) {
    const TwoSpaceGaussian a{c.wa, {{c.ma}, {c.va}}}, b{c.wb, {{c.mb}, {c.vb}}};
    const double ab = NumericTwoSpaceKl(c.wa, c.ma, c.va, c.wb, c.mb, c.vb);
    const double ba = NumericTwoSpaceKl(c.wb, c.mb, c.vb, c.wa, c.ma, c.va);
    EXPECT_NEAR(KlDivergence(a, b), ab, 1e-6 + 1e-5 * ab);
    EXPECT_NEAR(SymmetricKlDivergence(a, b), ab + ba, 1e-6 + 1e-5 * (ab + ba));
  }
  // Weights 0 and 1 are kept inside the open interval: finite, and large.
  const TwoSpaceGaussian never{0, {{5}, {0.1f}}}, always{1, {{5}, {0.1f}}};
  // The Gaussians are equal, so only the weights count: held 1e-6 away from 0 and 1 they give
  // about 2 ln(1e6) = 27.6.
  const double d = SymmetricKlDivergence(never, always);
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_GT(d, 10);
  EXPECT_EQ(SymmetricKlDivergence(never, TwoSpaceGaussian{0.5f, {{5}, {0}}}), -1.0);
}

TEST(VelkorDivergenceTest, TwoSpaceTableMatchesThePairwiseDivergence) {
  // The fifth pdf has a zero variance and the sixth has one dimension instead of two, so the table
  // must agree on -1 as well as on real divergences.
  const std::vector<TwoSpaceGaussian> pdfs = {{0.5f, {{5, 1}, {0.1f, 0.2f}}},
                                              {0.9f, {{5.2f, 0.5f}, {0.05f, 0.3f}}},
                                              {0.0f, {{4.9f, 1.5f}, {0.2f, 0.1f}}},
                                              {1.0f, {{5.5f, 0}, {0.1f, 1}}},
                                              {0.5f, {{5, 1}, {0.1f, 0}}},
                                              {0.5f, {{5}, {0.1f}}}};
  const TwoSpaceSymmetricKl table(pdfs);
  for (size_t i = 0; i < pdfs.size(); ++i) {
    for (size_t j = 0; j < pdfs.size(); ++j) {
      const double expected = SymmetricKlDivergence(pdfs[i], pdfs[j]);
      EXPECT_NEAR(table(i, j), expected, 1e-9 + 1e-9 * std::fabs(expected)) << i << " " << j;
    }
  }
}

TEST(VelkorDivergenceTest, UnusablePdfsGiveNoDivergence) {
  const DiagonalGaussian good{{0, 0}, {1, 1}};
  // In order: a zero variance, a negative one, too few dimensions, a NaN, and fewer variances than
  // means.
  const DiagonalGaussian cases[] = {
      {{0, 0}, {1, 0}}, {{0, 0}, {1, -2}}, {{0}, {1}}, {{0, 0}, {1, NAN}}, {{0, 0}, {1}}};
  for (const DiagonalGaussian& bad : cases) {
    EXPECT_EQ(KlDivergence(good, bad), -1.0);
    EXPECT_EQ(SymmetricKlDivergence(bad, good), -1.0);
  }
}

TEST(VelkorDivergenceTest, MatricesReadBackEveryPair) {
  const std::vector<uint32_t> pdfs = {3, 8, 9, 20, 41};
  // Not symmetric, so a transposed read shows: f(1, 3) is 13 and f(3, 1) is 31. The packed matrix
  // must give 13 for both orders.
  auto f = [](size_t i, size_t j) { return static_cast<float>(10 * i + j); };
  const VelkorDivergenceMatrix packed = PackSymmetricMatrix(pdfs, f, 0.5f);
  const VelkorDivergenceMatrix full = FullMatrix(pdfs, f);
  // Five pdfs make 5 x 4 / 2 = 10 pairs, plus one shared diagonal slot.
  ASSERT_EQ(packed.values.size(), 11u);
  for (size_t i = 0; i < pdfs.size(); ++i) {
    for (size_t j = 0; j < pdfs.size(); ++j) {
      const float expected = i == j ? 0.5f : f(std::min(i, j), std::max(i, j));
      EXPECT_EQ(packed.At(pdfs[i], pdfs[j]), expected) << i << "," << j;
      EXPECT_EQ(full.At(pdfs[i], pdfs[j]), f(i, j));
    }
  }
  const VelkorDivergenceMatrix empty = PackSymmetricMatrix({}, f, 0);
  EXPECT_EQ(empty.values.size(), 1u);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
