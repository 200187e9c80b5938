#include "speech/sonel/engine/hmm/synthesizer/mixed_excitation.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"
#include "speech/sonel/engine/hmm/synthesizer/pulse_excitation.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

constexpr int kRate = 16000;
constexpr int kPeriod = 80;
constexpr unsigned kFrames = 12;
constexpr unsigned kBands = 5;  // at 16000 Hz

// A voiced utterance at 120 Hz with every band at ap_db.
struct Utterance {
  explicit Utterance(float ap_db)
      : f0(kFrames, 120.0f), band(kFrames * kBands, ap_db) {
    inputs.f0 = &f0;
    inputs.band_ap = {band.data(), kBands, kFrames};
  }
  std::vector<float> f0;
  std::vector<float> band;
  ExcitationInputs inputs;
};

double Energy(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  return sum;
}

template <typename Excitation>
void ExpectFramesThenZeroFilledFailure(Excitation* excitation, const ExcitationInputs& inputs) {
  std::vector<float> frame(kPeriod);
  double energy = 0;
  for (unsigned i = 0; i < kFrames; ++i) {
    const bool ok = i == 0 ? excitation->GenerateFirst(inputs, frame.data())
                           : excitation->GenerateNext(inputs, frame.data());
    // The last frame has no look-ahead frame: its mixer reports it.
    if (i + 1 < kFrames) {
      EXPECT_TRUE(ok) << i;
    }
    for (float v : frame) ASSERT_TRUE(std::isfinite(v));
    energy += Energy(frame);
  }
  EXPECT_GT(energy, 0.0);
  LogCapture log;
  frame.assign(kPeriod, 7.0f);
  EXPECT_FALSE(excitation->GenerateNext(inputs, frame.data()));
  EXPECT_EQ(frame, std::vector<float>(kPeriod, 0.0f));
}

TEST(EmbeddedMixedExcitationTest, PulsesAndCosineMakeFramesAndFailPastTheEnd) {
  const Utterance utterance(-20.0f);
  PulsesEmbeddedMixedExcitation pulses;
  ASSERT_TRUE(pulses.Initialise(kRate, kPeriod));
  ExpectFramesThenZeroFilledFailure(&pulses, utterance.inputs);
  CosineEmbeddedMixedExcitation cosine;
  ASSERT_TRUE(cosine.Initialise(kRate, kPeriod));
  ExpectFramesThenZeroFilledFailure(&cosine, utterance.inputs);
}

TEST(EmbeddedMixedExcitationTest, RatesWithoutBandFiltersFailInitialise) {
  for (int rate : {8000, 32000, 48000}) {
    LogCapture log;
    CosineEmbeddedMixedExcitation cosine;
    EXPECT_FALSE(cosine.Initialise(rate, kPeriod)) << rate;
    EXPECT_TRUE(log.Contains("Failed to initialize mixed excitation")) << rate;
  }
  LogCapture log;
  PulsesEmbeddedMixedExcitation pulses;
  EXPECT_FALSE(pulses.Initialise(kRate, 0));
  // Not initialised: every frame fails with zeros.
  const Utterance utterance(0.0f);
  std::vector<float> frame(kPeriod, 2.0f);
  ASSERT_FALSE(pulses.Initialise(kRate + 1, kPeriod));
  EXPECT_FALSE(pulses.GenerateFirst(utterance.inputs, frame.data()));
  EXPECT_EQ(frame, std::vector<float>(kPeriod, 0.0f));
}

TEST(EmbeddedMixedExcitationTest, EmptyContourFailsEveryFrameWithZeros) {
  Utterance utterance(0.0f);
  utterance.f0.clear();
  PulsesEmbeddedMixedExcitation pulses;
  ASSERT_TRUE(pulses.Initialise(kRate, kPeriod));
  LogCapture log;
  std::vector<float> frame(kPeriod, 3.0f);
  EXPECT_FALSE(pulses.GenerateFirst(utterance.inputs, frame.data()));
  EXPECT_TRUE(log.Contains("Embedded excitation has not been initialized or no utterance set"));
  EXPECT_EQ(frame, std::vector<float>(kPeriod, 0.0f));
}

