/*
 * Checks the filter against results that can be worked out independently: trivial spectra, a
 * direct-form all-pole recursion and the cepstrum's own log response. The conversion and the
 * lattice are first tested apart, by reading target() or by writing current() directly, and then
 * together by copying the targets across. Error paths are checked through returned values,
 * captured log lines and untouched targets.
 */
#include "speech/sonel/engine/hmm/dsp/warped_lattice_filter.h"

#include <cmath>
#include <complex>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// Builds a decaying cosine: the envelope shrinks from 1.02 at k = 1 to about 0.024 at k = 24, so
// the log spectrum has no sharp peaks that an all-pole fit would miss.
std::vector<float> SmoothMcep(int m) {
  std::vector<float> c(m + 1);
  c[0] = 0.2f;
  for (int k = 1; k <= m; ++k) {
    c[k] = 1.2f * std::pow(0.85f, static_cast<float>(k)) * std::cos(0.7f * k + 0.4f);
  }
  return c;
}

TEST(WarpedLatticeFilterTest, ZeroMelCepstrumGivesGainOneAndNoReflection) {
  for (int size : {64, 128, 256, 512}) {
    WarpedLatticeFilter filter;
    ASSERT_TRUE(filter.Initialise(20, size));
    std::vector<float> c(25, 0.0f);
    EXPECT_NEAR(filter.McepToReflection(c.data(), 24), 1.0f, 1e-6) << size;
    for (float k : filter.target()) EXPECT_NEAR(k, 0.0f, 1e-7) << size;
  }
}

TEST(WarpedLatticeFilterTest, InvalidSizesAndOrders) {
  WarpedLatticeFilter filter;
  // Size 100 passes here because the size is judged by the conversion, not by Initialise.
  ASSERT_TRUE(filter.Initialise(20, 100));
  // A recognisable value, so that a conversion writing targets before its checks would be noticed.
  filter.target().assign(20, 0.5f);
  std::vector<float> c(25, 0.1f);
  LogCapture log;
  EXPECT_EQ(filter.McepToReflection(c.data(), 24), 0.0f);
  EXPECT_TRUE(log.Contains("WarpedLatticeFilter: Invalid conversion FFT order (100) supplied!"));
  EXPECT_EQ(filter.target(), std::vector<float>(20, 0.5f));

  WarpedLatticeFilter too_small;
  EXPECT_FALSE(too_small.Initialise(1, 256));
  WarpedLatticeFilter too_large;
  // The boundary case: order 64 equals the number of points, and the order has to be below it.
  ASSERT_TRUE(too_large.Initialise(64, 64));
  EXPECT_EQ(too_large.McepToReflection(c.data(), 24), 0.0f);
}

// With lambda = 0 the all-pass sections are unit delays: the lattice is the
// ordinary all-pole filter 1 / A(z) of its reflection coefficients.
TEST(WarpedLatticeFilterTest, ZeroLambdaIsTheOrdinaryLattice) {
  const std::vector<float> k = {0.6f, -0.4f, 0.3f, 0.2f, -0.5f, 0.1f};
  const int p = static_cast<int>(k.size());
  // Step-up recursion: a_i = k_i, a_j += k_i a_{i-j}.
  std::vector<double> a(p + 1, 0.0);
  a[0] = 1;
  for (int i = 1; i <= p; ++i) {
    // The update reads coefficients from both ends of the lower-order polynomial, so it needs an
    // unmodified copy. After k = 0.6 and -0.4, a[1] = 0.6 - 0.4 * 0.6 = 0.36 and a[2] = -0.4.
    std::vector<double> previous = a;
    for (int j = 1; j < i; ++j) a[j] = previous[j] + k[i - 1] * previous[i - j];
    a[i] = k[i - 1];
  }
  WarpedLatticeFilter filter;
  ASSERT_TRUE(filter.Initialise(p, 256));
  filter.current() = k;
  std::vector<double> y(200, 0.0);
  for (int n = 0; n < 200; ++n) {
    // The extra 1 at n = 0 excites the filter at once, since the sine starts from zero.
    const float x = std::sin(0.2f * n) + (n == 0 ? 1.0f : 0.0f);
    double expected = x;
    // Samples before n = 0 count as zero, matching the zeroed lattice states.
    for (int j = 1; j <= p && j <= n; ++j) expected -= a[j] * y[n - j];
    y[n] = expected;
    EXPECT_NEAR(filter.Step(x, 0.0f), expected, 1e-4 * (1 + std::fabs(expected))) << n;
  }
}

// The warped lattice with its gain follows the mel-cepstrum's amplitude
// response on the warped axis (an all-pole fit of order 40).
TEST(WarpedLatticeFilterTest, ResponseFollowsTheMelCepstrum) {
  const float alpha = 0.42f;
  const int m = 24;
  const std::vector<float> c = SmoothMcep(m);
  WarpedLatticeFilter filter;
  ASSERT_TRUE(filter.Initialise(40, 512));
  const float gain = filter.McepToReflection(c.data(), m);
  filter.current() = filter.target();
  constexpr int kLength = 4096;
  std::vector<double> h(kLength);
  // Feeding one sample of height gain makes h the impulse response of the whole model, gain
  // included.
  for (int n = 0; n < kLength; ++n) h[n] = filter.Step(n == 0 ? gain : 0.0f, alpha);
  double total = 0;
  for (int bin = 1; bin < 32; ++bin) {
    const double w = M_PI * bin / 32;
    std::complex<double> sum = 0;
    for (int n = 0; n < kLength; ++n) sum += h[n] * std::polar(1.0, -w * n);
    // The frequency the all-pass sections map w to. At w = pi / 2 and alpha 0.42 it is pi / 2 + 2
    // atan(0.42), about 2.37.
    const double warped = w + 2 * std::atan(alpha * std::sin(w) / (1 - alpha * std::cos(w)));
    double expected = 0;
    for (int j = 0; j <= m; ++j) expected += c[j] * std::cos(j * warped);
    // Both sides are natural logs of amplitude. A single bin may be off by 0.35, but the mean over
    // the 31 bins has to stay below 0.1.
    const double error = std::fabs(std::log(std::abs(sum)) - expected);
    EXPECT_LT(error, 0.35) << bin;
    total += error;
  }
  EXPECT_LT(total / 31, 0.1);
}

// Amplitude 2 means power 4 at all points, so lag 0 is 4, the other lags vanish and the gain is
// sqrt(4) = 2 with nothing to predict.
TEST(WarpedLatticeFilterTest, DurbinRecursionOfAFlatSpectrum) {
  std::vector<float> amplitude(129, 2.0f), polynomial(11), reflection(10);
  EXPECT_NEAR(DurbinRecursion(amplitude.data(), 128, 10, polynomial.data(), reflection.data()),
              2.0, 1e-9);
  EXPECT_EQ(polynomial[0], 1.0f);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(polynomial[i], 0.0f, 1e-7);
  // Silence: the zero-energy warning, an all-zero polynomial and gain 0.
  std::vector<float> silent(129, 0.0f);
  LogCapture log;
  EXPECT_EQ(DurbinRecursion(silent.data(), 128, 10, polynomial.data(), reflection.data()), 0.0);
  EXPECT_TRUE(log.Contains("LevinsonDurbin: zero energy"));
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(polynomial[i], 0.0f);
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
