/*
 * Checks the warping factor table, the mel-cepstrum converter, the power and tilt helpers and the
 * two piecewise-linear warpers against values worked out independently. The mel-cepstral tests
 * start from a smooth analytic envelope: FitMcep turns it into coefficients through McepConverter,
 * a transform is applied, and PeakFrequency finds where the peak went by evaluating LogSpectrum in
 * double. The band tests compare the matrix with plain interval overlaps in Hz. Refusal tests
 * check the false result, and several also match the logged text, so rewording a condition in the
 * tested code can break them.
 */
#include <android/host_log_sink.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Eigen/Dense"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/dsp/frequency_warping/allpass_warping_factor.h"
#include "speech/sonel/engine/dsp/frequency_warping/mcep_converter.h"
#include "speech/sonel/engine/dsp/frequency_warping/mcep_power.h"
#include "speech/sonel/engine/dsp/frequency_warping/piecewise_linear_frequency_warping.h"

namespace speech {
namespace sonel {
namespace {

using testing::HasSubstr;

// Covers table entries, rates outside the table and rates between entries. 11025 Hz lies 1025/2000
// of the way from 10000 to 12000, so its factor is 0.35 + 0.5125 * 0.02 = 0.36025; 14000 Hz is
// halfway between 0.37 and 0.42. One object serves all the rates, which also shows that Initialize
// can be repeated.
TEST(AllpassWarpingFactorTest, TableAndEnds) {
  const struct {
    float rate;
    float factor;
  } cases[] = {{16000, 0.42f}, {11025, 0.36025f}, {8000, 0.31f},  {4000, 0.31f},
               {22050, 0.46f}, {44100, 0.46f},    {96000, 0.46f}, {14000, 0.395f}};
  AllpassDelayElementFrequencyWarpingFactor warping;
  for (const auto& c : cases) {
    EXPECT_TRUE(warping.Initialize(c.rate));
    EXPECT_NEAR(warping.factor(), c.factor, 1e-6f) << c.rate;
  }
}

// The log spectrum sum_m c_m cos(m W(w)) of a mel-cepstrum, in double.
double LogSpectrum(const std::vector<float>& c, double alpha, double w) {
  // The bilinear phase formula is written out here instead of calling the library's helper, so an
  // error in that helper can't cancel out of the comparison.
  const double warped =
      std::fabs(std::atan2((1 - alpha * alpha) * std::sin(w), (1 + alpha * alpha) * std::cos(w) -
                                                                   2 * alpha));
  double sum = 0;
  for (size_t m = 0; m < c.size(); ++m) sum += c[m] * std::cos(m * warped);
  return sum;
}

// A smooth envelope with one formant-like peak at `peak` radians.
double Envelope(double w, double peak) {
  // A line falling by 0.4 per radian gives the tilt, and a Gaussian 2 high and 0.12 rad wide gives
  // the peak. With peak = 1.2 the value at w = 1.2 is 1 - 0.48 + 2 = 2.52.
  return 1.0 - 0.4 * w + 2.0 * std::exp(-(w - peak) * (w - peak) / (2 * 0.12 * 0.12));
}

TEST(McepConverterTest, MatchesWeightedLeastSquaresByQr) {
  constexpr int kFreq = 257;
  constexpr int kMcep = 25;
  constexpr double kAlpha = 0.42;
  McepConverter converter;
  ASSERT_TRUE(converter.Initialize(kFreq, kMcep, static_cast<float>(kAlpha)));
  ASSERT_EQ(converter.cc_lm().rows(), kFreq);
  ASSERT_EQ(converter.cc_lm().cols(), kMcep);
  ASSERT_EQ(converter.cc_ml().rows(), kMcep);
  ASSERT_EQ(converter.cc_ml().cols(), kFreq);

  // The same weighted problem built independently and solved by QR.
  Eigen::MatrixXd c(kFreq, kMcep);
  Eigen::VectorXd sqrt_d(kFreq);
  for (int i = 0; i < kFreq; ++i) {
    const double w = i * M_PI / (kFreq - 1);
    const double warped = std::atan2((1 - kAlpha * kAlpha) * std::sin(w),
                                     (1 + kAlpha * kAlpha) * std::cos(w) - 2 * kAlpha);
    for (int j = 0; j < kMcep; ++j) c(i, j) = std::cos(j * warped);
    // Scaling a row by the square root of its weight makes the plain squared error of that row
    // equal to the weighted one, so an unweighted QR solve gives the weighted fit.
    sqrt_d(i) = std::sqrt((1 - kAlpha * kAlpha) / (1 + kAlpha * kAlpha - 2 * kAlpha * std::cos(w)));
  }
  EXPECT_LT((converter.cc_lm().cast<double>() - c).cwiseAbs().maxCoeff(), 1e-6);
  const Eigen::MatrixXd weighted = sqrt_d.asDiagonal() * c;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-3, 3);
  for (int trial = 0; trial < 3; ++trial) {
    Eigen::VectorXd y(kFreq);
    // Random values do not lie in the span of 25 cosines, so the fit leaves a residual and a wrong
    // weighting would shift the coefficients. The fixed seed keeps runs repeatable.
    for (int i = 0; i < kFreq; ++i) y(i) = uniform(random);
    const Eigen::VectorXd expected =
        weighted.householderQr().solve(Eigen::VectorXd(sqrt_d.asDiagonal() * y));
    const Eigen::VectorXd actual = converter.cc_ml().cast<double>() * y;
    EXPECT_LT((actual - expected).cwiseAbs().maxCoeff(), 2e-4) << trial;
  }
}

// 40 coefficients cannot reproduce arbitrary values at 513 points, so this works only because the
// envelope is smooth; the 0.02 tolerance covers what the truncated series leaves out.
TEST(McepConverterTest, LogSpectrumRoundTripOnSmoothEnvelope) {
  constexpr int kFreq = 513;
  McepConverter converter;
  ASSERT_TRUE(converter.Initialize(kFreq, 40, 0.42f));
  Eigen::VectorXf log_spectrum(kFreq);
  for (int i = 0; i < kFreq; ++i) log_spectrum(i) = Envelope(i * M_PI / (kFreq - 1), 1.2);
  const Eigen::VectorXf mcep = converter.cc_ml() * log_spectrum;
  const Eigen::VectorXf back = converter.cc_lm() * mcep;
  EXPECT_LT((back - log_spectrum).cwiseAbs().maxCoeff(), 0.02f);
}

TEST(McepConverterTest, RefusesBadSizes) {
  McepConverter converter;
  android_host::ScopedLogCapture capture;
  // Each call breaks one condition: a single grid point would make the spacing pi / (freq_size -
  // 1) divide by zero, no coefficients leave nothing to fit, and a factor of 1 makes the slope's
  // numerator 1 - alpha^2 zero.
  EXPECT_FALSE(converter.Initialize(1, 10, 0.42f));
  EXPECT_FALSE(converter.Initialize(100, 0, 0.42f));
  EXPECT_FALSE(converter.Initialize(100, 10, 1.0f));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: freq_size (1) >= 2 (2)."));
}

TEST(McepPowerTest, PreemphasisCoefficients) {
  std::vector<float> out;
  McepPreemphasis(0.0f, 0.0f, 6, &out);
  EXPECT_EQ(out, std::vector<float>(6, 0.0f));
  // Without warping the series is that of an ordinary one-pole filter: log(0.5) first, then 0.5^i
  // / i, so 0.5, 0.125, 0.0417 and so on.
  McepPreemphasis(0.0f, 0.5f, 5, &out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_NEAR(out[0], std::log(0.5), 1e-6);
  for (int i = 1; i < 5; ++i) EXPECT_NEAR(out[i], std::pow(0.5, i) / i, 1e-6) << i;
  // With a warping factor the coefficients still describe a filter whose
  // gain at frequency 0 is 1 (log gain 0).
  McepPreemphasis(0.42f, 0.7f, 60, &out);
  // At frequency 0 the warped frequency is 0 too and every cosine is 1, so this is the sum of the
  // coefficients. 60 terms are enough, as both power series in them shrink by more than half per
  // step.
  EXPECT_NEAR(LogSpectrum(out, 0.42, 0.0), 0.0, 1e-4);
}

TEST(McepPowerTest, PowerRatio) {
  const std::vector<float> c1 = {0.5f, 0.3f, -0.1f, 0.05f};
  std::vector<float> c2 = c1;
  c2[0] -= 1.0f;  // e^(2 S) grows by e^2
  float ratio = 0;
  ASSERT_TRUE(McepPowerRatio(0.42f, c1, c2, &ratio));
  // Lowering c_0 by 1 lowers the log spectrum by 1 at every frequency, so the ratio is e^2, about
  // 7.389, whatever the other coefficients are. The tolerance leaves room for the fast
  // exponential.
  EXPECT_NEAR(ratio, std::exp(2.0f), 0.01f);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(McepPowerRatio(0.42f, c1, {0.5f}, &ratio));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(mcep_1.size() == mcep_2.size())"));
}

// Fits a mel-cepstrum of `order` + 1 coefficients to the envelope.
std::vector<float> FitMcep(int order, float alpha, double peak) {
  constexpr int kFreq = 1025;
  McepConverter converter;
  // ASSERT_TRUE can't be used here because it returns without a value, and this function returns a
  // vector.
  EXPECT_TRUE(converter.Initialize(kFreq, order + 1, alpha));
  Eigen::VectorXf log_spectrum(kFreq);
  for (int i = 0; i < kFreq; ++i) log_spectrum(i) = Envelope(i * M_PI / (kFreq - 1), peak);
  const Eigen::VectorXf mcep = converter.cc_ml() * log_spectrum;
  return std::vector<float>(mcep.data(), mcep.data() + mcep.size());
}

// Frequency (radians, on a grid of 1024 steps) where the envelope is
// largest above 0.3 rad.
double PeakFrequency(const std::vector<float>& c, double alpha) {
  double best = -1e9;
  double where = 0;
  for (int i = 0; i <= 1024; ++i) {
    const double w = i * M_PI / 1024;
    // The search starts above the lowest frequencies, where the falling line of the envelope is at
    // its highest, so that only the formant region counts.
    if (w < 0.3) continue;
    const double v = LogSpectrum(c, alpha, w);
    if (v > best) {
      best = v;
      where = w;
    }
  }
  return where;
}

std::vector<float> Apply(const Eigen::MatrixXf& m, const std::vector<float>& c) {
  // The Map reads the vector's storage without copying it. The product goes into a VectorXf
  // because the copy below needs evaluated, contiguous data.
  const Eigen::VectorXf out = m * Eigen::Map<const Eigen::VectorXf>(c.data(), c.size());
  return std::vector<float>(out.data(), out.data() + out.size());
}

// Gives each test a warper for 40 coefficients on 2048 bins. A fatal failure in SetUp keeps the
// test body from running on a warper that was not set up.
class McepWarpingTest : public ::testing::Test {
 protected:
  static constexpr int kOrder = 39;
  static constexpr float kAlpha = 0.42f;
  void SetUp() override { ASSERT_TRUE(warping_.Initialize(kOrder, 2048, kAlpha)); }
  McepTransformPiecewiseLinearFrequencyWarping warping_;
};

TEST_F(McepWarpingTest, FactorOneIsNearlyTheIdentity) {
  Eigen::MatrixXf m;
  ASSERT_TRUE(warping_.ComputeTransformMatrix(1.0f, &m));
  ASSERT_EQ(m.rows(), kOrder + 1);
  ASSERT_EQ(m.cols(), kOrder + 1);
  // With factor 1 the source and target knots coincide, so the cosines are sampled at the same
  // points the analysis matrix was fitted on, and the product is the identity up to rounding.
  const float error = (m - Eigen::MatrixXf::Identity(kOrder + 1, kOrder + 1)).cwiseAbs().maxCoeff();
  EXPECT_LT(error, 1e-3f);
}

TEST_F(McepWarpingTest, FactorMovesTheFormantPeak) {
  constexpr double kPeak = 1.2;
  const std::vector<float> c = FitMcep(kOrder, kAlpha, kPeak);
  // The fit's own peak sits within a few grid steps of the envelope's.
  const double peak = PeakFrequency(c, kAlpha);
  ASSERT_NEAR(peak, kPeak, 0.01);
  // One factor for each branch of the knot construction. The peak near 1.2 should move to about
  // 0.96 and 1.44; the tolerance is one step of the search grid, pi / 1024.
  for (float factor : {0.8f, 1.2f}) {
    Eigen::MatrixXf m;
    ASSERT_TRUE(warping_.ComputeTransformMatrix(factor, &m));
    EXPECT_NEAR(PeakFrequency(Apply(m, c), kAlpha), factor * peak, M_PI / 1024) << factor;
  }
}

TEST_F(McepWarpingTest, TransformAgreesWithTheMatrixAndKeepsPower) {
  const std::vector<float> c = FitMcep(kOrder, kAlpha, 1.0);
  const std::vector<float> source = {1.0f};
  const std::vector<float> target = {0.8f};
  Eigen::MatrixXf m;
  ASSERT_TRUE(warping_.ComputeTransformMatrix(source, target, &m));
  const std::vector<float> expected = Apply(m, c);
  std::vector<float> out = {123.0f};  // replaced, not added to
  // With tilt removal and power matching both off, Transform should do just what the matrix does,
  // only without forming it.
  ASSERT_TRUE(warping_.Transform(source, target, false, false, c, &out));
  ASSERT_EQ(out.size(), c.size());
  for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-4f) << i;

  ASSERT_TRUE(warping_.Transform(source, target, true, true, c, &out));
  float ratio = 0;
  ASSERT_TRUE(McepPowerRatio(kAlpha, c, out, &ratio));
  EXPECT_NEAR(ratio, 1.0f, 0.01f);
  // The single knot sits on the peak, so the flank below is scaled by 0.8 and the one above by (pi
  // - 0.8) / (pi - 1), about 1.09. The peak becomes lopsided, hence a wider tolerance than in the
  // uniform case.
  EXPECT_NEAR(PeakFrequency(out, kAlpha), 0.8, 0.02);

  // The identity map with tilt removal gives the input back.
  ASSERT_TRUE(warping_.Transform({1.0f}, {1.0f}, true, false, c, &out));
  // The tilt subtracted before the warp is added back after it, so with the identity map the two
  // steps cancel.
  for (size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(out[i], c[i], 2e-3f) << i;
}

TEST_F(McepWarpingTest, RefusesBadRequests) {
  Eigen::MatrixXf m;
  android_host::ScopedLogCapture capture;
  // Both limits are exclusive: 0.25 and 3 themselves are refused, while 0.26 and 2.9 below are
  // accepted.
  EXPECT_FALSE(warping_.ComputeTransformMatrix(0.25f, &m));
  EXPECT_FALSE(warping_.ComputeTransformMatrix(3.0f, &m));
  EXPECT_THAT(capture.Text(), HasSubstr("frequency_warping_factor (0.25) > 0.25f"));
  EXPECT_THAT(capture.Text(), HasSubstr("frequency_warping_factor (3) < 3.0f"));
  EXPECT_TRUE(warping_.ComputeTransformMatrix(0.26f, &m));
  EXPECT_TRUE(warping_.ComputeTransformMatrix(2.9f, &m));

  // The length mismatch is reported through SONEL_ERROR and not through a SOFT_CHECK, so it is
  // read from a separate capture.
  testing_util::ScopedSonelLog sonel_log;
  EXPECT_FALSE(warping_.ComputeTransformMatrix({1.0f, 2.0f}, {1.0f}, &m));
  EXPECT_THAT(sonel_log.Text(),
              HasSubstr("source frequencies size (2) != target frequencies size (1)"));
  const struct {
    std::vector<float> target;
    const char* what;
  } bad_targets[] = {
      {{2.0f, 1.0f}, "decreasing"},
      {{1.0f, 1.0f}, "repeated"},
      {{0.0f, 1.0f}, "at zero"},
      {{1.0f, 3.2f}, "beyond pi"},
  };
  // The knots 0 and pi are added around these lists, and the result must increase strictly. {0, 1}
  // therefore repeats the first knot, and {1, 3.2} steps back down at the closing pi. Both entry
  // points must refuse the same lists.
  for (const auto& bad : bad_targets) {
    EXPECT_FALSE(warping_.ComputeTransformMatrix({0.5f, 1.5f}, bad.target, &m)) << bad.what;
    std::vector<float> out;
    EXPECT_FALSE(warping_.Transform({0.5f, 1.5f}, bad.target, false, false,
                                    std::vector<float>(kOrder + 1, 0.1f), &out))
        << bad.what;
  }
  std::vector<float> out;
  // Two coefficients do not match the 40 that order 39 needs, although the frequency lists are
  // valid.
  EXPECT_FALSE(warping_.Transform({1.0f}, {1.0f}, false, false, {1.0f, 2.0f}, &out));

  McepTransformPiecewiseLinearFrequencyWarping uninitialized;
  EXPECT_FALSE(uninitialized.ComputeTransformMatrix(1.0f, &m));
}

// The share of [lo, hi] (Hz) that overlaps [a, b].
double Overlap(double lo, double hi, double a, double b) {
  // Clamping at 0 makes disjoint intervals count as no overlap instead of a negative one.
  // Overlap(1000, 2000, 800, 1600) is 600 / 1000 = 0.6.
  return std::max(0.0, std::min(hi, b) - std::max(lo, a)) / (hi - lo);
}

TEST(BandApWarpingTest, UniformFactorsAgainstBandOverlaps) {
  BandApTransformPiecewiseLinearFrequencyWarping warping;
  ASSERT_TRUE(warping.Initialize(2048, 16000));
  ASSERT_EQ(warping.num_bands(), 5);
  const double edges[] = {0, 1000, 2000, 4000, 6000, 8000};
  for (float factor : {1.0f, 0.8f, 1.25f, 0.5f}) {
    Eigen::MatrixXf m;
    ASSERT_TRUE(warping.ComputeTransformMatrix(factor, &m));
    ASSERT_EQ(m.rows(), 5);
    ASSERT_EQ(m.cols(), 5);
    for (int out = 0; out < 5; ++out) {
      for (int in = 0; in < 5; ++in) {
        // Source band `in` lands on [f start, f end]; the last one reaches
        // up to the Nyquist frequency.
        const double lo = factor * edges[in];
        const double hi = in == 4 ? 8000.0 : std::min(8000.0, factor * edges[in + 1]);
        const double expected = Overlap(edges[out], edges[out + 1], lo, hi);
        // A bin is 16000 / 4096, about 3.9 Hz wide. Rounding an edge to a bin shifts the share of
        // the narrowest band, 1000 Hz, by at most about 0.004, so two edges stay within 0.01.
        EXPECT_NEAR(m(out, in), expected, 0.01) << factor << " " << out << " " << in;
      }
    }
  }
}

TEST(BandApWarpingTest, DuplicateKnotsAreMerged) {
  BandApTransformPiecewiseLinearFrequencyWarping warping;
  ASSERT_TRUE(warping.Initialize(2048, 16000));
  Eigen::MatrixXf merged;
  Eigen::MatrixXf single;
  // Two targets for the same source frequency must act as one knot at their mean: 2000 and 3000
  // become 2500.
  ASSERT_TRUE(warping.ComputeTransformMatrix({3000, 3000}, {2000, 3000}, &merged));
  ASSERT_TRUE(warping.ComputeTransformMatrix({3000}, {2500}, &single));
  EXPECT_LT((merged - single).cwiseAbs().maxCoeff(), 1e-6f);

  android_host::ScopedLogCapture capture;
  // Merging deals with equal source frequencies only; decreasing ones still reach the
  // interpolator, which refuses them.
  EXPECT_FALSE(warping.ComputeTransformMatrix({3000, 2000}, {3000, 2000}, &merged));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(interpolator.Initialize( source_freq_extended, "
                                        "target_freq_extended))"));
  EXPECT_FALSE(warping.ComputeTransformMatrix({3000}, {3000, 2000}, &merged));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(source_freq.size() == target_freq.size())"));
}

TEST(BandApWarpingTest, RefusesRatesWithoutBandsAndTooFewBins) {
  BandApTransformPiecewiseLinearFrequencyWarping warping;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(warping.Initialize(2048, 24000));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(bands.Init(false))"));
  // With 4 bins there are 0.0005 bins per Hz, so the band from 0 to 1000 Hz ends at int(0.5) = 0
  // and holds no bin.
  EXPECT_FALSE(warping.Initialize(4, 16000));
  Eigen::MatrixXf m;
  // Neither failed Initialize stored a band count, so the object still counts as not set up.
  EXPECT_FALSE(warping.ComputeTransformMatrix(1.0f, &m));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
