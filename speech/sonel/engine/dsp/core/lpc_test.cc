/*
 * Checks the linear prediction functions against results reached by another route: a general
 * matrix solve, a direct-form recursion, vectors worked out by hand and a second derivation of the
 * noise sequence. ArSignal supplies repeatable input and DirectSolve the reference coefficients.
 * Where a refusal or a silent input is tested, a ScopedSonelLog is created first and its text is
 * searched for the message. Exact comparisons are used where the arithmetic is exact or must match
 * bit for bit, tolerances elsewhere.
 */
#include "speech/sonel/engine/dsp/core/lpc.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "Eigen/Dense"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

using testing::HasSubstr;

// An AR signal: white noise through 1 / A(z).
std::vector<double> ArSignal(const std::vector<double>& a, int n, unsigned seed) {
  std::mt19937 gen(seed);
  // The standard fixes the output of mt19937 but not that of normal_distribution, so tests using
  // this signal compare calculations with one another or allow a wide margin, and store no sample
  // values.
  std::normal_distribution<double> noise;
  std::vector<double> y(n, 0.0);
  for (int i = 0; i < n; ++i) {
    double v = noise(gen);
    for (size_t j = 1; j < a.size(); ++j) {
      // Outputs before the start count as zero. With a = {1} the loop has nothing to do and the
      // result is plain white noise.
      if (i >= static_cast<int>(j)) v -= a[j] * y[i - j];
    }
    y[i] = v;
  }
  return y;
}

// Solves the normal equations of order p directly: R a = -r.
Eigen::VectorXd DirectSolve(const std::vector<double>& r, int p) {
  // Row i states the equation for lag i + 1, so r must hold p + 1 lags. A general solver shares no
  // steps with the recursion under test, so a mistake there cannot cancel out here.
  Eigen::MatrixXd toeplitz(p, p);
  Eigen::VectorXd rhs(p);
  for (int i = 0; i < p; ++i) {
    rhs(i) = -r[i + 1];
    for (int j = 0; j < p; ++j) toeplitz(i, j) = r[std::abs(i - j)];
  }
  return toeplitz.ldlt().solve(rhs);
}

TEST(LpcTest, LevinsonDurbinOnTheTextbookCase) {
  // These lags are 0.5^i, which a first-order model explains fully: k1 = -0.5 leaves q = 0.25 +
  // 0.5 * -0.5 = 0 for the second step, so k2 and a2 vanish.
  const double r[] = {1, 0.5, 0.25};
  double a[3], k[2];
  ASSERT_TRUE(LevinsonDurbin<double>(2, r, a, k));
  EXPECT_DOUBLE_EQ(k[0], -0.5);
  EXPECT_NEAR(k[1], 0, 1e-15);
  EXPECT_DOUBLE_EQ(a[0], 1);
  EXPECT_DOUBLE_EQ(a[1], -0.5);
  EXPECT_NEAR(a[2], 0, 1e-15);
}

TEST(LpcTest, LevinsonDurbinAndReflectionsMatchDirectSolves) {
  const std::vector<double> model = {1, -1.6, 1.2, -0.5, 0.1};
  const std::vector<double> x = ArSignal(model, 4000, 3);
  // The orders lie below, at and above the model's own order of 4; order 1 also covers the case
  // where the recursion loop does not run.
  for (int p : {1, 2, 4, 8, 16}) {
    SCOPED_TRACE(p);
    std::vector<double> r(p + 1), a(p + 1), k(p);
    AutoCorr(x.data(), static_cast<int>(x.size()), p, r.data());
    ASSERT_TRUE(LevinsonDurbin<double>(p, r.data(), a.data(), k.data()));
    const Eigen::VectorXd direct = DirectSolve(r, p);
    for (int j = 1; j <= p; ++j) EXPECT_NEAR(a[j], direct(j - 1), 1e-9);
    // k_i is the last coefficient of the order-i solution.
    for (int i = 1; i <= p; ++i) EXPECT_NEAR(k[i - 1], DirectSolve(r, i)(i - 1), 1e-9) << i;
    std::vector<double> rebuilt(p + 1, 0.0);
    ReflectionCoeffsToPolynomial(k.data(), p, rebuilt.data());
    for (int j = 0; j <= p; ++j) EXPECT_NEAR(rebuilt[j], a[j], 1e-12);

    // The lags are rounded to float and the recursion runs in single precision, hence a much wider
    // tolerance than the 1e-9 above.
    std::vector<float> rf(r.begin(), r.end()), af(p + 1), kf(p);
    ASSERT_TRUE(LevinsonDurbin<float>(p, rf.data(), af.data(), kf.data()));
    for (int j = 1; j <= p; ++j) EXPECT_NEAR(af[j], a[j], 2e-3);
  }
  // Order 4 of a long AR(4) signal finds the model.
  std::vector<double> r(5), a(5), k(4);
  AutoCorr(x.data(), static_cast<int>(x.size()), 4, r.data());
  LevinsonDurbin<double>(4, r.data(), a.data(), k.data());
  // The margin covers the estimate's own scatter, roughly 1 / sqrt(4000) = 0.016 per coefficient,
  // not rounding in the recursion.
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(a[j], model[j], 0.1);
}

