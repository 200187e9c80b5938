/*
 * Checks the spectral processor against formulas computed in double precision. Phase noise is
 * predicted by a second generator seeded with 814, which yields the processor's numbers only if it
 * is advanced once per harmonic, in order. Frames come from SampledFrame with zero phases, so any
 * phase read back was put there by Process.
 */
#include "speech/sonel/engine/vocoder/process_harmonic_spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/dsp/core/rand48.h"

namespace speech {
namespace sonel {
namespace {

using Math = FastMathFunctions<float>;
using Processor = ProcessHarmonicSpectra<float, Math>;

constexpr float kRate = 16000;

// A frame as the sampler leaves it: frequencies in table units, zero phases.
SpeechFrame<float> SampledFrame(float f0, float aperiodicity) {
  SpeechFrame<float> frame;
  EXPECT_TRUE(frame.Initialize(kRate, 0, {1.0f}, {}, {}, f0));
  // Initialize leaves hertz; at 16000 Hz this turns 100 Hz into 12.8 units.
  for (float& f : frame.frequencies) f *= 2048 / kRate;
  frame.amplitudes.assign(frame.num_sinusoids, 1.0f);
  frame.phases.assign(frame.num_sinusoids, 0.0f);
  frame.aperiodicities.assign(frame.num_sinusoids, aperiodicity);
  return frame;
}

double Logistic(double t) { return 1 / (1 + std::exp(-t)); }

// The boost curve of row j at x, by its formula.
double Boost(int j, double x) {
  return (Logistic(j * (x - 0.25)) - Logistic(-0.25 * j)) /
         (Logistic(0.75 * j) - Logistic(-0.25 * j));
}

// At 8000 Hz the rate-based upper limit is 3000 Hz, below the fixed lower limit of 3500 Hz, so
// both cases there are refused, each by a different check. A fresh processor per case means a
// refusal is compared with the initial 5200 Hz.
TEST(ProcessHarmonicSpectraTest, MaximumVoicedFrequencyBounds) {
  const struct {
    float rate;
    float value;
    const char* error;  // null: accepted
  } cases[] = {
      {16000, 3500, nullptr},
      {16000, 7000, nullptr},
      {16000, 7000.5f, "highest_frequency 7000.50 is too big (should be in [1000.0, 7000.00])"},
      {16000, 3000, "very low noise cutoff frequency 3000.00 is used (lower suggested = 3500.00)"},
      {16000, 999, "noise_cutoff_frequency 999.00 is too small (should be in [1000.0, 7000.00])"},
      {22050, 8000, nullptr},
      {22050, 9000, "very high noise cutoff frequency 9000.00 is used (higher suggested = 8000.00)"},
      {8000, 3000, "very low noise cutoff frequency 3000.00 is used (lower suggested = 3500.00)"},
      {8000, 3500, "highest_frequency 3500.00 is too big (should be in [1000.0, 3000.00])"},
  };
  for (const auto& c : cases) {
    Rand48 random;
    Processor processor(&random);
    ASSERT_TRUE(processor.Initialize(c.rate, 80));
    // Created after Initialize, so its scope covers the setter and not the set-up.
    testing_util::ScopedSonelLog log;
    EXPECT_EQ(processor.set_maximum_voiced_frequency(c.value), c.error == nullptr)
        << c.rate << " " << c.value;
    if (c.error == nullptr) {
      EXPECT_EQ(processor.maximum_voiced_frequency(), c.value);
    } else {
      EXPECT_TRUE(log.Has(c.error)) << log.Text();
      EXPECT_EQ(processor.maximum_voiced_frequency(), 5200.0f);
    }
  }
}

TEST(ProcessHarmonicSpectraTest, InitialState) {
  Rand48 random;
  Processor processor(&random);
  ASSERT_TRUE(processor.Initialize(22050, 110));
  // 20 ms at 22050 Hz is 441 samples.
  EXPECT_EQ(processor.minimum_voiced_run(), 441);
  EXPECT_EQ(processor.aperiodicity_boost(), 10.0f);
  EXPECT_TRUE(processor.use_noise_modulation());
  EXPECT_EQ(processor.voiced_run(), 0);
  // Row 0 holds the plain grid rather than a logistic, for which Boost would give 0 / 0.
  for (int j = 1; j < Processor::kBoostRows; ++j) {
    EXPECT_NEAR(processor.boost_row(j)[0], 0.0f, 1e-6f) << j;
    EXPECT_NEAR(processor.boost_row(j)[29], 1.0f, 1e-5f) << j;
    for (int i = 0; i < Processor::kBoostPoints; ++i) {
      ASSERT_NEAR(processor.boost_row(j)[i], Boost(j, i / 29.0), 1e-5) << j << " " << i;
    }
  }
}

TEST(ProcessHarmonicSpectraTest, BoostRowsDriveThePhaseNoise) {
  const struct {
    float boost;
    int row;  // -1: refused
  } cases[] = {{0, 1}, {1, 1}, {2.9f, 1}, {4, 3}, {29, 28}, {29.5f, -1}, {-0.5f, -1}};
  for (const auto& c : cases) {
    // Seed 99 is overwritten by the processor's constructor; the match with a reference seeded 814
    // below depends on that.
    Rand48 random(99);
    Processor processor(&random);
    ASSERT_TRUE(processor.Initialize(kRate, 80));
    if (c.row < 0) {
      testing_util::ScopedSonelLog log;
      EXPECT_FALSE(processor.set_aperiodicity_boost(c.boost));
      EXPECT_TRUE(log.Has(c.boost < 0 ? "Negative aperiodicity boost -0.50 (should be in [0, 29.00])"
                                       : "Too large aperiodicity boost 29.50 (should be in [0, "
                                         "29.00])"));
      continue;
    }
    ASSERT_TRUE(processor.set_aperiodicity_boost(c.boost));
    SpeechFrame<float> frame = SampledFrame(100, 0);
    // Multiples of 1/29 fall on the grid points, where the interpolated curve equals the formula.
    for (int i = 0; i < frame.num_sinusoids; ++i) frame.aperiodicities[i] = (i % 30) / 29.0f;
    const std::vector<float> aperiodicities = frame.aperiodicities;
    ASSERT_TRUE(processor.Process(&frame));
    Rand48 reference(814);
    for (int i = 0; i < frame.num_sinusoids; ++i) {
      const double hz = 100.0 * (i + 1);
      const double ramp = std::min(1.0, std::max(0.0, (hz - 750) / 250));
      // Drawn for every harmonic, including those under 1000 Hz that are not compared with the
      // formula, so the two generators stay in step.
      const double u = UniformNoiseSample(&reference);
      const double a = aperiodicities[i] * ramp;
      // Between grid points the curve is linear; at them it is the formula.
      const double expected = ramp == 1.0 ? 1024 * Boost(c.row, a) * u : frame.phases[i];
      EXPECT_NEAR(frame.phases[i], expected, 2e-3) << c.boost << " " << i;
    }
    // The voiced run is shorter than 20 ms: no aperiodicity survives.
    for (float a : frame.aperiodicities) EXPECT_EQ(a, 0.0f);
    EXPECT_TRUE(frame.processed);
  }
}

TEST(ProcessHarmonicSpectraTest, LowerBoundOnLongVoicedRuns) {
  for (bool modulation : {true, false}) {
    Rand48 random;
    Processor processor(&random);
    ASSERT_TRUE(processor.Initialize(kRate, 80));
    processor.set_use_noise_modulation(modulation);
    SpeechFrame<float> frame = SampledFrame(100, 0);
    // Exactly 20 ms, 320 samples, already counts as a long run because Process clears only below
    // the minimum.
    frame.voiced_samples = processor.minimum_voiced_run();
    ASSERT_TRUE(processor.Process(&frame));
    for (int i = 0; i < frame.num_sinusoids; ++i) {
      const double hz = 100.0 * (i + 1);
      // With a sampled aperiodicity of 0 the result is the bound itself: 0 at 5200 Hz, 0.5 at 5400
      // Hz, 1 from 5600 Hz. With modulation off it is cleared despite the long run.
      const double bound = std::min(1.0, std::max(0.0, (hz - 5200) / 400));
      EXPECT_NEAR(frame.aperiodicities[i], modulation ? bound : 0.0, 1e-4) << hz;
    }
    // A processed frame is left as it is.
    const std::vector<float> phases = frame.phases;
    // A second pass would add fresh noise to the phases, which the exact comparison would reveal.
    ASSERT_TRUE(processor.Process(&frame));
    EXPECT_EQ(frame.phases, phases);
  }
}

TEST(ProcessHarmonicSpectraTest, UnvoicedShapingAndRandomPhases) {
  Rand48 random;
  Processor processor(&random);
  ASSERT_TRUE(processor.Initialize(kRate, 80));
  SpeechFrame<float> frame = SampledFrame(0, 0.5f);
  // Lowest over highest gives 1/8, and the highest sits at the fourth harmonic, so the first four
  // are all scaled by 1/8.
  const std::vector<float> head = {4, 1, 2, 8, 3};
  for (int i = 0; i < 5; ++i) frame.amplitudes[i] = head[i];
  const std::vector<float> before = frame.amplitudes;
  ASSERT_TRUE(processor.Process(&frame));
  Rand48 reference(814);
  // Flat at 1/8 up to 400 Hz (the largest of the first five), rising to 1
  // at 525 Hz (1.05 times the fifth harmonic).
  for (int i = 0; i < frame.num_sinusoids; ++i) {
    const double hz = 100.0 * (i + 1);
    // At 500 Hz, for instance, 0.125 + 100 / 125 * 0.875 = 0.825.
    const double shape = hz <= 400 ? 0.125 : hz >= 525 ? 1.0 : 0.125 + (hz - 400) / 125 * 0.875;
    EXPECT_NEAR(frame.amplitudes[i], before[i] * shape, 1e-5) << hz;
    // Exact equality holds because an unvoiced phase is replaced, not added to.
    EXPECT_EQ(frame.phases[i], 1024 * UniformNoiseSample(&reference)) << i;
    EXPECT_EQ(frame.aperiodicities[i], 0.0f);
  }
  // An envelope that is 0 at every harmonic stays 0, never NaN.
  SpeechFrame<float> silent = SampledFrame(0, 0);
  // A peak of 0 makes the floor 0 instead of 0 / 0.
  silent.amplitudes.assign(silent.num_sinusoids, 0.0f);
  ASSERT_TRUE(processor.Process(&silent));
  for (float a : silent.amplitudes) EXPECT_EQ(a, 0.0f);
}

TEST(ProcessHarmonicSpectraTest, OwnersDrawIndependently) {
  // Two vocoders interleaving their frames (as two requests in two threads
  // would) each draw exactly the numbers of a vocoder running alone.
  Rand48 random_a;
  Rand48 random_b;
  Processor a(&random_a);
  Processor b(&random_b);
  ASSERT_TRUE(a.Initialize(kRate, 80));
  ASSERT_TRUE(b.Initialize(kRate, 80));
  Rand48 random_alone;
  Processor alone(&random_alone);
  ASSERT_TRUE(alone.Initialize(kRate, 80));
  for (int i = 0; i < 4; ++i) {
    // Frames alternate between voiced at 120 Hz and unvoiced, so both paths draw. With a shared
    // generator, the frames of one processor would take numbers out of the other's sequence.
    SpeechFrame<float> fa = SampledFrame(i % 2 ? 0 : 120, 0.3f);
    SpeechFrame<float> fb = SampledFrame(150, 0.3f);
    // Copied before Process, which changes the frame in place and marks it processed.
    SpeechFrame<float> f_alone = fa;
    ASSERT_TRUE(a.Process(&fa));
    ASSERT_TRUE(b.Process(&fb));
    ASSERT_TRUE(alone.Process(&f_alone));
    EXPECT_EQ(fa.phases, f_alone.phases) << i;
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
