// Streaming HMM synthesis of a 20-word English sentence (its full-context
// labels, testdata/sentence.lab) with the converted slt voice at 32 kHz:
// the time from the request (state creation) to the first 1024-sample
// chunk with the embedded voice, which generates its parameters frame by
// frame, and with the full voice, which generates the whole trajectory
// first; beside them, as the baseline, whole synthesis of the sentence and
// the buffered synthesis of all of it. Counters: first_chunk_ms, audio
// seconds and real-time factor (seconds of computing per second of audio).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "strings/split.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

typedef std::chrono::steady_clock Clock;
constexpr unsigned kChunk = 1024;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool LoadConfig(const std::string& path, TreeMap* config) {
  std::unique_ptr<tts::SimpleFileResource> file(
      tts::SimpleFileResource::Open(path, tts::FileResource::READ));
  return file != nullptr && config->Load(file.get());
}

// Both voices, their configurations and the sentence's labels, made once.
struct Setup {
  StandardHmmVoice full;
  embedded::SpecializedHmmVoice<StandardHmmVoiceTraits> embedded;
  TreeMap full_config, embedded_config;
  std::vector<std::string> labels;
  std::string error;

  Setup() {
    const std::string base = std::string(ENGINE_DATA_DIR) + "/en-US/hmm/slt";
    if (!static_cast<HmmVoice&>(full).Load(base + ".voice") ||
        !static_cast<HmmVoice&>(embedded).Load(base + ".voice") ||
        !LoadConfig(base + ".config", &full_config) ||
        !LoadConfig(base + "_embedded.config", &embedded_config)) {
      error = "the slt voice is missing (build the data)";
      return;
    }
    std::string text;
    if (!file::ReadFileToString(ENGINE_LABELS, &text)) {
      error = "no sentence labels";
      return;
    }
    SplitStringUsing(text, "\n", &labels);  // the non-empty lines
  }

  HmmVoice* voice(bool embedded_voice) {
    return embedded_voice ? static_cast<HmmVoice*>(&embedded) : &full;
  }
  TreeMap* config(bool embedded_voice) {
    return embedded_voice ? &embedded_config : &full_config;
  }
};

Setup& GetSetup() {
  static Setup* setup = new Setup;
  return *setup;
}

// Range 1: the embedded voice, 0: the full voice. Range 2: 1 to drain the
// whole utterance, 0 to stop after the first chunk.
void BM_BufferedSynthesis(benchmark::State& state) {
  Setup& setup = GetSetup();
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const bool embedded_voice = state.range(0) != 0;
  const bool whole = state.range(1) != 0;
  HmmVoice* voice = setup.voice(embedded_voice);
  std::vector<int16_t> buffer(kChunk);
  double first = 0, busy = 0, audio = 0;
  for (auto _ : state) {
    LinguisticUtterance utterance;
    LabelsToUtterance(setup.labels, &utterance);
    const Clock::time_point start = Clock::now();
    std::unique_ptr<SynthesisState> synthesis(
        voice->CreateSynthesisState(setup.config(embedded_voice), nullptr, &utterance));
    if (synthesis == nullptr) {
      state.SkipWithError("no synthesis state");
      return;
    }
    size_t samples = voice->GenerateBuffer(nullptr, buffer.data(), kChunk, synthesis.get());
    first += Seconds(start, Clock::now());
    while (whole && !synthesis->finished() && !synthesis->failed()) {
      samples += voice->GenerateBuffer(nullptr, buffer.data(), kChunk, synthesis.get());
    }
    busy += Seconds(start, Clock::now());
    audio += static_cast<double>(samples) / voice->sample_rate();
    if (synthesis->failed()) {
      state.SkipWithError("synthesis failed");
      return;
    }
  }
  state.counters["first_chunk_ms"] = 1000 * first / state.iterations();
  if (whole) {
    state.counters["audio_s"] = audio / state.iterations();
    state.counters["rtf"] = busy / audio;
  }
}
BENCHMARK(BM_BufferedSynthesis)
    ->ArgNames({"embedded", "whole"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// Baseline: whole synthesis with the full voice (the audio arrives at the
// end).
void BM_WholeSynthesis(benchmark::State& state) {
  Setup& setup = GetSetup();
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double busy = 0, audio = 0;
  for (auto _ : state) {
    SynthesisOutput output;
    output.utterance = new LinguisticUtterance;
    LabelsToUtterance(setup.labels, output.utterance);
    const Clock::time_point start = Clock::now();
    if (!setup.full.Synthesize(&setup.full_config, false, &output)) {
      state.SkipWithError("synthesis failed");
      return;
    }
    busy += Seconds(start, Clock::now());
    audio += static_cast<double>(output.wave->num_samples()) / output.wave->sample_rate();
  }
  state.counters["first_chunk_ms"] = 1000 * busy / state.iterations();
  state.counters["audio_s"] = audio / state.iterations();
  state.counters["rtf"] = busy / audio;
}
BENCHMARK(BM_WholeSynthesis)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
