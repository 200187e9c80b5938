// Benchmarks of the English LSTM voice the build made, each beside the HMM
// road in the same run:
//   - a 100-word paragraph from text (real-time factor): the layer-graph
//     definition (whole), the streaming definition (buffered) and the
//     default HMM definition (whole);
//   - request to first audio chunk, 20 and 200 words, buffered: the
//     streaming definition beside the embedded HMM definition, and beside
//     its own first event (the pronunciations: the front end's share);
//   - controller Init of the layer-graph and streaming definitions and
//     resident memory after it (counter rss_mib), beside the default
//     definition's.
#include <fstream>
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/controller/english/english_speech.h"

namespace speech {
namespace tts {
namespace {

double ResidentMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::string LayerGraphDefinition() {
  return EnglishDataDirectory() + "/lstm/lstm_pipeline.pbtxt";
}
std::string StreamingDefinition() {
  return EnglishDataDirectory() + "/lstm/lstm_streaming_pipeline.pbtxt";
}

TtsController* Controller(const std::string& definition) {
  auto* controller = new TtsController;
  if (!controller->Init(definition, EnglishDataDirectory())) {
    delete controller;
    return nullptr;
  }
  return controller;
}

const TtsController* LayerGraph() {
  static const TtsController* controller = Controller(LayerGraphDefinition());
  return controller;
}
const TtsController* Streaming() {
  static const TtsController* controller = Controller(StreamingDefinition());
  return controller;
}
const TtsController* Hmm() {
  static const TtsController* controller = Controller(DefaultEnglishDefinition());
  return controller;
}
const TtsController* EmbeddedHmm() {
  static const TtsController* controller = Controller(EmbeddedEnglishDefinition());
  return controller;
}

// Controller Init of a definition, and resident memory after it (registered
// first, so that no other controller is resident yet).
void InitOf(benchmark::State& state, const std::string& definition) {
  for (auto _ : state) {
    std::unique_ptr<TtsController> controller(Controller(definition));
    if (controller == nullptr) return state.SkipWithError("Init failed");
    state.PauseTiming();
    state.counters["rss_mib"] = ResidentMib();
    controller.reset();
    state.ResumeTiming();
  }
}
void BM_InitLstmLayerGraph(benchmark::State& state) { InitOf(state, LayerGraphDefinition()); }
void BM_InitLstmStreaming(benchmark::State& state) { InitOf(state, StreamingDefinition()); }
void BM_InitHmm(benchmark::State& state) { InitOf(state, DefaultEnglishDefinition()); }
BENCHMARK(BM_InitLstmLayerGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitLstmStreaming)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitHmm)->Unit(benchmark::kMillisecond);

// The 100-word paragraph, whole or buffered; counter rtf (compute time
// over audio time).
void Paragraph(benchmark::State& state, const TtsController* controller, bool buffered) {
  if (controller == nullptr) return state.SkipWithError("no definition");
  const std::string text = EnglishWords(100);
  double seconds = 0;
  for (auto _ : state) {
    const SpeechResult result = SpeakText(*controller, text, buffered, 1024);
    if (result.failed || result.samples.empty()) return state.SkipWithError("no speech");
    seconds += static_cast<double>(result.samples.size()) / result.sample_rate;
  }
  state.counters["rtf"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_ParagraphLstmLayerGraph(benchmark::State& state) { Paragraph(state, LayerGraph(), false); }
void BM_ParagraphLstmStreaming(benchmark::State& state) { Paragraph(state, Streaming(), true); }
void BM_ParagraphHmm(benchmark::State& state) { Paragraph(state, Hmm(), false); }
BENCHMARK(BM_ParagraphLstmLayerGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphLstmStreaming)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphHmm)->Unit(benchmark::kMillisecond);

// Request to first audio chunk, buffered, words = range(0); with
// `any_event`, to the first event instead (the pronunciations: the front
// end's share of the wait).
void FirstChunk(benchmark::State& state, const TtsController* controller,
                bool any_event = false) {
  if (controller == nullptr) return state.SkipWithError("no definition");
  Sentence sentence;
  sentence.add_say()->set_text(EnglishWords(static_cast<int>(state.range(0))));
  SessionParams session;
  session.set_buffered_mode(true);
  for (auto _ : state) {
    std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> request(
        controller->SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
    bool audio = false;
    while (request != nullptr && !audio) {
      TtsControllerEvent event;
      if (controller->SyncReadBuffered(request.get(), &event) != READ_STATUS_SUCCESS) break;
      audio = any_event || (event.has_audio() && !event.audio().samples().empty());
    }
    if (!audio) return state.SkipWithError("no audio chunk");
    state.PauseTiming();
    request.reset();
    state.ResumeTiming();
  }
}
void BM_FirstChunkLstmStreaming(benchmark::State& state) { FirstChunk(state, Streaming()); }
void BM_FirstChunkEmbeddedHmm(benchmark::State& state) { FirstChunk(state, EmbeddedHmm()); }
void BM_FirstEventLstmStreaming(benchmark::State& state) { FirstChunk(state, Streaming(), true); }
BENCHMARK(BM_FirstChunkLstmStreaming)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstChunkEmbeddedHmm)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstEventLstmStreaming)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
