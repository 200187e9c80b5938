// How soon one sentence is heard, voice by voice of the catalog, through
// the C API: "Hello world." and one sentence of 120 words (no mark inside
// it). Each runs twice in the same binary: as the build's data speaks it,
// and with the HMM voices generating their parameters for the whole
// sentence at once (the baseline: a copy of the data whose HMM
// configurations add "hmms.parameter_window 0;" and whose unit-selection
// configuration adds "search_commit_lag 0;", the whole sentence searched
// before its first unit is played; voices without either speak alike in
// both). Timed (manual time): from ttsengine_speak to its first
// chunk. Counters: first_audible_ms, when a player that starts with the
// first chunk plays the first sample louder than 1,000 (the later of that
// sample's chunk's delivery and the first chunk's time plus the sample's
// offset).
//
// Arguments: the voice's index in the catalog, the text (0: "Hello
// world.", 1: the 120 words), the generation (0: as shipped, 1: whole
// sentence).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/ttsengine/ttsengine.h"
#include "benchmark/benchmark.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 120 words of ordinary English, one sentence.
std::string LongSentence() {
  const char* const kWords[] = {"the",    "river",  "carried", "small",   "boats",   "past",
                                "green",  "fields", "while",   "children", "watched", "from",
                                "a",      "wooden", "bridge",  "and",     "their",   "parents",
                                "talked", "about",  "the",     "weather", "of",      "spring"};
  std::string text = "The";
  for (int i = 1; i < 120; ++i) {
    text += " ";
    text += kWords[(i * 7) % (sizeof kWords / sizeof kWords[0])];
  }
  return text + ".";
}

std::vector<std::string> VoiceNames() {
  std::vector<std::string> names;
  char error[256];
  if (ttsengine_list_voices(
          ENGINE_DATA_DIR,
          [](const ttsengine_voice* voice, void* user) {
            static_cast<std::vector<std::string>*>(user)->push_back(voice->name);
          },
          &names, error, sizeof error) < 0) {
    std::fprintf(stderr, "sentence_first_audio_benchmark: %s\n", error);
  }
  return names;
}

// A copy of the data made of links, whose HMM configurations generate
// whole sentences; made once, in the temporary directory, and removed at
// exit.
const std::string& WholeSentenceDataDir() {
  static const std::string* dir = [] {
    const fs::path root = fs::temp_directory_path() /
                          ("sentence_first_audio_" + std::to_string(getpid()));
    const fs::path source = fs::canonical(ENGINE_DATA_DIR);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
      const fs::path target = root / fs::relative(entry.path(), source);
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else if (entry.path().extension() == ".config" &&
                 entry.path().parent_path().filename() == "hmm") {
        fs::copy_file(entry.path(), target);
        std::ofstream(target, std::ios::app) << "\nhmms.parameter_window 0;\n";
      } else if (entry.path().extension() == ".config" &&
                 entry.path().parent_path().filename() == "unit") {
        fs::copy_file(entry.path(), target);
        std::ofstream(target, std::ios::app) << "\nsearch_commit_lag 0;\n";
      } else {
        fs::create_symlink(fs::canonical(entry.path()), target);
      }
    }
    static const fs::path made = root;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(made, ignored);
    });
    return new std::string(root.string());
  }();
  return *dir;
}

struct Listener {
  Clock::time_point start, first_chunk, first_audible;
  int sample_rate = 16000;
  size_t samples = 0;
  bool heard = false;
};

int Hear(const int16_t* samples, size_t count, void* user) {
  Listener& l = *static_cast<Listener*>(user);
  const Clock::time_point now = Clock::now();
  if (l.samples == 0) l.first_chunk = now;
  for (size_t i = 0; i < count && !l.heard; ++i) {
    if (samples[i] > 1000 || samples[i] < -1000) {
      const Clock::time_point played =
          l.first_chunk + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                              static_cast<double>(l.samples + i) / l.sample_rate));
      l.first_audible = std::max(now, played);
      l.heard = true;
    }
  }
  l.samples += count;
  return 1;
}

void BM_SentenceFirstAudio(benchmark::State& state) {
  static const std::vector<std::string> voices = VoiceNames();
  const size_t index = static_cast<size_t>(state.range(0));
  if (index >= voices.size()) {
    state.SkipWithError("no such voice in the catalog");
    return;
  }
  const std::string data_dir = state.range(2) == 0 ? ENGINE_DATA_DIR : WholeSentenceDataDir();
  char error[512];
  ttsengine* engine = ttsengine_open(voices[index].c_str(), data_dir.c_str(), error, sizeof error);
  if (engine == nullptr) {
    state.SkipWithError(error);
    return;
  }
  state.SetLabel(voices[index] + (state.range(1) == 0 ? " hello" : " 120-words") +
                 (state.range(2) == 0 ? "" : " whole-sentence"));
  const std::string text = state.range(1) == 0 ? "Hello world." : LongSentence();
  double audible = 0;
  for (auto _ : state) {
    Listener listener;
    listener.sample_rate = ttsengine_sample_rate(engine);
    listener.start = Clock::now();
    if (ttsengine_speak(engine, text.c_str(), TTSENGINE_TEXT, Hear, &listener) < 0 ||
        listener.samples == 0) {
      state.SkipWithError(ttsengine_last_error(engine));
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(listener.first_chunk - listener.start).count());
    audible += std::chrono::duration<double, std::milli>(
                   (listener.heard ? listener.first_audible : listener.first_chunk) -
                   listener.start)
                   .count();
  }
  ttsengine_close(engine);
  state.counters["first_audible_ms"] =
      benchmark::Counter(audible, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SentenceFirstAudio)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 13, 1), {0, 1}, {0, 1}})
    ->ArgNames({"voice", "text", "whole"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
