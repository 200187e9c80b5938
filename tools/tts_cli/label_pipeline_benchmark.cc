// The label pipelines of the converted slt voice through the controller:
// the 20-word sentence's full-context labels as say items, spoken by
// slt_labels.pbtxt (whole and buffered) and slt_labels_embedded.pbtxt
// (buffered), from SyncSetupBuffered to the end of the stream. The
// baseline, in the same binary, is the voice's own whole synthesis of the
// same labels without the pipeline. Counters: audio seconds, real-time
// factor (seconds of computing per second of audio) and the time to the
// first audio event. BM_ParagraphSynthesis speaks the 100-word paragraph
// (labels made by the build with words_to_labels) by whole synthesis with
// the voice's own configuration, beside the same with global variance off.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "strings/split.h"

namespace {

using speech::tts::TtsController;
typedef std::chrono::steady_clock Clock;

const std::string kVoiceDir = std::string(ENGINE_DATA_DIR) + "/en-US/hmm";

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::vector<std::string> Labels(const char* path = ENGINE_LABELS) {
  std::vector<std::string> labels;
  std::string text;
  if (!file::ReadFileToString(path, &text)) return labels;
  SplitStringUsing(text, "\n", &labels);  // the non-empty lines
  return labels;
}

// Range 0: 1 for slt_labels_embedded.pbtxt, 0 for slt_labels.pbtxt;
// range 1: buffered mode.
void BM_LabelPipeline(benchmark::State& state) {
  const bool embedded = state.range(0) != 0;
  const bool buffered = state.range(1) != 0;
  const std::string definition =
      kVoiceDir + (embedded ? "/slt_labels_embedded.pbtxt" : "/slt_labels.pbtxt");
  const std::vector<std::string> labels = Labels();
  TtsController controller;
  if (labels.empty() || !file::Exists(kVoiceDir + "/slt.voice") ||
      !controller.Init(definition, kVoiceDir)) {
    state.SkipWithError("the slt voice or the labels are missing (build the data)");
    return;
  }
  speech::tts::Sentence sentence;
  for (const std::string& label : labels) sentence.add_say()->set_text(label);
  speech::tts::SessionParams session;
  session.set_buffered_mode(buffered);
  double busy = 0, audio = 0, first = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> request(
        controller.SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
    if (request == nullptr) {
      state.SkipWithError("the request could not be set up");
      return;
    }
    bool first_audio = true;
    while (true) {
      speech::tts::TtsControllerEvent event;
      const speech::tts::ReadStatus status = controller.SyncReadBuffered(request.get(), &event);
      if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
      if (status == speech::tts::READ_STATUS_ERROR) {
        state.SkipWithError("the engine failed");
        return;
      }
      if (!event.has_audio()) continue;
      if (first_audio) {
        first += Seconds(start, Clock::now());
        first_audio = false;
      }
      audio += static_cast<double>(event.audio().samples().size() / 2) /
               event.audio().sample_rate();
    }
    busy += Seconds(start, Clock::now());
  }
  state.counters["audio_s"] = audio / state.iterations();
  state.counters["rtf"] = busy / audio;
  state.counters["first_audio_ms"] = 1000 * first / state.iterations();
}
BENCHMARK(BM_LabelPipeline)
    ->ArgNames({"embedded", "buffered"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The full voice's whole synthesis of `labels`, no pipeline, with the
// voice's own configuration and `extra` definitions after it.
void WholeSynthesis(benchmark::State& state, const std::vector<std::string>& labels,
                    const std::string& extra) {
  using namespace speech::sonel;  // NOLINT
  hmm::StandardHmmVoice voice;
  TreeMap config;
  std::unique_ptr<speech::tts::SimpleFileResource> file(speech::tts::SimpleFileResource::Open(
      kVoiceDir + "/slt.config", speech::tts::FileResource::READ));
  if (labels.empty() || file == nullptr || !config.Load(file.get()) ||
      (!extra.empty() && !TreeMap::StringToTreeMap(extra, &config, nullptr)) ||
      !static_cast<hmm::HmmVoice&>(voice).Load(kVoiceDir + "/slt.voice")) {
    state.SkipWithError("the slt voice or the labels are missing (build the data)");
    return;
  }
  double busy = 0, audio = 0;
  for (auto _ : state) {
    SynthesisOutput output;
    output.utterance = new LinguisticUtterance;
    hmm::LabelsToUtterance(labels, output.utterance);
    const Clock::time_point start = Clock::now();
    if (!voice.Synthesize(&config, false, &output)) {
      state.SkipWithError("synthesis failed");
      return;
    }
    busy += Seconds(start, Clock::now());
    audio += static_cast<double>(output.wave->num_samples()) / output.wave->sample_rate();
  }
  state.counters["audio_s"] = audio / state.iterations();
  state.counters["rtf"] = busy / audio;
}

// Baseline: the full voice's whole synthesis of the labels, no pipeline.
void BM_VoiceWholeSynthesis(benchmark::State& state) { WholeSynthesis(state, Labels(), ""); }
BENCHMARK(BM_VoiceWholeSynthesis)->Unit(benchmark::kMillisecond);

// The paragraph with the voice's global variance (range 0: 1) or without.
void BM_ParagraphSynthesis(benchmark::State& state) {
  WholeSynthesis(state, Labels(ENGINE_PARAGRAPH_LABELS),
                 state.range(0) != 0 ? "" : "hmms.use_gv false ;");
}
BENCHMARK(BM_ParagraphSynthesis)->ArgName("gv")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
