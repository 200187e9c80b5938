// Cost of the buffered event loop of Sonel1HybridSynthesizerStream: one
// utterance of 100 specifications and 10 s of 16 kHz audio (160,000
// samples) read from the stage in 1,024-sample chunks, with time_pointing
// and with diagnostics (each chunk then carries the utterance with its
// specifications copied). Baseline: the fake synthesizer making the same
// samples in the same chunks alone. Items are chunks, so the difference of
// the per-item times is the stage's cost per chunk. Building each
// request's pipeline is not timed.
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_stage_test_util.h"
#include "speech/tts/engine/pipeline/sonel/testing/fake_synthesis.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {
namespace {

constexpr int kChunk = 1024;
constexpr int kSpecifications = 100;
constexpr char kVoice[] =
    "unit_type \"phone\" ; synthesis_method \"unit_selection\" ; fake_samples 160000 ;\n";
constexpr int kChunks = (160000 + kChunk - 1) / kChunk;

void BM_FakeSynthesizerAlone(benchmark::State& state) {
  sonel::TreeMap params;
  sonel::testing_util::ParseParams(kVoice, &params);
  testing::FakeSynthesizer synthesizer;
  synthesizer.set_params(&params);
  std::vector<short> samples(kChunk);
  for (auto _ : state) {
    sonel::SynthesisOutput output;
    output.utterance = new sonel::LinguisticUtterance;
    std::unique_ptr<sonel::SynthesisState> progress(synthesizer.InitStreaming(&output));
    while (!progress->finished()) {
      benchmark::DoNotOptimize(
          synthesizer.UnitsToWaveStreamed(&output, samples.data(), kChunk, progress.get()));
    }
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_FakeSynthesizerAlone);

const char kDefinition[] = R"(
  stream { name: 'input' classname: 'CopyStream' }
  stream { name: 'mlf' classname: 'OnlyMlfInputStream' }
  stream { name: 'events' classname: 'Sonel2UtteranceToEventStream'
           params { [speech.tts.UtteranceToEventParams.id] {
             event_type: TTS_EVENT_PRONUNCIATIONS_READY } } }
  stream { name: 'synth' classname: 'Sonel1HybridSynthesizerStream'
           params { [speech.tts.ResourceReferenceParams.id] {
             treemap_config_ref: 'config' sonel1_hybrid_synth_ref: 'synth'
             phonology_ref: 'phonology' } } }
  connect { from: 'input' to: 'mlf' }
  connect { from: 'mlf' to: 'events' }
  connect { from: 'events' to: 'synth' }
  resource { name: 'synth' classname: 'TestSonel1HybridSynthesizer' params {
    [speech.tts.Sonel1HybridSynthesizerResourceParams.id] { treemap_config_ref: 'config' } } }
)";

// Argument 0: time_pointing, 1: diagnostics.
void BM_HybridSynthesizerStream(benchmark::State& state) {
  const bool diagnostics = state.range(0) == 1;
  const SessionParams session = testing::Session(true, kChunk, !diagnostics, diagnostics);
  testing::StagePipeline pipeline(kVoice);
  if (!pipeline.Build(testing::ConfigAndPhonologyEntries() + kDefinition, session).ok()) {
    state.SkipWithError("pipeline does not build");
    return;
  }
  Sentence sentence;
  for (int i = 0; i < kSpecifications; ++i) sentence.add_say()->set_text("m");
  for (auto _ : state) {
    state.PauseTiming();
    pipeline.BuildRequest(session);
    pipeline.Feed(sentence);
    state.ResumeTiming();
    int events = 0;
    std::shared_ptr<const mirel::Object> event;
    while (pipeline.Read("synth", &event).ok()) ++events;
    if (events != kChunks + 1) {
      state.SkipWithError("unexpected number of events");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_HybridSynthesizerStream)->Arg(0)->Arg(1)->ArgName("diagnostics");

}  // namespace
}  // namespace tts
}  // namespace speech