TEST(LpcTest, ZeroEnergyGivesTheFlatModel) {
  testing_util::ScopedSonelLog log;
  const double r[] = {0, 0, 0, 0};
  // The arrays start at 5 so that the comparisons below show every value was overwritten.
  double a[4] = {5, 5, 5, 5}, k[3] = {5, 5, 5};
  EXPECT_FALSE(LevinsonDurbin<double>(3, r, a, k));
  EXPECT_THAT(log.Text(), HasSubstr("LevinsonDurbin: zero energy"));
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(std::vector<double>(k, k + 3), (std::vector<double>{0, 0, 0}));
}

template <unsigned N>
void CheckDurbinRecursion() {
  SCOPED_TRACE(N);
  // The magnitude of G / A(e^jw) on bins 0 .. N of a 2N-point grid.
  const std::vector<double> model = {1, -0.9, 0.4};
  const double g = 3.0;
  std::vector<float> magnitude(N + 1);
  for (unsigned i = 0; i <= N; ++i) {
    // Both ends, 0 and pi, are included. Bin N therefore checks the value that DurbinRecursion
    // packs into the imaginary part of bin 0.
    const double w = M_PI * i / N;
    std::complex<double> a = 0;
    for (size_t j = 0; j < model.size(); ++j) a += model[j] * std::polar(1.0, -w * j);
    magnitude[i] = static_cast<float>(g / std::abs(a));
  }
  float a[5], k[4];
  // The fit has order 4 and the model order 2, so the two spare coefficients must come out as
  // zero.
  const float gain = Spectrum2AutoRegressive<float, N, float>::DurbinRecursion(magnitude.data(), 4, a, k);
  // The gain equals g only if the inverse transform is scaled so that r[0] is the mean of the
  // power over the 2N points.
  EXPECT_NEAR(gain, g, 1e-3);
  EXPECT_FLOAT_EQ(a[0], 1);
  EXPECT_NEAR(a[1], -0.9, 1e-4);
  EXPECT_NEAR(a[2], 0.4, 1e-4);
  EXPECT_NEAR(a[3], 0, 1e-4);
  EXPECT_NEAR(a[4], 0, 1e-4);

  testing_util::ScopedSonelLog log;
  std::vector<float> silent(N + 1, 0.0f);
  // The null pointer covers the optional k, and a still holds the earlier fit, so the comparison
  // below shows it is reset.
  EXPECT_EQ((Spectrum2AutoRegressive<float, N, float>::DurbinRecursion(silent.data(), 4, a, nullptr)), 0);
  EXPECT_THAT(log.Text(), HasSubstr("LevinsonDurbin: zero energy"));
  EXPECT_EQ(std::vector<float>(a, a + 5), (std::vector<float>{1, 0, 0, 0, 0}));
}

TEST(LpcTest, SpectrumToAllPoleModelRecoversTheModel) {
  CheckDurbinRecursion<512>();
  CheckDurbinRecursion<1024>();
}

TEST(LpcTest, LatticeFilterEqualsTheDirectFormFilter) {
  // All magnitudes are below 1, which keeps the all-pole filter stable.
  const std::vector<double> k = {-0.7, 0.4, -0.2, 0.1};
  std::vector<double> a(5, 0.0);
  ReflectionCoeffsToPolynomial(k.data(), 4, a.data());
  std::vector<double> x = ArSignal({1}, 300, 11), y(300);
  std::vector<double> state(4, 0.0);
  // Two segments with the same coefficients continue through the state.
  ASSERT_TRUE((AutoRegressiveVariableLatticeFilter<double, double>(x.data(), 120, k.data(),
                                                                   k.data(), &state, y.data())));
  // A state lost between the calls would show as a difference from sample 120 onwards.
  ASSERT_TRUE((AutoRegressiveVariableLatticeFilter<double, double>(&x[120], 180, k.data(),
                                                                   k.data(), &state, &y[120])));
  std::vector<double> direct(300, 0.0);
  for (int i = 0; i < 300; ++i) {
    double v = x[i];
    for (int j = 1; j <= 4; ++j) {
      if (i >= j) v -= a[j] * direct[i - j];
    }
    direct[i] = v;
  }
  for (int i = 0; i < 300; ++i) EXPECT_NEAR(y[i], direct[i], 1e-9) << i;
}

