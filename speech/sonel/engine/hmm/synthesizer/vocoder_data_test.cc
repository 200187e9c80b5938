/*
 * Drives VocoderData with a synthetic utterance, checking that it produces sound for each
 * excitation kind and that failures come back as false with zeroed samples. Utterance owns the
 * stream data and the VocoderInputs that point into it. Synthesize follows the required call
 * order: first excitation, filter start, then one excitation and one filter call per later frame.
 * The tests judge the result by signal energy or by logged messages rather than by exact samples.
 */
#include "speech/sonel/engine/hmm/synthesizer/vocoder_data.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

constexpr int kOrder = 44;  // mel-cepstrum c[0 .. 44]
constexpr unsigned kFrames = 30;

MlsaVocoderParams Voice(int rate, int period) {
  MlsaVocoderParams params;
  params.sample_rate = rate;
  params.frame_period = period;
  params.alpha = 0.45f;
  return params;
}

// Speech-like mel-cepstra c[0 .. order] (gain e^5), a voiced contour with
// an unvoiced middle, and every band at -20 dB.
struct Utterance {
  // Rows hold order + 1 values, so coefficient k of frame f lies at f * (order + 1) + k. Frames 12
  // to 15 are unvoiced, marked by an f0 of 0.
  explicit Utterance(unsigned bands, unsigned order = kOrder)
      : f0(kFrames), mcep(kFrames * (order + 1)), band(kFrames * bands, -20.0f) {
    for (unsigned f = 0; f < kFrames; ++f) {
      f0[f] = f >= 12 && f < 16 ? 0.0f : 200.0f;
      float* c = &mcep[f * (order + 1)];
      c[0] = 5.0f;
      for (unsigned k = 1; k <= order; ++k) {
        c[k] = 1.5f * std::pow(0.85f, static_cast<float>(k)) * std::cos(0.8f * k + 0.05f * f);
      }
    }
    // The inputs point into this object's own vectors, so the Utterance has to outlive every call
    // that reads them, and a copy's inputs would still refer to the original.
    inputs.excitation.f0 = &f0;
    inputs.excitation.band_ap = {band.data(), bands, kFrames};
    inputs.spectrum = {mcep.data(), order + 1, kFrames};
  }
  std::vector<float> f0, mcep, band;
  VocoderInputs inputs;
};

