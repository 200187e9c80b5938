#include "speech/sonel/engine/hmm/synthesizer/mixed_excitation.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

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

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
