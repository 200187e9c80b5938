// HybridSynthesizer's HMM road against the HMM voice it drives: one
// 20-word English sentence (full-context labels, converted slt voice,
// 32 kHz) through Synthesize then UnitsToWaveWhole, beside the voice's own
// whole Synthesize called directly on the same utterance. The unit step
// "Synthesize" runs the HMM voice and whole-wave generation keeps its wave,
// so the whole figure matches the baseline; a third figure times
// Synthesize alone, and a fourth the voice's Synthesize without the
// vocoder (Vantok's prosody pass: durations and F0, no spectra solved).
// Counter: audio seconds per iteration.
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hybrid/english_hmm_fixture.h"
#include "speech/sonel/engine/hybrid/hybrid_synthesizer.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"

namespace speech {
namespace sonel {
namespace {

struct Setup {
  testing_util::EnglishHmmFixture fixture;
  HybridSynthesizer synthesizer;
  std::string error;

  Setup() {
    if (!fixture.Load(ENGINE_DATA_DIR, testing_util::kTwentyWords, &error)) return;
    synthesizer.set_params(&fixture.config);
    synthesizer.set_own_hmm_voice(false);
    synthesizer.set_hmm_voice(fixture.voice.get());
  }
};

Setup& GetSetup() {
  static Setup* setup = new Setup;
  return *setup;
}

// kVoice: the voice's Synthesize; kSynthesize: the synthesizer's
// Synthesize; kWhole: Synthesize then UnitsToWaveWhole; kProsody: the
// voice's Synthesize of durations and F0 alone.
enum Road { kVoice, kSynthesize, kWhole, kProsody };

void Run(benchmark::State& state, Road road) {
  Setup& setup = GetSetup();
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    SynthesisOutput output;
    output.utterance = setup.fixture.NewUtterance();
    bool ok = false;
    if (road == kVoice || road == kProsody) {
      output.prosody_only = road == kProsody;
      ok = setup.fixture.voice->Synthesize(&setup.fixture.config, false, &output);
    } else {
      ok = setup.synthesizer.Synthesize(&output, 1, nullptr, nullptr) &&
           (road == kSynthesize || setup.synthesizer.UnitsToWaveWhole(&output));
    }
    if (!ok || output.wave == nullptr) {
      state.SkipWithError("synthesis failed");
      return;
    }
    seconds = static_cast<double>(output.wave->num_samples()) / output.wave->sample_rate();
    benchmark::DoNotOptimize(output.wave->samples().data());
  }
  state.counters["audio_seconds"] = seconds;
}

void BM_VoiceSynthesizeBaseline(benchmark::State& state) { Run(state, kVoice); }
void BM_HybridSynthesize(benchmark::State& state) { Run(state, kSynthesize); }
void BM_HybridSynthesizeAndUnitsToWaveWhole(benchmark::State& state) { Run(state, kWhole); }
void BM_VoiceProsodyOnly(benchmark::State& state) { Run(state, kProsody); }

BENCHMARK(BM_VoiceSynthesizeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HybridSynthesize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HybridSynthesizeAndUnitsToWaveWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceProsodyOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sonel
}  // namespace speech

BENCHMARK_MAIN();
