/*
 * Drives the excitation generators over short F0 contours and compares the samples with known
 * pulse positions, noise statistics or a second generator. GenerateFrames strings successive
 * frames into one signal, so that pulses can be checked across frame boundaries, and NonZero
 * reduces a voiced signal to its pulse positions. A generator keeps its phase and noise state
 * between calls, which is why a check that needs a fresh start builds a new object.
 */
#include "speech/sonel/engine/hmm/synthesizer/pulse_excitation.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// One frame per F0 value, concatenated.
std::vector<float> GenerateFrames(PulseTrainExcitation* excitation, const std::vector<float>& f0) {
  const int n = excitation->frame_period();
  std::vector<float> out(f0.size() * n);
  for (size_t i = 0; i < f0.size(); ++i) excitation->Generate(f0[i], out.data() + i * n);
  return out;
}

std::vector<size_t> NonZero(const std::vector<float>& x) {
  std::vector<size_t> at;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] != 0) at.push_back(i);
  }
  return at;
}

TEST(PulseExcitationTest, SteadyPitchPutsUnitEnergyPulsesOnePeriodApart) {
  PulseTrainExcitation excitation(16000, 80);
  const std::vector<float> out = GenerateFrames(&excitation, std::vector<float>(10, 100.0f));
  const std::vector<size_t> at = NonZero(out);
  // Ten frames of 80 samples end at index 799, which is where the sixth pulse falls: 160 * 5 - 1.
  ASSERT_EQ(at.size(), 6u);  // 0, 159, 319, 479, 639, 799
  // The first interval is one sample short; later ones are 160 samples,
  // across frame boundaries too.
  for (size_t k = 0; k < at.size(); ++k) {
    EXPECT_EQ(at[k], k == 0 ? 0 : 160 * k - 1);
    EXPECT_FLOAT_EQ(out[at[k]], std::sqrt(160.0f));
  }
  EXPECT_FLOAT_EQ(excitation.period(), 160.0f);
}

TEST(PulseExcitationTest, PeriodGlidesWithinAVoicedFrame) {
  PulseTrainExcitation excitation(16000, 800);
  // 100 Hz then 200 Hz: in the second frame the period falls from 160 to 80.
  const std::vector<float> out = GenerateFrames(&excitation, {100.0f, 200.0f});
  const std::vector<size_t> at = NonZero(out);
  ASSERT_GE(at.size(), 8u);
  size_t last = 0;
  float last_gap = 1e9f;
  for (size_t k = 1; k < at.size(); ++k) {
    // Only gaps that end in the second frame count, since the first keeps a steady 160. The period
    // then falls by 80 / 800 = 0.1 per sample; the bounds of 79 and 161 leave one sample for
    // rounding to whole positions.
    if (at[k] < 800) continue;
    const float gap = static_cast<float>(at[k] - at[k - 1]);
    if (last != 0) {
      EXPECT_LE(gap, last_gap);
    }
    EXPECT_GE(gap, 79.0f);
    EXPECT_LE(gap, 161.0f);
    last_gap = gap;
    last = at[k];
  }
  EXPECT_LT(last_gap, 100.0f);
}

TEST(PulseExcitationTest, UnvoicedFirstFrameIsGaussianNoiseOfVarianceOne) {
  PulseTrainExcitation excitation(16000, 80);
  const std::vector<float> out = GenerateFrames(&excitation, std::vector<float>(500, 0.0f));
  EXPECT_EQ(excitation.period(), 0.0f);
  double sum = 0, sum2 = 0;
  for (float x : out) {
    sum += x;
    sum2 += x * x;
  }
  const double mean = sum / out.size();
  // With 500 * 80 = 40000 samples the standard error is 0.005 for the mean and about 0.007 for the
  // variance, so both tolerances are roughly four of them. The stream is fixed by its seed, so the
  // result does not vary between runs.
  EXPECT_NEAR(mean, 0.0, 0.02);
  EXPECT_NEAR(sum2 / out.size() - mean * mean, 1.0, 0.03);
  // The stream starts from 1 in every object: two objects agree.
  PulseTrainExcitation again(16000, 80);
  EXPECT_EQ(GenerateFrames(&again, std::vector<float>(500, 0.0f)), out);
  // Another seed gives another stream.
  PulseTrainExcitation seeded(16000, 80);
  seeded.set_seed(7);
  EXPECT_NE(GenerateFrames(&seeded, std::vector<float>(500, 0.0f)), out);
}

