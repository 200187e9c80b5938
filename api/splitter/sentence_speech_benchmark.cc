// A long text's first audio chunk and memory, buffered, on the default
// English definition: sent sentence by sentence as tts_cli does
// (SplitSentences, one request per sentence on one controller) beside the
// baseline of the whole text as one request, at 20, 200 and 2,000 words of
// prose in sentences of 12 words. BM_SpeakSentenceBySentence speaks all of
// a 2,000-word text so and reports the growth of resident memory it caused
// (rss_growth_mib) and the resident memory after it (rss_mib); it runs
// before the baselines, which leave the heap grown.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/controller/english/english_speech.h"
#include "api/splitter/sentence_splitter.h"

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

// `words` words of prose, a capital at the start of each 12-word sentence.
std::string Prose(int words) {
  static const char* const kWords[] = {
      "the",     "city",    "council", "met",     "on",      "a",      "cold",    "morning",
      "to",      "discuss", "the",     "new",     "budget",  "which",  "had",     "been",
      "delayed", "for",     "several", "months",  "because", "of",     "a",       "long",
      "dispute", "over",    "school",  "funding", "and",     "the",    "repair",  "of",
      "old",     "bridges", "near",    "the",     "river"};
  constexpr int kCount = sizeof(kWords) / sizeof(kWords[0]);
  std::string text;
  for (int i = 0; i < words; ++i) {
    std::string word = kWords[i % kCount];
    if (i % 12 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    if (!text.empty()) text += ' ';
    text += word;
    if (i % 12 == 11 || i + 1 == words) text += '.';
  }
  return text;
}

const TtsController* Controller() {
  static const TtsController* controller = [] {
    auto* made = new TtsController;
    if (!made->Init(DefaultEnglishDefinition(), EnglishDataDirectory())) {
      delete made;
      return static_cast<TtsController*>(nullptr);
    }
    return made;
  }();
  return controller;
}

using Request = std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)>;

// Reads the request until its first audio event; false when none comes.
bool FirstAudio(const TtsController& controller, TtsController::State* state) {
  while (state != nullptr) {
    TtsControllerEvent event;
    if (controller.SyncReadBuffered(state, &event) != READ_STATUS_SUCCESS) return false;
    if (event.has_audio()) return true;
  }
  return false;
}

Sentence OneSay(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

// Range 0: words; splitting the text first (the split is timed) or not.
void FirstChunk(benchmark::State& state, bool split) {
  const TtsController* controller = Controller();
  if (controller == nullptr) return state.SkipWithError("no English definition or data");
  const std::string text = Prose(static_cast<int>(state.range(0)));
  SessionParams session;
  session.set_buffered_mode(true);
  for (auto _ : state) {
    const std::string first = split ? SplitSentences(text).front() : text;
    Request request(controller->SyncSetupBuffered(OneSay(first), session),
                    &TtsController::SyncFinalizeBuffered);
    if (!FirstAudio(*controller, request.get())) return state.SkipWithError("no audio chunk");
    state.PauseTiming();
    request.reset();
    state.ResumeTiming();
  }
}

void BM_SpeakSentenceBySentence(benchmark::State& state) {
  const TtsController* controller = Controller();
  if (controller == nullptr) return state.SkipWithError("no English definition or data");
  const std::vector<std::string> sentences = SplitSentences(Prose(static_cast<int>(state.range(0))));
  SessionParams session;
  session.set_buffered_mode(true);
  const double before = ResidentMib();
  for (auto _ : state) {
    for (const std::string& sentence : sentences) {
      Request request(controller->SyncSetupBuffered(OneSay(sentence), session),
                      &TtsController::SyncFinalizeBuffered);
      while (true) {
        TtsControllerEvent event;
        const ReadStatus status = controller->SyncReadBuffered(request.get(), &event);
        if (status == READ_STATUS_END_OF_STREAM) break;
        if (status != READ_STATUS_SUCCESS) return state.SkipWithError("request failed");
      }
    }
  }
  state.counters["sentences"] = static_cast<double>(sentences.size());
  state.counters["rss_growth_mib"] = ResidentMib() - before;
  state.counters["rss_mib"] = ResidentMib();
}
BENCHMARK(BM_SpeakSentenceBySentence)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FirstChunkSentenceBySentence(benchmark::State& state) { FirstChunk(state, true); }
BENCHMARK(BM_FirstChunkSentenceBySentence)
    ->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

// Baseline: the whole text as one request.
void BM_FirstChunkWholeTextBaseline(benchmark::State& state) { FirstChunk(state, false); }
BENCHMARK(BM_FirstChunkWholeTextBaseline)
    ->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
