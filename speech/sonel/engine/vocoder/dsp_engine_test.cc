/*
 * Checks the engine against slow double-precision sums of the same sinusoids and against
 * hand-worked values. MakeFrame builds artificial frames, DirectMatched and DirectFade compute the
 * expected samples with std::cos, and SnrDb reduces the difference to one figure that must reach
 * 45 dB, which leaves room for the table lookup and single precision. The remaining tests cover
 * the choice between matching and fading, the envelope weights, the voicing transitions and the
 * logged refusals.
 */
#include "speech/sonel/engine/vocoder/dsp_engine.h"

#include <android/host_log_sink.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "speech/sonel/engine/dsp/core/rand48.h"
#include "speech/sonel/engine/vocoder/fast_math_functions.h"
#include "speech/sonel/engine/vocoder/speech_frame.h"

namespace speech {
namespace sonel {
namespace {

using testing::HasSubstr;
using Engine = DspEngine<float, FastMathFunctions<float>>;
using Frame = SpeechFrame<float>;

constexpr double kRate = 16000;
// Converts table units to radians: 512 units become pi / 2.
constexpr double kRadiansPerUnit = 2 * M_PI / 2048;

// A processed-looking frame: t0-sample period, `count` harmonics (default
// all below Nyquist), smooth amplitudes, spread phases, given aperiodicity.
Frame MakeFrame(int t0, float aperiodicity, int seed, int count = -1, bool voiced = true) {
  Frame frame;
  frame.t0 = t0;
  frame.f0_actual = static_cast<float>(kRate / t0);
  frame.f0 = voiced ? frame.f0_actual : 0;
  // A period of 133 gives 66 harmonics by default.
  frame.num_sinusoids = count < 0 ? t0 / 2 : count;
  for (int i = 0; i < frame.num_sinusoids; ++i) {
    const double hz = (i + 1) * kRate / t0;
    // Table units per sample: the first harmonic of a 160-sample period advances 2048 / 160 =
    // 12.8.
    frame.frequencies.push_back(static_cast<float>((i + 1) * 2048.0 / t0));
    frame.amplitudes.push_back(static_cast<float>(100 * std::exp(-hz / 2500) *
                                                  (1 + 0.1 * std::sin(0.7 * i + seed))));
    // Phases fall between -700 and 1348, so negative phases go through the table lookup as well.
    frame.phases.push_back(static_cast<float>(std::fmod(337.0 * (i + 1) * (seed + 2), 2048) - 700));
    frame.aperiodicities.push_back(aperiodicity * static_cast<float>(0.5 + 0.5 * std::cos(i)));
  }
  frame.processed = true;
  return frame;
}

// The loop runs over the reference length, so actual must be at least as long. At 45 dB the noise
// power is about 1/31600 of the signal power.
double SnrDb(const std::vector<double>& reference, const std::vector<float>& actual) {
  double signal = 0;
  double noise = 0;
  for (size_t n = 0; n < reference.size(); ++n) {
    signal += reference[n] * reference[n];
    noise += (reference[n] - actual[n]) * (reference[n] - actual[n]);
  }
  // The floor on the noise keeps an exact match from dividing by zero.
  return 10 * std::log10(signal / std::max(noise, 1e-30));
}

// The closed-form quadratic phase of matched sinusoid k at time t (units).
double Phase(const Frame& left, const Frame& right, int k, int period, double t) {
  const double h = period / 2.0;
  const double theta_l = left.phases[k], theta_r = right.phases[k];
  const double omega_l = left.frequencies[k], omega_r = right.frequencies[k];
  const double m = std::round((theta_l - theta_r + (omega_l + omega_r) * period / 2) / 2048);
  const double end = theta_r + 2048 * m;
  const double a = (end - theta_l - 1.5 * omega_l * h - 0.5 * omega_r * h) / (2 * h * h);
  if (t <= h) return theta_l + omega_l * t + a * t * t;
  const double mid_omega = omega_l + 2 * a * h;
  const double b = (omega_r - mid_omega) / (2 * h);
  const double s = t - h;
  return theta_l + omega_l * h + a * h * h + mid_omega * s + b * s * s;
}

// Direct sum of the matched sinusoids 0 .. last in double.
std::vector<double> DirectMatched(const Frame& left, const Frame& right, int last, int period,
                                  double modulation_factor) {
  std::vector<double> out(period, 0.0);
  for (int n = 0; n < period; ++n) {
    // Sample n stands for time n + 1, so the last sample has step 1 and carries the right frame's
    // values in full.
    const double step = (n + 1.0) / period;
    const double c0 = std::cos(Phase(left, right, 0, period, n + 1) * kRadiansPerUnit);
    // The envelope comes from the fundamental's cosine, so c0 has to be computed before the
    // harmonics.
    const double m = modulation_factor * (1 - c0);
    out[n] = (left.amplitudes[0] + step * (right.amplitudes[0] - left.amplitudes[0])) * c0;
    for (int k = 1; k <= last; ++k) {
      const double amplitude = left.amplitudes[k] + step * (right.amplitudes[k] - left.amplitudes[k]);
      const double aperiodicity =
          left.aperiodicities[k] + step * (right.aperiodicities[k] - left.aperiodicities[k]);
      out[n] += amplitude * std::cos(Phase(left, right, k, period, n + 1) * kRadiansPerUnit) *
                (1.5 - aperiodicity * m);
    }
  }
  return out;
}

// Births (rising half raised cosine over the last L samples) or deaths
// (falling, first L samples) of a frame's sinusoids [start, end].
std::vector<double> DirectFade(const Frame& frame, int start, int end, int period, bool birth,
                               double modulation_factor) {
  std::vector<double> out(period, 0.0);
  const int length = std::min(frame.t0, period);
  const double c = std::cos(frame.phases[0] * kRadiansPerUnit);
  for (int k = 0; k < length; ++k) {
    const double x = M_PI * (k + 1) / length;
    // Adding pi turns the rising window into 0.5 (1 + cos x), which reaches 0 at the last faded
    // sample.
    const double window = birth ? 0.5 * (1 - std::cos(x)) : 0.5 * (1 - std::cos(M_PI + x));
    double sum = 0;
    for (int j = start; j <= end; ++j) {
      const double gain = j == 0 ? 1.0 : 1.5 - (1 - c) * modulation_factor * frame.aperiodicities[j];
      // A birth arrives at the frame's phase on its last sample (k = length - 1), while a death
      // leaves that phase one step before its first sample.
      const double phase = birth ? frame.phases[j] - (length - 1 - k) * double{frame.frequencies[j]}
                                 : frame.phases[j] + (k + 1) * double{frame.frequencies[j]};
      sum += gain * frame.amplitudes[j] * std::cos(phase * kRadiansPerUnit);
    }
    // Births are aligned to the end of the period, deaths to its start.
    out[birth ? period - length + k : k] = sum * window;
  }
  return out;
}

class DspEngineTest : public testing::Test {
 protected:
  DspEngineTest() : engine_(&random_) { EXPECT_TRUE(engine_.Initialize()); }
  // Declared before engine_, so the generator is built first and destroyed last, as the engine's
  // pointer to it requires.
  Rand48 random_;
  Engine engine_;
};

TEST_F(DspEngineTest, MatchedSinusoidsFollowTheQuadraticPhaseTrack) {
  struct Case {
    int left_t0, right_t0, period;
  } cases[] = {{132, 133, 132}, {133, 132, 133}, {161, 160, 161}, {80, 82, 81}, {267, 260, 264}};
  // A factor other than the default 0.5 shows that the setter reaches the envelope.
  ASSERT_TRUE(engine_.set_modulation_factor(0.6f));
  for (const Case& c : cases) {
    const Frame left = MakeFrame(c.left_t0, 0.4f, 1);
    const Frame right = MakeFrame(c.right_t0, 0.2f, 2);
    // Frames of 267 and 260 samples have 133 and 130 harmonics, so 0 to 129 are matched.
    const int last = std::min(left.num_sinusoids, right.num_sinusoids) - 1;
    std::vector<float> out;
    ASSERT_TRUE(engine_.SynthesizeMatched(c.period, left, right, last, &out));
    ASSERT_EQ(out.size(), static_cast<size_t>(c.period));
    const double snr = SnrDb(DirectMatched(left, right, last, c.period, 0.6), out);
    EXPECT_GE(snr, 45) << c.left_t0 << " " << c.right_t0 << " " << c.period;
  }
}

TEST_F(DspEngineTest, EqualFramesKeepTheAmplitudeAndEndOnTheRightPhase) {
  // One sinusoid at 12.8 units per sample turns exactly once in 160 samples, so the track has no
  // curvature.
  Frame frame = MakeFrame(160, 0, 3, 1);
  frame.phases[0] = 100;
  std::vector<float> out;
  ASSERT_TRUE(engine_.SynthesizeMatched(160, frame, frame, 0, &out));
  // Sample 159 uses phase(160) = 100 + 2048 M: cos(100 units).
  EXPECT_NEAR(out[159], frame.amplitudes[0] * std::cos(100 * kRadiansPerUnit), 0.01 * frame.amplitudes[0]);
  double peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(double{v}));
  // Samples lie 12.8 units apart, so one falls within 6.4 units of the crest, where the cosine is
  // still about 0.9998.
  EXPECT_NEAR(peak, frame.amplitudes[0], 0.01 * frame.amplitudes[0]);
  // Odd period: the last sample comes from the second half.
  ASSERT_TRUE(engine_.SynthesizeMatched(161, frame, frame, 0, &out));
  ASSERT_EQ(out.size(), 161u);
  // The waveform is cleared first, so a skipped last sample would still be 0. The track ends on
  // 100 units again, whose cosine is about 0.95.
  EXPECT_NE(out[160], 0.0f);
}

TEST_F(DspEngineTest, BirthsAndDeathsFadeWithHalfRaisedCosines) {
  struct Case {
    int frame_t0, period;
  } cases[] = {{133, 133}, {100, 133}, {133, 100}, {161, 161}};
  for (const Case& c : cases) {
    const Frame frame = MakeFrame(c.frame_t0, 0.5f, 4);
    for (bool birth : {true, false}) {
      std::vector<float> out(c.period, 0.0f);
      const IndexRange range{0, frame.num_sinusoids - 1};
      ASSERT_TRUE(birth ? engine_.SynthesizeBirth(c.period, frame, range, &out)
                        : engine_.SynthesizeDeath(c.period, frame, range, &out));
      const std::vector<double> expected =
          DirectFade(frame, 0, frame.num_sinusoids - 1, c.period, birth, 0.5);
      EXPECT_GE(SnrDb(expected, out), 45) << c.frame_t0 << " " << c.period << " " << birth;
      // Samples outside the fade stay untouched.
      const int length = std::min(c.frame_t0, c.period);
      for (int n = 0; n < c.period - length; ++n) {
        EXPECT_EQ(out[birth ? n : length + n], 0.0f) << n;
      }
    }
  }
}

TEST_F(DspEngineTest, VoicedFramesMatchOnlyCloseSinusoidCounts) {
  struct Case {
    int left_count, right_count, matched;
  } cases[] = {{50, 66, 49}, {40, 66, -1}, {66, 50, -1}, {66, 66, 65}};
  for (const Case& c : cases) {
    const Frame left = MakeFrame(132, 0.3f, 5, c.left_count);
    const Frame right = MakeFrame(132, 0.3f, 6, c.right_count);
    std::vector<float> voiced;
    ASSERT_TRUE(engine_.SynthesizeVoiced(132, left, right, &voiced));
    std::vector<float> expected;
    ASSERT_TRUE(engine_.SynthesizeMatched(132, left, right, c.matched, &expected));
    if (c.left_count > c.matched + 1) {
      // With matched at -1 the range starts at 0, so the whole left frame dies.
      ASSERT_TRUE(engine_.SynthesizeDeath(132, left, {c.matched + 1, c.left_count - 1}, &expected));
    }
    if (c.right_count > c.matched + 1) {
      ASSERT_TRUE(engine_.SynthesizeBirth(132, right, {c.matched + 1, c.right_count - 1}, &expected));
    }
    // Exact equality holds because the expected waveform is built by the same calls in the same
    // order; another order could round the float sums differently.
    EXPECT_EQ(voiced, expected) << c.left_count << " " << c.right_count;
  }
}

TEST_F(DspEngineTest, ModulationWeightsHarmonicsByAperiodicity) {
  // Aperiodicity 0: every harmonic above the fundamental weighs 1.5.
  Frame left = MakeFrame(160, 0, 7, 2);
  // The fundamental is silent yet still drives the envelope, so the output shows the second
  // harmonic's weight alone.
  left.amplitudes = {0.0f, 1.0f};
  std::vector<float> out;
  ASSERT_TRUE(engine_.SynthesizeMatched(160, left, left, 1, &out));
  double peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(double{v}));
  EXPECT_NEAR(peak, 1.5, 0.01);
  // Aperiodicity 1 and factor 0.5: the weight swings between 0.5 and 1.5.
  left.aperiodicities = {1.0f, 1.0f};
  ASSERT_TRUE(engine_.set_modulation_factor(0.5f));
  ASSERT_TRUE(engine_.SynthesizeMatched(160, left, left, 1, &out));
  // The weight is 1.5 - 0.5 (1 - c0), which is 1.5 at c0 = 1 and 0.5 at c0 = -1.
  const std::vector<double> expected = DirectMatched(left, left, 1, 160, 0.5);
  EXPECT_GE(SnrDb(expected, out), 45);
}

TEST_F(DspEngineTest, TransitionsAndRefusals) {
  const Frame voiced = MakeFrame(133, 0.2f, 8);
  const Frame unvoiced = MakeFrame(160, 0, 9, 80, false);
  std::vector<float> out;
  // The four pairs reach the four voicing branches of SynthesizePeriod.
  for (const auto& pair : {std::make_pair(&voiced, &unvoiced), std::make_pair(&unvoiced, &voiced),
                           std::make_pair(&unvoiced, &unvoiced), std::make_pair(&voiced, &voiced)}) {
    ASSERT_TRUE(engine_.SynthesizePeriod(120, *pair.first, *pair.second, &out));
    EXPECT_EQ(out.size(), 120u);
  }
  android_host::ScopedLogCapture capture;
  Frame nan_frame = voiced;
  nan_frame.f0 = std::numeric_limits<float>::quiet_NaN();
  // Three sevens act as a marker: they survive because NaN is refused before the waveform is
  // written.
  out.assign(3, 7.0f);
  EXPECT_FALSE(engine_.SynthesizePeriod(120, nan_frame, voiced, &out));
  EXPECT_FALSE(engine_.SynthesizePeriod(120, voiced, nan_frame, &out));
  EXPECT_EQ(out, std::vector<float>(3, 7.0f));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: left.f0 (nan) == left.f0 (nan)."));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: right.f0 (nan) == right.f0 (nan)."));
  // One sinusoid fewer than the unvoiced frame above, which breaks the equal-count rule.
  const Frame other = MakeFrame(160, 0, 9, 79, false);
  EXPECT_FALSE(engine_.SynthesizePeriod(120, unvoiced, other, &out));
  EXPECT_THAT(capture.Text(),
              HasSubstr("condition failed: left.num_sinusoids (80) == right.num_sinusoids (79)."));
  out.assign(10, 0.0f);
  // The range itself is valid, so the call gets as far as the length check, where 10 samples do
  // not match a period of 120.
  EXPECT_FALSE(engine_.SynthesizeBirth(120, voiced, {0, 1}, &out));
  EXPECT_THAT(capture.Text(), HasSubstr("Error: !(waveform->size() == t0)"));
  out.assign(120, 0.0f);
  // The voiced frame has 66 sinusoids, so 65 is the last valid index and 66 is just past it.
  EXPECT_FALSE(engine_.SynthesizeDeath(120, voiced, {3, 66}, &out));
  EXPECT_THAT(capture.Text(), HasSubstr("condition failed: index.end (66) < frame.num_sinusoids (66)."));
  EXPECT_FALSE(engine_.set_modulation_factor(1.5f));
  EXPECT_THAT(capture.Text(), HasSubstr(
      "Error: !((value >= static_cast<T>(0.0)) & (value <= static_cast<T>(1.0)))"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