TEST(PulseExcitationTest, NonGaussianNoiseIsTheMSequenceFrom0x55555555) {
  // The first feedback bit enters the register at bit 31 and is read at bit 1 only 31 samples in.
  // A frame of 64 samples therefore tests the feedback as well as the start value.
  PulseTrainExcitation excitation(16000, 64);
  excitation.set_gaussian(false);
  const std::vector<float> out = GenerateFrames(&excitation, {0.0f});
  uint32_t x = 0x55555555u;
  for (float sample : out) {
    const bool bit1 = (x >> 1) & 1u;
    ASSERT_EQ(sample, bit1 ? 1.0f : -1.0f);
    x = (x >> 1) | ((((x >> 29) ^ (x >> 1)) & 1u) << 31);
  }
  // 0x55555555 has bit 1 clear and bit 2 set: -1, then +1.
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], 1.0f);
}

TEST(PulseExcitationTest, VoicingChangesTakeEffectAtFrameBoundaries) {
  PulseTrainExcitation excitation(16000, 80);
  // Voiced, unvoiced, then voiced again: the unvoiced frame is noise (no
  // value is a pulse height), the voiced frame after it still noise, the
  // next one pulses again.
  const std::vector<float> out = GenerateFrames(&excitation, {100.0f, 0.0f, 100.0f, 100.0f, 100.0f});
  EXPECT_FLOAT_EQ(out[0], std::sqrt(160.0f));
  int noise = 0;
  // Samples 80 to 239 are frames 1 and 2. Pulses would leave zeros between them, so 160 non-zero
  // values mean noise throughout.
  for (int i = 80; i < 240; ++i) noise += out[i] != 0;
  EXPECT_EQ(noise, 160);
  EXPECT_FLOAT_EQ(out[240], std::sqrt(160.0f));
}

TEST(PulseExcitationTest, FullDriverCountsFramesAndZeroFillsPastTheEnd) {
  PulseExcitation excitation(16000, 80);
  const std::vector<float> f0 = {100.0f, 100.0f};
  std::vector<float> out(80, 5.0f);
  EXPECT_TRUE(excitation.GenerateNext(f0, out.data()));
  EXPECT_FLOAT_EQ(out[0], std::sqrt(160.0f));
  EXPECT_TRUE(excitation.GenerateNext(f0, out.data()));
  EXPECT_EQ(excitation.frame_count(), 2u);
  // Refilling with 5 shows that the zeros come from the call itself; the frame count must stay at
  // 2 afterwards.
  std::fill(out.begin(), out.end(), 5.0f);
  EXPECT_FALSE(excitation.GenerateNext(f0, out.data()));
  EXPECT_EQ(out, std::vector<float>(80, 0.0f));
  EXPECT_EQ(excitation.frame_count(), 2u);

  embedded::PulseExcitation pulses(16000, 80);
  std::vector<float> first(80), next(80);
  EXPECT_TRUE(pulses.GenerateFirst(100.0f, first.data()));
  EXPECT_TRUE(pulses.GenerateNext(100.0f, next.data()));
  EXPECT_FLOAT_EQ(first[0], std::sqrt(160.0f));
  // The second pulse is sample 159 of the signal, the last one of the second frame, so the phase
  // has carried over between the two calls.
  EXPECT_FLOAT_EQ(next[79], std::sqrt(160.0f));
}

TEST(PulseExcitationTest, NegativeOrNonFiniteF0IsUnvoiced) {
  for (float f0 : {-100.0f, NAN, INFINITY}) {
    PulseTrainExcitation excitation(16000, 80);
    const std::vector<float> out = GenerateFrames(&excitation, {f0});
    EXPECT_EQ(excitation.period(), 0.0f);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
  }
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
