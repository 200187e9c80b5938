// The Japanese road through the controller, over the data the build makes
// in build/data/ja-JP:
//   BM_JapaneseFromText    the 100-character paragraph (testdata) spoken
//                          whole by ja_pipeline.pbtxt: front end, labels and
//                          synthesis;
//   BM_JapaneseFromLabels  its baseline: the same paragraph's labels spoken
//                          whole by m001_labels.pbtxt (synthesis alone; the
//                          difference is the front end's share);
//   BM_JapaneseInit        controller Init with ja_pipeline.pbtxt
//                          (dictionary, grammars, accent model, mora table,
//                          voice), with the resident memory after Init;
//   BM_VoiceInit           its baseline: Init with m001_labels.pbtxt (the
//                          voice alone).
// Counters: audio seconds and real-time factor (seconds of computing per
// second of audio); rss_mib, the process's resident memory after the last
// Init (VmRSS; the Init benchmarks run first, BM_JapaneseInit in a fresh
// process).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/file.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace {

using speech::tts::TtsController;
typedef std::chrono::steady_clock Clock;

const std::string kData = std::string(ENGINE_DATA_DIR) + "/ja-JP";

std::string Paragraph() {
  std::string text;
  if (!file::ReadFileToString(ENGINE_PARAGRAPH, &text)) return "";
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

double ResidentMiB() {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double kib = 0;
  while (fgets(line, sizeof(line), status) != nullptr) {
    if (strncmp(line, "VmRSS:", 6) == 0) kib = atof(line + 6);
  }
  fclose(status);
  return kib / 1024;
}

// Speaks `sentence` whole; the audio seconds, or -1 on failure. With
// `labels` non-null, the labels of the utterance are kept.
double Speak(const TtsController& controller, const speech::tts::Sentence& sentence,
             std::vector<std::string>* labels = nullptr) {
  speech::tts::SessionParams session;
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> request(
      controller.SyncSetupBuffered(sentence, session), &TtsController::SyncFinalizeBuffered);
  if (request == nullptr) return -1;
  double seconds = 0;
  while (true) {
    speech::tts::TtsControllerEvent event;
    const speech::tts::ReadStatus status = controller.SyncReadBuffered(request.get(), &event);
    if (status == speech::tts::READ_STATUS_END_OF_STREAM) break;
    if (status == speech::tts::READ_STATUS_ERROR) return -1;
    if (labels != nullptr && event.utterance().specifications_size() > 0) {
      labels->clear();
      for (const auto& spec : event.utterance().specifications()) {
        labels->push_back(spec.model_name());
      }
    }
    if (event.has_audio() && event.audio().sample_rate() > 0) {
      seconds += event.audio().samples().size() / 2.0 / event.audio().sample_rate();
    }
  }
  return seconds;
}

speech::tts::Sentence Text(const std::string& text) {
  speech::tts::Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

void Run(benchmark::State& state, const TtsController& controller,
         const speech::tts::Sentence& sentence) {
  double busy = 0, audio = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const double seconds = Speak(controller, sentence);
    busy += std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds <= 0) {
      state.SkipWithError("the request failed");
      return;
    }
    audio += seconds;
  }
  state.counters["audio_s"] = audio / state.iterations();
  state.counters["rtf"] = busy / audio;
}

void InitBenchmark(benchmark::State& state, const std::string& definition,
                   const std::string& search_path) {
  double rss = 0;
  for (auto _ : state) {
    TtsController controller;
    if (!controller.Init(definition, search_path)) {
      state.SkipWithError("Init failed (build the data)");
      return;
    }
    rss = ResidentMiB();
  }
  state.counters["rss_mib"] = rss;
}

void BM_JapaneseInit(benchmark::State& state) {
  InitBenchmark(state, kData + "/ja_pipeline.pbtxt", kData);
}
BENCHMARK(BM_JapaneseInit)->Unit(benchmark::kMillisecond);

void BM_VoiceInit(benchmark::State& state) {
  InitBenchmark(state, kData + "/hmm/m001_labels.pbtxt", kData + "/hmm");
}
BENCHMARK(BM_VoiceInit)->Unit(benchmark::kMillisecond);

void BM_JapaneseFromText(benchmark::State& state) {
  TtsController controller;
  const std::string paragraph = Paragraph();
  if (paragraph.empty() || !controller.Init(kData + "/ja_pipeline.pbtxt", kData)) {
    state.SkipWithError("the Japanese data is missing (build the data)");
    return;
  }
  Run(state, controller, Text(paragraph));
}
BENCHMARK(BM_JapaneseFromText)->Unit(benchmark::kMillisecond);

void BM_JapaneseFromLabels(benchmark::State& state) {
  std::vector<std::string> labels;
  {
    TtsController text;
    const std::string paragraph = Paragraph();
    if (paragraph.empty() || !text.Init(kData + "/ja_pipeline.pbtxt", kData) ||
        Speak(text, Text(paragraph), &labels) <= 0) {
      state.SkipWithError("the Japanese data is missing (build the data)");
      return;
    }
  }
  TtsController controller;
  if (!controller.Init(kData + "/hmm/m001_labels.pbtxt", kData + "/hmm")) {
    state.SkipWithError("the voice is missing (build the data)");
    return;
  }
  speech::tts::Sentence sentence;
  for (const std::string& label : labels) sentence.add_say()->set_text(label);
  Run(state, controller, sentence);
}
BENCHMARK(BM_JapaneseFromLabels)->Unit(benchmark::kMillisecond);

}  // namespace
