// Benchmarks of the English road, each beside its baseline in the same run:
//   - a 100-word paragraph from text (real-time factor), beside the front
//     end alone up to the labelled utterance (the front end's share; the
//     rest is synthesis from ready-made labels);
//   - request to first audio chunk in buffered mode with the embedded
//     voice, 20 and 200 words (it must not grow with the text), beside the
//     full voice, which generates the whole trajectory first;
//   - controller Init with the default definition, and resident memory
//     after it (counter rss_mib), beside Init of the front end alone;
//   - resident memory after 100 and after 1000 requests on one controller.
#include <fstream>
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/controller/english/english_speech.h"
#include "speech/tts/engine/pipeline/textnorm/english/english_front_end.h"

namespace speech {
namespace tts {
namespace {

// Resident set size of this process in MiB (0 when unreadable).
double ResidentMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

TtsController* Controller(const std::string& definition) {
  auto* controller = new TtsController;
  if (!controller->Init(definition, EnglishDataDirectory())) {
    delete controller;
    return nullptr;
  }
  return controller;
}

const TtsController* FullController() {
  static const TtsController* controller = Controller(DefaultEnglishDefinition());
  return controller;
}
const TtsController* EmbeddedController() {
  static const TtsController* controller = Controller(EmbeddedEnglishDefinition());
  return controller;
}

TtsController* FrontEndController() {
  mirel::PipelineDef front_end;
  if (!english_testing::FrontEndOnly(DefaultEnglishDefinition(), &front_end)) return nullptr;
  auto* controller = new TtsController;
  if (!controller->Init(front_end, EnglishDataDirectory())) {
    delete controller;
    return nullptr;
  }
  return controller;
}

void ReportRealTime(benchmark::State& state, double audio_seconds) {
  state.counters["rtf"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate |
                                                                benchmark::Counter::kInvert);
}

// 100 words from text, whole.
void BM_ParagraphFromText(benchmark::State& state) {
  const TtsController* controller = FullController();
  if (controller == nullptr) return state.SkipWithError("no default definition");
  const std::string text = EnglishWords(100);
  double seconds = 0;
  for (auto _ : state) {
    const SpeechResult result = SpeakText(*controller, text, false, 1024);
    if (result.failed || result.samples.empty()) return state.SkipWithError("no speech");
    seconds += static_cast<double>(result.samples.size()) / result.sample_rate;
  }
  ReportRealTime(state, seconds);
}
BENCHMARK(BM_ParagraphFromText)->Unit(benchmark::kMillisecond);

// Baseline: the front end alone on the same paragraph, up to its
// labelled engine-core utterance (the front end's share of the above; the
// rest is synthesis from the ready-made labels).
void BM_ParagraphFrontEnd(benchmark::State& state) {
  static const TtsController* controller = FrontEndController();
  if (controller == nullptr) return state.SkipWithError("no front end");
  const std::string text = EnglishWords(100);
  for (auto _ : state) {
    const SpeechResult result = SpeakText(*controller, text, false, 1024);
    if (result.failed || result.events.empty()) return state.SkipWithError("no utterance");
  }
}
BENCHMARK(BM_ParagraphFrontEnd)->Unit(benchmark::kMillisecond);

// Request to first audio chunk, buffered, words = range(0).
void FirstChunk(benchmark::State& state, const TtsController* controller) {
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
      audio = event.has_audio();
    }
    if (!audio) return state.SkipWithError("no audio chunk");
    state.PauseTiming();
    request.reset();
    state.ResumeTiming();
  }
}
void BM_FirstChunkEmbedded(benchmark::State& state) { FirstChunk(state, EmbeddedController()); }
void BM_FirstChunkFull(benchmark::State& state) { FirstChunk(state, FullController()); }
BENCHMARK(BM_FirstChunkEmbedded)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstChunkFull)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void InitOf(benchmark::State& state, TtsController* (*make)()) {
  for (auto _ : state) {
    std::unique_ptr<TtsController> controller(make());
    if (controller == nullptr) return state.SkipWithError("Init failed");
    state.PauseTiming();
    state.counters["rss_mib"] = ResidentMib();
    controller.reset();
    state.ResumeTiming();
  }
}
// Init of the default definition (voice, lexicon, G2P and grammars).
TtsController* DefaultController() { return Controller(DefaultEnglishDefinition()); }
void BM_InitDefault(benchmark::State& state) { InitOf(state, DefaultController); }
// Baseline: the front end alone (no voice).
void BM_InitFrontEnd(benchmark::State& state) { InitOf(state, FrontEndController); }
BENCHMARK(BM_InitDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitFrontEnd)->Unit(benchmark::kMillisecond);

// 1000 short requests on one controller: resident memory after the first
// 100 and after all of them.
void BM_ThousandRequests(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<TtsController> controller(Controller(DefaultEnglishDefinition()));
    if (controller == nullptr) return state.SkipWithError("Init failed");
    for (int i = 0; i < 1000; ++i) {
      const SpeechResult result =
          SpeakText(*controller, EnglishWords(3 + i % 5), i % 2 == 0, 1024);
      if (result.failed) return state.SkipWithError("request failed");
      if (i == 99) state.counters["rss_mib_100"] = ResidentMib();
    }
    state.counters["rss_mib_1000"] = ResidentMib();
  }
}
BENCHMARK(BM_ThousandRequests)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
