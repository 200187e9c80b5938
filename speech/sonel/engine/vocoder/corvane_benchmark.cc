// The harmonic vocoder per 5 ms frame (one push, then every ready pull) at
// 16, 22.05 and 24 kHz, voiced (120 Hz) and unvoiced, with and without
// morphing, as a real-time factor (RTF: seconds of work per second of
// audio). 24 kHz runs the dB-aperiodicity sampler, the others the band
// sampler. The baseline synthesises the same periods naively: std::cos per
// sample and harmonic.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/sonel/engine/vocoder/corvane.h"

namespace speech {
namespace sonel {
namespace {

using Math = FastMathFunctions<float>;
using BandSampler = SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math>;
using DbSampler = SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter<float, Math>;

constexpr int kMcep = 40;
constexpr float kVoicedF0 = 120;
// Frames per stream before the stream is reset.
constexpr int kStreamFrames = 200;

const CorvanePrerequisiteData<float>& Data(int rate) {
  static auto* data = new std::map<int, std::unique_ptr<CorvanePrerequisiteData<float>>>;
  auto& entry = (*data)[rate];
  if (entry == nullptr) {
    entry = std::make_unique<CorvanePrerequisiteData<float>>();
    entry->Initialize(static_cast<float>(rate), kMcep);
  }
  return *entry;
}

int FrameSize(int rate) { return static_cast<int>(rate * 0.005); }

std::vector<float> Mcep() {
  std::vector<float> c(kMcep);
  c[0] = 5.0f;
  for (int k = 1; k < kMcep; ++k) c[k] = 0.9f * std::pow(-0.6f, k) / k;
  return c;
}

template <typename Sampler>
std::vector<float> Aperiodicities(int rate) {
  if (std::is_same<Sampler, DbSampler>::value) return std::vector<float>(25, -12.0f);
  dsp::me::ApBands bands(rate);
  bands.Init(false);
  return std::vector<float>(bands.NumBands(), -12.0f);
}

SpeechMorphingTransformPalette Palette() {
  SpeechMorphingTransformPalette palette;
  SpeechMorphingTransform* speaker = palette.add_speaker();
  speaker->set_speaker_id("target");
  FrequencyWarpAndWeightTransforms* warp = speaker->mutable_frequency_warp_weight();
  warp->mutable_prosody()->add_target_f0_mean(5.1);
  warp->mutable_prosody()->add_target_f0_std(0.2);
  warp->mutable_prosody()->add_source_f0_mean(5.0);
  FrequencyWarpAndWeightTransform* global = warp->mutable_global();
  global->set_linear_factor(1.1);
  for (double f : {0.5, 1.0, 2.0}) global->add_source_frequency(f);
  for (double f : {0.6, 1.1, 2.1}) global->add_target_frequency(f);
  for (int k = 0; k < kMcep; ++k) global->add_frequency_weighting(0.01 / (k + 1));
  return palette;
}

void SetRtf(benchmark::State& state, int rate) {
  state.counters["RTF"] = benchmark::Counter(
      static_cast<double>(FrameSize(rate)) / rate,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: sample rate, voiced, morphing.
template <typename Sampler>
void BM_CorvanePushPull(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const float f0 = state.range(1) ? kVoicedF0 : 0;
  const SpeechMorphingTransformPalette palette = Palette();
  Corvane<float, Math, Sampler> vocoder;
  if (!CorvaneCreator(Data(rate), FrameSize(rate), static_cast<float>(rate), &vocoder) ||
      !vocoder.SetParams(CorvaneParams())) {
    state.SkipWithError("vocoder setup failed");
    return;
  }
  if (state.range(2)) {
    vocoder.set_morphing_palette(&palette);
    if (!vocoder.SetMorphing("target")) {
      state.SkipWithError("morphing setup failed");
      return;
    }
  }
  const std::vector<float> mcep = Mcep();
  const std::vector<float> aperiodicities = Aperiodicities<Sampler>(rate);
  std::vector<float> block;
  int frames = 0;
  for (auto _ : state) {
    if (++frames == kStreamFrames) {
      vocoder.ResetStream();
      frames = 0;
    }
    vocoder.PushFrameParameters(mcep, {}, aperiodicities, f0);
    do {
      vocoder.PullFrameWaveform(&block);
      benchmark::DoNotOptimize(block.data());
    } while (!block.empty());
  }
  SetRtf(state, rate);
}
BENCHMARK_TEMPLATE(BM_CorvanePushPull, BandSampler)
    ->ArgNames({"rate", "voiced", "morph"})
    ->ArgsProduct({{16000, 22050}, {1, 0}, {0, 1}});
BENCHMARK_TEMPLATE(BM_CorvanePushPull, DbSampler)
    ->ArgNames({"rate", "voiced", "morph"})
    ->ArgsProduct({{24000}, {1, 0}, {0, 1}});

// The same audio by std::cos per sample and harmonic: periods of 120 Hz
// (voiced) or the half pseudo-period of 100 Hz (unvoiced), one frame of
// samples per iteration.
void BM_NaiveSynthesis(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const float f0 = state.range(1) ? kVoicedF0 : 100.0f;
  const int harmonics = static_cast<int>(rate * 0.5f / f0);
  std::vector<float> amplitudes(harmonics);
  for (int h = 0; h < harmonics; ++h) amplitudes[h] = 100.0f / (h + 1);
  std::vector<float> out(FrameSize(rate));
  const float step = static_cast<float>(2 * M_PI) * f0 / rate;
  float phase = 0;
  for (auto _ : state) {
    for (float& sample : out) {
      phase += step;
      if (phase > static_cast<float>(2 * M_PI)) phase -= static_cast<float>(2 * M_PI);
      float sum = 0;
      for (int h = 0; h < harmonics; ++h) sum += amplitudes[h] * std::cos((h + 1) * phase);
      sample = sum;
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetRtf(state, rate);
}
BENCHMARK(BM_NaiveSynthesis)
    ->ArgNames({"rate", "voiced"})
    ->ArgsProduct({{16000, 22050, 24000}, {1, 0}});

}  // namespace
}  // namespace sonel
}  // namespace speech
