#include "speech/sonel/engine/dsp/core/spectral_envelope.h"

#include <cmath>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

using testing::HasSubstr;

// Harmonics of f0 = rate / period with amplitudes 1000 / h (a falling
// envelope, 6 dB per octave).
std::vector<float> Harmonic(float period, float rate, int n) {
  std::vector<float> x(n, 0.0f);
  const double f0 = rate / period;
  for (int h = 1; h * f0 < rate / 2; ++h) {
    for (int i = 0; i < n; ++i) x[i] += static_cast<float>(1000.0 / h * std::cos(2 * M_PI * h * f0 * i / rate + 0.3 * h));
  }
  return x;
}

TEST(SpectralEnvelopeTest, FftSizeFollowsTheStretchLength) {
  const std::vector<float> wave = Harmonic(80, 16000, 2000);
  struct Case {
    int length;
    size_t envelope_size;  // 0: fails
  } cases[] = {{300, 512}, {600, 1024}, {1100, 0}};
  for (const Case& c : cases) {
    testing_util::ScopedSonelLog log;
    float power = -1;
    std::vector<float> envelope;
    const bool ok = ComputeSeevocSpectralEnvelope(wave, 100, 100 + c.length - 1, 80, 16000,
                                                  &power, &envelope);
    EXPECT_EQ(ok, c.envelope_size != 0) << c.length;
    if (ok) {
      EXPECT_EQ(envelope.size(), c.envelope_size);
    } else {
      EXPECT_THAT(log.Text(), HasSubstr("fft size 4096 is not supported"));
    }
  }
}

TEST(SpectralEnvelopeTest, EnvelopeFollowsTheHarmonicAmplitudes) {
  const std::vector<float> wave = Harmonic(80, 16000, 1000);
  float power = 0;
  std::vector<float> envelope;
  ASSERT_TRUE(ComputeSeevocSpectralEnvelope(wave, 200, 599, 80, 16000, &power, &envelope));
  ASSERT_EQ(envelope.size(), 512u);
  // Mean power of the window-weighted stretch: sum of (1000/h)^2 / 2.
  double want_power = 0;
  for (int h = 1; h < 40; ++h) want_power += 0.5 * (1000.0 / h) * (1000.0 / h);
  EXPECT_NEAR(power / want_power, 1.0, 0.05);
  // Bin width 15.625 Hz: harmonic h near bin 12.8 h. The envelope falls by
  // ln 2 from harmonic 2 to 4 and from 4 to 8.
  auto at = [&](int h) { return envelope[static_cast<int>(std::lround(h * 200 / 15.625))]; };
  EXPECT_NEAR(at(2) - at(4), std::log(2.0), 0.2);
  EXPECT_NEAR(at(4) - at(8), std::log(2.0), 0.2);
  // Bin 0 lies 12 dB (1.381551 in log amplitude) below the first peak.
  float first_peak = -1e9f;
  for (int k = 6; k <= 19; ++k) first_peak = std::max(first_peak, envelope[k]);
  EXPECT_NEAR(envelope[0], first_peak - 1.381551f, 0.05);
}

TEST(SpectralEnvelopeTest, BadStretchesAndPeakCounts) {
  const std::vector<float> wave = Harmonic(80, 16000, 1000);
  float power;
  std::vector<float> envelope;
  struct Case {
    int first, last;
    float period;
    const char* message;
  } cases[] = {
      {10, 9, 80, "Bad frame size (= 0)"},
      {500, 1000, 80, "speech frame exceeds wave size (first sample = 500, last_sample = 1000)"},
      {-1, 300, 80, "speech frame exceeds wave size (first sample = -1, last_sample = 300)"},
      {20, 10, 80, "speech frame exceeds wave size (first sample = 20, last_sample = 10)"},
      // Told the pitch is an octave higher, the search steps over every
      // harmonic of the true pitch.
      {200, 599, 40, "found too many quasi-harmonics (expected 20, found"},
  };
  // The harmonic search reports how it ended at debug level.
  Logger::SetLevel(LOG_LEVEL_DEBUG);
  for (const Case& c : cases) {
    testing_util::ScopedSonelLog log;
    EXPECT_FALSE(ComputeSeevocSpectralEnvelope(wave, c.first, c.last, c.period, 16000, &power,
                                               &envelope))
        << c.message;
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
  // Silence: nothing can be chosen, the search stops and the estimate fails.
  testing_util::ScopedSonelLog log;
  const std::vector<float> silence(1000, 0.0f);
  EXPECT_FALSE(ComputeSeevocSpectralEnvelope(silence, 0, 399, 80, 16000, &power, &envelope));
  EXPECT_THAT(log.Text(), HasSubstr("found too few quasi-harmonics (expected 40, found 0)"));
  // A period longer than the FFT (f0 below the bin width) ends the search.
  EXPECT_FALSE(ComputeSeevocSpectralEnvelope(wave, 200, 599, 5000, 16000, &power, &envelope));
  Logger::SetLevel(LOG_LEVEL_INFO);
}

TEST(SpectralEnvelopeTest, PiecewiseLinearRegressionChecks) {
  testing_util::ScopedSonelLog log;
  std::vector<float> values;
  EXPECT_FALSE(PiecewiseLinearRegressionEstimationSecure({1, 2}, {1}, {0, 1}, &values));
  EXPECT_THAT(log.Text(), HasSubstr("condition failed: data_x.size() (2) == data_y.size() (1)."));
  EXPECT_FALSE(PiecewiseLinearRegressionEstimationSecure({1, 2}, {1, NAN}, {0, 1}, &values));
  EXPECT_THAT(log.Text(), HasSubstr("piecewise linear regression is not supported in Android - yet..."));

  Eigen::MatrixXf matrix;
  ASSERT_TRUE(ConstructPiecewiseLinearRegressionBaseMatrix({0, 1, 2}, {-1, 0, 0.5f, 1, 1.5f, 2, 3},
                                                           &matrix));
  Eigen::MatrixXf want(7, 3);
  want << 1, 0, 0,  //
      1, 0, 0,      //
      0.5f, 0.5f, 0,  //
      0, 1, 0,      //
      0, 0.5f, 0.5f,  //
      0, 0, 1,      //
      0, 0, 1;
  EXPECT_TRUE(matrix.isApprox(want)) << matrix;
  EXPECT_FALSE(ConstructPiecewiseLinearRegressionBaseMatrix({0, 1, 2}, {0.1f}, &matrix));
  EXPECT_THAT(log.Text(), HasSubstr("not enough data points to estimate piecewise linear regression matrix"));
}

}  // namespace
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