TEST(LpcTest, FloatLatticePassesThroughAndRampsItsGain) {
  const std::vector<float> x = {1, -2, 3, -4, 5};
  const std::vector<float> zero(3, 0.0f);
  std::vector<float> state, y(5, 0.0f);
  // With zero reflection coefficients the lattice only applies the gain, so a gain of 1 must
  // return the input exactly.
  ASSERT_TRUE(FilterSegmentWithLattice(x, 0, 4, 1, 1, zero, zero, &state, &y));
  EXPECT_EQ(y, x);
  EXPECT_EQ(state.size(), 3u);
  ASSERT_TRUE(FilterSegmentWithLattice(x, 0, 4, 0, 1, zero, zero, &state, &y));
  // The gain steps by 1 / (5 - 1) = 0.25, giving 0, 0.25, 0.5, 0.75 and 1. These are exact in
  // float, so no tolerance is needed.
  EXPECT_EQ(y, (std::vector<float>{0, -0.5f, 1.5f, -3, 5}));

  testing_util::ScopedSonelLog log;
  // Each call breaks one condition: coefficient sizes 3 and 1, an empty segment, and a last index
  // one past the five samples.
  EXPECT_FALSE(FilterSegmentWithLattice(x, 0, 4, 1, 1, zero, {0}, &state, &y));
  EXPECT_FALSE(FilterSegmentWithLattice(x, 3, 2, 1, 1, zero, zero, &state, &y));
  EXPECT_FALSE(FilterSegmentWithLattice(x, 0, 5, 1, 1, zero, zero, &state, &y));
  EXPECT_THAT(log.Text(), HasSubstr("Reflection coefficients have different sizes (3 != 1)"));
  EXPECT_THAT(log.Text(), HasSubstr("incorrect start/end sample indices (3, 2, respectively)"));
  EXPECT_THAT(log.Text(), HasSubstr("incorrect start/end sample indices (0, 5, respectively)"));
}

TEST(LpcTest, RunningSumFilter) {
  std::vector<float> y;
  // On a straight line the mean of three neighbours equals the middle one, so the output matches
  // the input.
  ASSERT_TRUE(RunningSumFilter<float>({1, 2, 3, 4, 5}, 3, &y));
  EXPECT_EQ(y, (std::vector<float>{1, 2, 3, 4, 5}));
  const std::vector<float> x = {4, 0, 8, 2, 6, 1, 9};
  ASSERT_TRUE(RunningSumFilter<float>(x, 4, &y));
  // h = 2: ends copied, y[i] the mean of x[i - 2] .. x[i + 1].
  EXPECT_EQ(y[0], 4);
  EXPECT_EQ(y[1], 0);
  EXPECT_FLOAT_EQ(y[2], (4 + 0 + 8 + 2) / 4.0f);
  EXPECT_FLOAT_EQ(y[3], (0 + 8 + 2 + 6) / 4.0f);
  EXPECT_FLOAT_EQ(y[4], (8 + 2 + 6 + 1) / 4.0f);
  EXPECT_EQ(y[5], 1);
  EXPECT_EQ(y[6], 9);

  testing_util::ScopedSonelLog log;
  // A length equal to the input size is already refused, and an empty input admits no length at
  // all.
  EXPECT_FALSE(RunningSumFilter<float>({1, 2, 3}, 3, &y));
  EXPECT_FALSE(RunningSumFilter<float>({}, 1, &y));
  EXPECT_THAT(log.Text(), HasSubstr("RunningSumFilter: Incorrect filter size 3"));
}