TEST(AperiodicMixedExcitationTest, BandsOrBinsDriveTheFramesAndAMissingContourFails) {
  {
    LogCapture log;
    AperiodicMixedExcitation excitation;
    EXPECT_FALSE(excitation.Initialise(8000, kPeriod));
    EXPECT_TRUE(log.Contains("Failed to initialize mixed excitation"));
    EXPECT_FALSE(excitation.Initialise(32000, kPeriod));
  }
  // Band values, then the same values per bin (257 bins at 16000 Hz): both
  // give finite non-silent frames; per-bin values take precedence.
  Utterance utterance(-30.0f);
  std::vector<float> bins(kFrames * 257, -30.0f);
  for (bool per_bin : {false, true}) {
    SCOPED_TRACE(per_bin);
    ExcitationInputs inputs = utterance.inputs;
    if (per_bin) inputs.bin_ap = {bins.data(), 257, kFrames};
    AperiodicMixedExcitation excitation;
    ASSERT_TRUE(excitation.Initialise(kRate, kPeriod));
    std::vector<float> frame(kPeriod), all;
    for (unsigned i = 0; i < kFrames; ++i) {
      ASSERT_TRUE(i == 0 ? excitation.GenerateFirst(inputs, frame.data(), false)
                         : excitation.GenerateNext(inputs, frame.data(), false))
          << i;
      all.insert(all.end(), frame.begin(), frame.end());
    }
    for (float v : all) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Energy(all), 0.0);
    EXPECT_EQ(excitation.frame_count(), kFrames);
  }
  // Without a contour the frame fails with zeros.
  AperiodicMixedExcitation excitation;
  ASSERT_TRUE(excitation.Initialise(kRate, kPeriod));
  ExcitationInputs none;
  LogCapture log;
  std::vector<float> frame(kPeriod, 1.0f);
  EXPECT_FALSE(excitation.GenerateFirst(none, frame.data(), false));
  EXPECT_EQ(frame, std::vector<float>(kPeriod, 0.0f));
}