// Runs frames 0 .. kFrames - 2 and returns the samples of frames 1 on.
std::vector<int16_t> Synthesize(VocoderData* vocoder, const VocoderInputs& inputs) {
  const int period = vocoder->frame_period();
  std::vector<float> excitation(period);
  std::vector<int16_t> frame(period), all;
  const std::vector<float>& f0 = *inputs.excitation.f0;
  // The excitation of frame 0 is generated but not filtered, so sample i of the result belongs to
  // frame 1 + i / period.
  EXPECT_TRUE(vocoder->ExcitationGenerateFirst(inputs, excitation.data(), f0[0] > 0));
  EXPECT_TRUE(vocoder->SynthesisFilterPrepare(inputs));
  for (unsigned f = 1; f + 1 < kFrames; ++f) {
    EXPECT_TRUE(vocoder->ExcitationGenerateNext(inputs, excitation.data(), f0[f] > 0)) << f;
    EXPECT_TRUE(vocoder->SynthesisFilterGenerateSamples(inputs, f, excitation.data(), f0[f] > 0,
                                                        frame.data()))
        << f;
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return all;
}

// Mean square of x[from .. to - 1]; to must be greater than from, because their difference is the
// divisor.
double Energy(const std::vector<int16_t>& x, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return sum / (to - from);
}

TEST(VocoderDataTest, PulseExcitationOverTheMlsaVocoderMakesFramesAt32kHz) {
  const Utterance utterance(5);
  VocoderData vocoder;
  // The order passed is 3 * 45 - 1 = 134 while each spectrum row holds 45 values, so this also
  // covers a model dimension wider than the row.
  ASSERT_TRUE(vocoder.Initialise(Voice(32000, 160), 0, 3 * (kOrder + 1) - 1, 3));
  const std::vector<int16_t> samples = Synthesize(&vocoder, utterance.inputs);
  ASSERT_EQ(samples.size(), (kFrames - 2) * 160u);
  // Voiced frames 1 .. 11 carry 200 Hz pulses filtered into speech-like
  // sound; the unvoiced frames hold filtered noise.
  EXPECT_GT(Energy(samples, 0, 10 * 160), 1e5);
  // Sample 12 * 160 starts frame 13, as the output begins at frame 1. The range therefore covers
  // frames 13 and 14, both inside the unvoiced stretch.
  EXPECT_GT(Energy(samples, 12 * 160, 14 * 160), 0.0);
}

TEST(VocoderDataTest, MixedExcitationsOverTheVocoderAt16kHz) {
  const Utterance utterance(5);
  for (int type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    VocoderData vocoder;
    ASSERT_TRUE(vocoder.Initialise(Voice(16000, 80), 5, kOrder, type));
    const std::vector<int16_t> samples = Synthesize(&vocoder, utterance.inputs);
    EXPECT_GT(Energy(samples, 0, samples.size()), 0.0);
  }
}

TEST(VocoderDataTest, InitialisationFailuresAreReported) {
  struct {
    int rate, order, excitation_type;
    const char* message;
  } const kCases[] = {
      {32000, kOrder, 1, "Failed to initialize mixed excitation (voicing strength)"},
      {32000, kOrder, 2, "Failed to initialize mixed excitation (voicing strength)"},
      {32000, kOrder, 0, "Failed to initialize mixed excitation (aperiodicity)"},
      {8000, kOrder, 5, "Failed to initialize mixed excitation (aperiodicity)"},
      {16000, 0, 3, "Failed to initialize vocoder"},
  };
  for (const auto& c : kCases) {
    // A fresh capture for each case keeps the message of an earlier case from satisfying this one.
    LogCapture log;
    VocoderData vocoder;
    // Dividing the rate by 200 keeps the frame period at 5 ms: 160 samples at 32000 Hz, 80 at
    // 16000 Hz.
    EXPECT_FALSE(vocoder.Initialise(Voice(c.rate, c.rate / 200), 0, c.order, c.excitation_type))
        << c.message;
    EXPECT_TRUE(log.Contains(c.message)) << c.message;
  }
}

TEST(VocoderDataTest, FilterFailuresReachTheCallerAndZeroTheSamples) {
  Utterance utterance(5);
  VocoderData vocoder;
  {
    LogCapture log;
    EXPECT_FALSE(vocoder.SynthesisFilterPrepare(utterance.inputs));  // not initialised
  }
  ASSERT_TRUE(vocoder.Initialise(Voice(16000, 80), 0, kOrder, 3));
  std::vector<float> excitation(80, 1.0f);
  // The fill value 7 makes the zero check meaningful: the zeros can only come from the failed
  // call.
  std::vector<int16_t> samples(80, 7);
  LogCapture log;
  // Before the first frame the vocoder refuses to filter.
  EXPECT_FALSE(vocoder.SynthesisFilterGenerateSamples(utterance.inputs, 1, excitation.data(), true,
                                                      samples.data()));
  EXPECT_EQ(samples, std::vector<int16_t>(80, 0));
  ASSERT_TRUE(vocoder.SynthesisFilterPrepare(utterance.inputs));
  // The first failure left zeros behind, so the buffer is filled again before the second.
  samples.assign(80, 7);
  // Rows run from 0 to 29, so kFrames is the first index past the end.
  EXPECT_FALSE(vocoder.SynthesisFilterGenerateSamples(utterance.inputs, kFrames, excitation.data(),
                                                      true, samples.data()));
  EXPECT_EQ(samples, std::vector<int16_t>(80, 0));
  // A spectrum of one coefficient per frame cannot start the filter.
  utterance.inputs.spectrum.stride = 1;
  EXPECT_FALSE(vocoder.SynthesisFilterPrepare(utterance.inputs));
}

TEST(VocoderDataTest, PoleScalingPostfilterNeedsValuesForTwoFrames) {
  // The postfilter's tables serve 40 coefficients.
  Utterance utterance(5, 24);
  // One value falls short of the two frames the postfilter needs, so that run goes without it; the
  // 30 values of the other install it. Both runs must succeed.
  const std::vector<std::vector<float>> one = {{0.1f}};
  const std::vector<std::vector<float>> many(kFrames, std::vector<float>{0.1f});
  for (const auto* values : {&one, &many}) {
    utterance.inputs.pole_scaling = values;
    VocoderData vocoder;
    ASSERT_TRUE(vocoder.Initialise(Voice(16000, 80), 0, kOrder, 3));
    EXPECT_TRUE(vocoder.SynthesisFilterPrepare(utterance.inputs, 0.2f, false, false));
    // Synthesize starts the filter again with the one-argument form, which is why the result of
    // the longer form is checked separately above.
    const std::vector<int16_t> samples = Synthesize(&vocoder, utterance.inputs);
    EXPECT_GT(Energy(samples, 0, samples.size()), 0.0);
  }
}

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
