/*
 * Tests both conversion paths against polynomials multiplied out in double precision, and against
 * cases whose answer is known in closed form. Random frequency sets are built ascending and inside
 * (0, pi), as the converter expects. The fixed-point path is compared twice, once with a reference
 * using its own approximate cosines and once with the double path, which separates arithmetic
 * error from cosine error. The remaining tests cover extreme input and the cosine by itself.
 */
#include "speech/sonel/engine/hmm/dsp/lsp2lpc.h"

#include <cmath>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// Ascending frequencies in (0, pi), irregularly spaced.
std::vector<float> RandomLsp(int m, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.3, 1.0);
  // One gap more than frequencies: after scaling the total to pi, the extra gap keeps the last
  // frequency below pi.
  std::vector<double> gaps(m + 1);
  double total = 0;
  for (double& g : gaps) total += (g = u(rng));
  std::vector<float> lsp(m);
  double position = 0;
  for (int i = 0; i < m; ++i) lsp[i] = static_cast<float>((position += gaps[i]) * M_PI / total);
  return lsp;
}

// A(z) = (P(z) + Q(z)) / 2 with P and Q multiplied out in double.
std::vector<double> ReferencePolynomial(const std::vector<float>& lsp,
                                        double (*cosine)(float) = nullptr) {
  const int m = static_cast<int>(lsp.size());
  // Polynomial product by convolution: {1, 1} times {1, -1} gives {1, 0, -1}.
  auto multiply = [](std::vector<double> p, const std::vector<double>& q) {
    std::vector<double> r(p.size() + q.size() - 1, 0.0);
    for (size_t i = 0; i < p.size(); ++i) {
      for (size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
    }
    return r;
  };
  std::vector<double> p = {1}, q = {1};
  for (int i = 0; i < m; ++i) {
    const double c = cosine != nullptr ? cosine(lsp[i]) : std::cos(static_cast<double>(lsp[i]));
    const std::vector<double> section = {1, -2 * c, 1};
    // The first, third, fifth and so on belong to P and the others to Q, the same split as in the
    // converter.
    if (i % 2 == 0) {
      p = multiply(p, section);
    } else {
      q = multiply(q, section);
    }
  }
  if (m % 2 == 0) {
    p = multiply(p, {1, 1});
    q = multiply(q, {1, -1});
  } else {
    q = multiply(q, {1, 0, -1});
  }
  std::vector<double> a(m + 1);
  // P and Q have degree m + 1, but their top coefficients are +1 and -1 and cancel, so the loop
  // stops at m. For m = 1, {1, -2c, 1} and {1, 0, -1} average to {1, -c}.
  for (int i = 0; i <= m; ++i) a[i] = 0.5 * (p[i] + q[i]);
  return a;
}

TEST(Lsp2LpcTest, OrderOneGivesMinusCosine) {
  for (float w : {0.3f, 1.0f, 2.5f}) {
    Lsp2LpcConverter converter;
    float a[2];
    converter.RegularImpl(&w, a, 1);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_NEAR(a[1], -std::cos(w), 1e-6);
    converter.FixedImpl(&w, a, 1);
    EXPECT_NEAR(a[1], -Lsp2LpcConverter::FastCosine(w), 1e-6);
    // Against the true cosine the bound must also admit the error of the approximation.
    EXPECT_NEAR(a[1], -std::cos(w), 2e-3);
  }
}

// Frequencies at k pi / (m + 1) make P = 1 + z^-(m+1) and Q = 1 - z^-(m+1), whose mean is 1, so
// the coefficients after a[0] vanish.
TEST(Lsp2LpcTest, EquallySpacedFrequenciesGiveAFlatPolynomial) {
  for (int m : {1, 2, 9, 24, 35}) {
    std::vector<float> lsp(m);
    for (int k = 1; k <= m; ++k) lsp[k - 1] = static_cast<float>(k * M_PI / (m + 1));
    Lsp2LpcConverter converter;
    std::vector<float> a(m + 1);
    converter.RegularImpl(lsp.data(), a.data(), m);
    EXPECT_EQ(a[0], 1.0f);
    for (int i = 1; i <= m; ++i) EXPECT_NEAR(a[i], 0.0f, 1e-5) << m << " " << i;
    converter.FixedImpl(lsp.data(), a.data(), m);
    for (int i = 1; i <= m; ++i) EXPECT_NEAR(a[i], 0.0f, 0.02) << m << " " << i;
  }
}

TEST(Lsp2LpcTest, FloatingPointMatchesTheMultipliedOutPolynomials) {
  for (int m : {4, 7, 16, 25, 40}) {
    const std::vector<float> lsp = RandomLsp(m, m);
    const std::vector<double> reference = ReferencePolynomial(lsp);
    Lsp2LpcConverter converter;
    // A new converter starts in fixed point; without this call Convert would not reach the double
    // path.
    converter.set_fixed_point(false);
    std::vector<float> a(m + 1);
    converter.Convert(lsp.data(), a.data(), m);
    for (int i = 0; i <= m; ++i) {
      // The bound is absolute for small coefficients and relative for large ones.
      EXPECT_NEAR(a[i], reference[i], 1e-4 * (1 + std::fabs(reference[i]))) << m << " " << i;
    }
  }
}

// Returns double to fit the function pointer of ReferencePolynomial; the member returns float, so
// its address has another type.
double FastCosine(float w) { return Lsp2LpcConverter::FastCosine(w); }

TEST(Lsp2LpcTest, FixedAndFloatingPointAgree) {
  Lsp2LpcConverter converter;
  // Growing and shrinking orders reuse and regrow the work buffers.
  for (int m : {10, 24, 35, 6, 30}) {
    const std::vector<float> lsp = RandomLsp(m, 50 + m);
    std::vector<float> fixed(m + 1), regular(m + 1);
    converter.FixedImpl(lsp.data(), fixed.data(), m);
    converter.RegularImpl(lsp.data(), regular.data(), m);
    // The fixed-point arithmetic is exact to single precision on its own
    // cosines; the cosine approximation's error grows with the order.
    const std::vector<double> same_cosines = ReferencePolynomial(lsp, &FastCosine);
    double scale = 0;
    for (float v : regular) scale = std::max(scale, static_cast<double>(std::fabs(v)));
    // Relative to the largest coefficient, which is at least 1 because a[0] is. Orders 30 and 35
    // get the wider bound.
    const double tolerance = (m <= 24 ? 0.02 : 0.15) * scale;
    for (int i = 0; i <= m; ++i) {
      EXPECT_NEAR(fixed[i], same_cosines[i], 1e-5 * (1 + std::fabs(same_cosines[i])))
          << m << " " << i;
      EXPECT_NEAR(fixed[i], regular[i], tolerance) << m << " " << i;
    }
  }
  // Calling the two implementations directly must not change which one Convert selects.
  EXPECT_TRUE(converter.fixed_point());
  converter.Reset();
}

// Frequencies clustered at 0 drive the fixed-point sections far beyond
// their range: the result is meaningless but the arithmetic stays defined
// (checked by the sanitizer build), and a NaN frequency is harmless.
TEST(Lsp2LpcTest, OutOfRangeInputsStayDefined) {
  Lsp2LpcConverter converter;
  std::vector<float> lsp(35, 1e-4f), a(36);
  converter.FixedImpl(lsp.data(), a.data(), 35);
  // a[0] is stored as a constant, so it holds even when the other values have wrapped.
  EXPECT_EQ(a[0], 1.0f);
  // Index 3 is odd, so the NaN enters the second cascade, where its coefficient becomes 0.
  lsp[3] = std::nanf("");
  converter.FixedImpl(lsp.data(), a.data(), 35);
  EXPECT_EQ(a[0], 1.0f);
}

TEST(Lsp2LpcTest, FastCosineStaysCloseOverTheRange) {
  // Covers -4 to 8 radians. Above 5 pi / 2, about 7.85, one subtraction of 2 pi no longer suffices
  // and the folding by pi is exercised too.
  for (int i = -400; i <= 800; ++i) {
    const float w = i * 0.01f;
    EXPECT_NEAR(Lsp2LpcConverter::FastCosine(w), std::cos(w), 1.2e-3) << w;
  }
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