// The level of every excitation on the same frames, against what its
// definition gives. A voiced frame: the plain pulse train has one pulse of
// energy T (the period) per period, RMS 1; the pulse mixer filters those
// pulses through band filters that sum to about a unit impulse (1.017), the
// pulse share 1 - w of a band of aperiodicity a being 1 - (1.55 a - 0.014);
// the cosine mixer's pulse is c harmonics below Nyquist of amplitude
// 1 / sqrt(c), RMS sqrt(1/2). The aperiodicity-shaped excitation gives each
// pulse amplitude sqrt(T) and the spectrum 2 x pulse weight x high-pass
// kernel in every bin, the upper half mirrored: twice a unit spectrum, so
// it is twice as loud as the pulse train (its RMS is 2 x pulse weight x the
// kernel's root-mean-square gain, the kernel being one minus the
// raised-cosine low-pass of 2 round(T) taps). An unvoiced frame: Gaussian
// noise of variance 1 (pulse train) and 2 (aperiodicity-shaped), uniform
// noise of +-1.2 (pulse mixer) and +-0.7 (cosine mixer) through the noise
// filters (sum 1.017) at 0 dB.
TEST(ExcitationLevelTest, EveryExcitationOnTheSameFrames) {
  constexpr unsigned kLevelFrames = 200;
  constexpr float kF0 = 180.0f, kVoicedAp = -30.0f;
  const double period = kRate / kF0;
  const double a = std::pow(10.0, kVoicedAp / 20);
  const double pulse_share = 1 - (1.55 * a - 0.014);
  // The high-pass kernel's mean power gain over the bins, by Parseval from
  // its taps: delta minus the normalised raised cosine h[c - |i|], |i| < c.
  const int c = static_cast<int>(std::floor(period + 0.5));
  std::vector<double> h(2 * c);
  for (int i = 0; i < 2 * c; ++i) h[i] = 0.5 * (1 - std::cos(2 * M_PI * (i + 1) / (2 * c + 1)));
  std::vector<double> taps;
  double sum = 0;
  for (int i = -(c - 1); i < c; ++i) {
    taps.push_back(h[c - std::abs(i)]);
    sum += taps.back();
  }
  double kernel_power = 0;
  for (size_t i = 0; i < taps.size(); ++i) {
    const double k = (static_cast<int>(i) == c - 1 ? 1.0 : 0.0) - taps[i] / sum;
    kernel_power += k * k;
  }
  const double ap_pulse_weight = std::sqrt(1 - std::pow(std::min(1.0, 1.5359999 * a), 2));
  const double ap_voiced = 2 * ap_pulse_weight * std::sqrt(kernel_power);

  using Generator = std::function<bool(unsigned frame, const ExcitationInputs&, float*)>;
  struct Case {
    const char* name;
    Generator generate;
    double voiced, unvoiced;  // expected RMS
  };
  std::unique_ptr<PulseExcitation> train;
  PulsesEmbeddedMixedExcitation pulses;
  CosineEmbeddedMixedExcitation cosine;
  AperiodicMixedExcitation aperiodic;
  ASSERT_TRUE(pulses.Initialise(kRate, kPeriod));
  ASSERT_TRUE(cosine.Initialise(kRate, kPeriod));
  ASSERT_TRUE(aperiodic.Initialise(kRate, kPeriod));
  const Case kCases[] = {
      {"pulse train",
       [&](unsigned i, const ExcitationInputs& in, float* out) {
         if (i == 0) train = std::make_unique<PulseExcitation>(kRate, kPeriod);
         return train->GenerateNext(*in.f0, out);
       },
       1.0, 1.0},
      {"pulse mixer",
       [&](unsigned i, const ExcitationInputs& in, float* out) {
         return i == 0 ? pulses.GenerateFirst(in, out) : pulses.GenerateNext(in, out);
       },
       1.017 * pulse_share, 1.017 * 2.4 / std::sqrt(12.0)},
      {"cosine mixer",
       [&](unsigned i, const ExcitationInputs& in, float* out) {
         return i == 0 ? cosine.GenerateFirst(in, out) : cosine.GenerateNext(in, out);
       },
       1.017 * pulse_share * std::sqrt(0.5), 1.017 * 1.4 / std::sqrt(12.0)},
      {"aperiodicity-shaped",
       [&](unsigned i, const ExcitationInputs& in, float* out) {
         return i == 0 ? aperiodic.GenerateFirst(in, out, false)
                       : aperiodic.GenerateNext(in, out, false);
       },
       ap_voiced, std::sqrt(2.0)},
  };
  for (const Case& level : kCases) {
    double rms[2];
    for (bool voiced : {true, false}) {
      SCOPED_TRACE(std::string(level.name) + (voiced ? ", voiced" : ", unvoiced"));
      std::vector<float> f0(kLevelFrames, voiced ? kF0 : 0.0f);
      std::vector<float> band(kLevelFrames * kBands, voiced ? kVoicedAp : 0.0f);
      ExcitationInputs inputs;
      inputs.f0 = &f0;
      inputs.band_ap = {band.data(), kBands, kLevelFrames};
      std::vector<float> frame(kPeriod);
      double energy = 0;
      size_t count = 0;
      // Frames 20 to 179: past every generator's start-up and look-ahead.
      for (unsigned i = 0; i < kLevelFrames; ++i) {
        const bool ok = level.generate(i, inputs, frame.data());
        if (i + 1 < kLevelFrames) ASSERT_TRUE(ok) << i;
        if (i < 20 || i >= 180) continue;
        for (float v : frame) energy += double(v) * v;
        count += frame.size();
      }
      rms[voiced] = std::sqrt(energy / count);
      EXPECT_NEAR(rms[voiced], voiced ? level.voiced : level.unvoiced,
                  0.03 * (voiced ? level.voiced : level.unvoiced));
    }
    printf("%-20s voiced RMS %.3f (expected %.3f), unvoiced RMS %.3f (expected %.3f)\n",
           level.name, rms[1], level.voiced, rms[0], level.unvoiced);
  }
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