TEST(LpcTest, FifoPushBackItem) {
  std::vector<float> fifo = {1, 2, 3};
  // Four places less two new items leave room for two old ones, so only the 1 is dropped.
  FifoPushBackItem(9.0f, 2, 4, &fifo);
  EXPECT_EQ(fifo, (std::vector<float>{2, 3, 9, 9}));
  FifoPushBackItem(7.0f, 1, 10, &fifo);
  EXPECT_EQ(fifo, (std::vector<float>{2, 3, 9, 9, 7}));
  std::vector<short> shorts = {1, 2};
  // The new items fill the whole limit, so nothing old remains.
  FifoPushBackItem<short>(5, 3, 3, &shorts);
  EXPECT_EQ(shorts, (std::vector<short>{5, 5, 5}));
}

TEST(LpcTest, PowersPreemphasisScalingAndGains) {
  const double x[] = {3, -3, 3, -3};
  EXPECT_DOUBLE_EQ(ComputePower(x, 4), 3);
  const double w[] = {1, 0, 1, 0};
  // The weights pick two samples of square 9 and sum to 2: sqrt(18 / 2) = 3.
  EXPECT_DOUBLE_EQ(ComputePower(w, 2, x, 4), 3);
  EXPECT_EQ(ComputePower(x, 0), 0);

  // Removing a pre-emphasis of 0.9 undoes it.
  std::vector<double> signal = {1, 0.5, -2, 4, 0};
  std::vector<double> emphasised(signal.size());
  // The differences use the original samples, giving 1, -0.4, -2.45, 5.8, -3.6. The removal adds
  // back 0.9 times the value it has just restored: -0.4 + 0.9 * 1 = 0.5.
  for (size_t i = 0; i < signal.size(); ++i) emphasised[i] = signal[i] - (i ? 0.9 * signal[i - 1] : 0);
  RemovePreemphasis(-0.9, &emphasised);
  for (size_t i = 0; i < signal.size(); ++i) EXPECT_NEAR(emphasised[i], signal[i], 1e-12);

  const double ones[] = {1, 1, 1, 1, 1, 1, 1, 1};
  const int marks[] = {2, 6};
  const double input[] = {1, 0}, target[] = {2, 4};
  double y[8];
  PowerScaling(ones, marks, input, target, 2, 8, y);
  // 2 up to mark 0, then towards 0 (input power 0 gives gain 0), then held.
  EXPECT_EQ(std::vector<double>(y, y + 8), (std::vector<double>{2, 2, 2, 1.5, 1, 0.5, 0, 0}));

  std::vector<float> out;
  ASSERT_TRUE(ScaleGainLinear<float>({2, 2, 2, 2}, 1, 3, 1, 2, &out));
  // out starts empty and grows to four values; index 0 lies outside the segment and keeps the 0
  // from the resize. The gains are 1, 1.5 and 2.
  EXPECT_EQ(out, (std::vector<float>{0, 2, 3, 4}));
  EXPECT_FALSE(ScaleGainLinear<float>({2, 2}, 1, 0, 1, 2, &out));
  EXPECT_FALSE(ScaleGainLinear<float>({2, 2}, 0, 2, 1, 2, &out));
  Copy({1, 2}, &out);
  EXPECT_EQ(out, (std::vector<float>{1, 2}));
}

TEST(LpcTest, NormalNoiseRepeatsAndIsStandardNormal) {
  std::vector<double> a(20000), b(20000);
  NormalNoise(&a);
  lrand48();  // whatever happened to the stream in between
  NormalNoise(&b);
  EXPECT_EQ(a, b);
  // The sequence itself: polar pairs from lrand48 seeded with 814, each
  // uniform value formed in single precision as 2 ((r >> 16) / 32767 - 0.5).
  srand48(814);
  // Every operation has to follow the library's single-precision steps, because the results are
  // compared for equality.
  auto uniform = [] {
    const float value = 2.0f * (static_cast<float>(lrand48() >> 16) / 32767.0f - 0.5f);
    return 2.0f * (0.5f + 0.5f * value) - 1.0f;
  };
  for (size_t i = 0; i < 2000; ++i) {
    double u, s;
    do {
      u = uniform();
      const double v = uniform();
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    ASSERT_EQ(a[i], u * std::sqrt(-2.0 * std::log(s) / s)) << i;
  }
  double mean = 0, var = 0;
  for (double v : a) mean += v;
  mean /= a.size();
  for (double v : a) var += (v - mean) * (v - mean);
  var /= a.size();
  // For 20000 independent values the standard error is about 0.007 for the mean and 0.01 for the
  // variance, so the margins are about four times that. The fixed seed keeps the outcome the same
  // from run to run.
  EXPECT_NEAR(mean, 0, 0.03);
  EXPECT_NEAR(var, 1, 0.04);
}

}  // namespace
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
