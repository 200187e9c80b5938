/*
 * Checks the cepstra against an independent computation and checks frames that lie outside the
 * signal. Oracle works in double precision with a direct DFT and shares only the size constants
 * with the analyzer, so an error in the fast transform, the window or the filter tables shows up
 * as a difference. The second test uses the closed form that silence must give.
 */
#include "speech/sonel/engine/unit_selection/builder/mfcc.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace unit_voice {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The cepstra of a frame computed from the definitions: a naive DFT and
// the filters and DCT written out again.
std::vector<double> Oracle(const std::vector<double>& x) {
  // Expects at least 400 values already divided by 32768, since the analyzer does that scaling
  // itself on its integer input.
  const int n = kMfccFrameLength, size = kMfccFftSize, filters = kMfccFilters;
  std::vector<double> y(size, 0.0);
  for (int i = 0; i < n; ++i) {
    const double pre = i == 0 ? 0.03 * x[0] : x[i] - 0.97 * x[i - 1];
    y[i] = pre * (0.54 - 0.46 * std::cos(2 * kPi * i / (n - 1)));
  }
  std::vector<double> power(size / 2 + 1);
  for (int k = 0; k <= size / 2; ++k) {
    double re = 0, im = 0;
    for (int i = 0; i < size; ++i) {
      re += y[i] * std::cos(2 * kPi * k * i / size);
      im -= y[i] * std::sin(2 * kPi * k * i / size);
    }
    power[k] = re * re + im * im;
  }
  auto mel = [](double f) { return 2595 * std::log10(1 + f / 700); };
  auto hz = [](double m) { return 700 * (std::pow(10, m / 2595) - 1); };
  std::vector<double> log_e(filters);
  for (int m = 0; m < filters; ++m) {
    const double lo = hz(mel(8000) * m / (filters + 1));
    const double centre = hz(mel(8000) * (m + 1) / (filters + 1));
    const double hi = hz(mel(8000) * (m + 2) / (filters + 1));
    double e = 0;
    for (int k = 0; k <= size / 2; ++k) {
      const double f = 16000.0 * k / size;
      // The two conditions exclude each other, so a bin on the centre counts once, on the rising
      // side, as in the analyzer.
      if (f > lo && f <= centre) e += power[k] * (f - lo) / (centre - lo);
      if (f > centre && f < hi) e += power[k] * (hi - f) / (hi - centre);
    }
    log_e[m] = std::log(std::max(e, 1e-4));
  }
  std::vector<double> c(kMfccCoefficients);
  for (int i = 0; i < kMfccCoefficients; ++i) {
    for (int m = 0; m < filters; ++m) c[i] += log_e[m] * std::cos(kPi * i * (m + 0.5) / filters);
    c[i] *= std::sqrt(2.0 / filters);
  }
  return c;
}

TEST(MfccTest, FramesAgainstTheDefinition) {
  const struct {
    const char* name;
    double amplitude, hz, noise;
  } kFrames[] = {
      {"1 kHz tone", 8000, 1000, 0},
      {"two tones and noise", 3000, 230, 500},
      {"silence", 0, 0, 0},
  };
  MfccAnalyzer analyzer;
  for (const auto& f : kFrames) {
    // The 20 spare samples let the frame start at 10, so the test also covers the offset handling
    // of the integer overload.
    std::vector<int16_t> samples(kMfccFrameLength + 20);
    uint32_t state = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
      // Unsigned arithmetic wraps, so the noise is the same in every run; a noise of 500 spans
      // -250 to 250.
      state = state * 1664525u + 1013904223u;
      const double noise = f.noise * ((state >> 8) / 16777216.0 - 0.5);
      const double v = f.amplitude * std::sin(2 * kPi * f.hz * i / 16000) +
                       0.5 * f.amplitude * std::sin(2 * kPi * 3.1 * f.hz * i / 16000) + noise;
      samples[i] = static_cast<int16_t>(std::lround(v));
    }
    std::vector<double> x(kMfccFrameLength);
    for (int i = 0; i < kMfccFrameLength; ++i) x[i] = samples[i + 10] / 32768.0;
    const std::vector<double> want = Oracle(x);
    const std::vector<float> got = analyzer.Frame(samples, 10);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      // The tolerance grows with the value: 0.001 near zero, about 0.011 for a coefficient of 10.
      EXPECT_NEAR(got[i], want[i], 1e-3 * (1 + std::fabs(want[i]))) << f.name << " c" << i;
    }
  }
}

TEST(MfccTest, OutsideTheSignalIsSilence) {
  MfccAnalyzer analyzer;
  const std::vector<int16_t> samples(100, 1000);
  // The signal has 100 samples and the frame starts at 200, so every sample it asks for is
  // missing.
  const std::vector<float> past_end = analyzer.Frame(samples, 200);
  const std::vector<float> silence = analyzer.Frame(std::vector<int16_t>(400, 0), 0);
  EXPECT_EQ(past_end, silence);
  // Silence: every filter at the floor, so c0 = sqrt(2 / 26) 26 log(1e-4).
  EXPECT_NEAR(silence[0], std::sqrt(2.0 / 26) * 26 * std::log(1e-4), 1e-3);
  // With all log energies equal, the cosines of each higher coefficient sum to zero over the 26
  // filters.
  for (int i = 1; i < kMfccCoefficients; ++i) EXPECT_NEAR(silence[i], 0, 1e-3);
}

}  // namespace
}  // namespace unit_voice
}  // namespace sonel
}  // namespace speech
