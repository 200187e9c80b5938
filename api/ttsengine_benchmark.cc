// The C API's costs beside a whole tts_cli run in the same binary (the
// baseline: a process that loads the default voice and speaks "Hello world"
// to a file):
//   BM_Open: ttsengine_open of the default voice;
//   BM_FirstAudible/<voice>/<text>/<edges>: from ttsengine_speak to the
//     first audible sample (|s| > 1000; counter onset_ms: |s| > 100) as a
//     player hears it that starts at the first chunk, for "Hello world."
//     and one sentence of 120 words, the edges trimmed beside the voice's
//     own edges kept (as before they were trimmed); chunk_ms: the first
//     chunk;
//   BM_CancelLatency/<voice>: from ttsengine_cancel at a random point of
//     speaking the 120-word sentence to the return (median, maximum);
//   BM_FirstAudioOfAMegabyte: the first chunk of 1 MB of text, plain or an
//     SSML document, split as it is spoken, beside BM_SplitAMegabyteWhole, what splitting it whole
//     first cost;
//   BM_CancelWhileReading: a cancel 5 ms into 4 MB of text;
//   BM_TtsCliProcess: tts_cli "Hello world", the whole process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/ttsengine/ttsengine.h"
#include "benchmark/benchmark.h"
#include "api/splitter/sentence_splitter.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

ttsengine* OpenDefault() {
  char error[512];
  ttsengine* engine = ttsengine_open(nullptr, nullptr, error, sizeof error);
  if (engine == nullptr) {
    std::fprintf(stderr, "ttsengine_benchmark: %s\n", error);
    std::exit(1);
  }
  return engine;
}

void BM_Open(benchmark::State& state) {
  for (auto _ : state) {
    ttsengine* engine = OpenDefault();
    state.PauseTiming();
    ttsengine_close(engine);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The voices of the catalog, by name.
std::vector<std::string> CatalogVoices() {
  std::vector<std::string> names;
  ttsengine_list_voices(
      nullptr,
      [](const ttsengine_voice* voice, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(voice->name);
      },
      &names, nullptr, 0);
  return names;
}

ttsengine* OpenVoice(const std::string& name) {
  char error[512];
  ttsengine* engine = ttsengine_open(name.c_str(), nullptr, error, sizeof error);
  if (engine == nullptr) {
    std::fprintf(stderr, "ttsengine_benchmark: %s\n", error);
    std::exit(1);
  }
  return engine;
}

// One sentence of 120 words.
std::string LongSentence() {
  std::string text;
  for (int k = 0; k < 12; ++k) {
    text += k == 0 ? "The" : "the";
    text += " quick brown fox jumps over the lazy dog near river banks,";
    if (k < 11) text += " ";
  }
  text.back() = '.';
  return text;
}

// What a player hears that starts playing at the first chunk: sample k is
// heard at the later of its chunk's delivery and the first chunk's time
// plus k samples. The time from the call to the first sample louder than
// each threshold (|s| > kAudible, |s| > kOnset), and to the first chunk.
constexpr int kAudible = 1000;
constexpr int kOnset = 100;
struct Heard {
  Clock::time_point start, first_chunk;
  double rate = 0;
  uint64_t samples = 0;
  double audible = -1, onset = -1, chunk = -1;  // seconds after start
  static int Take(const int16_t* samples, size_t count, void* user) {
    Heard* h = static_cast<Heard*>(user);
    const Clock::time_point now = Clock::now();
    if (h->samples == 0) {
      h->first_chunk = now;
      h->chunk = std::chrono::duration<double>(now - h->start).count();
    }
    const double delivered = std::chrono::duration<double>(now - h->start).count();
    for (size_t k = 0; k < count; ++k) {
      const int level = std::abs(static_cast<int>(samples[k]));
      const double played = h->chunk + static_cast<double>(h->samples + k) / h->rate;
      const double heard = std::max(delivered, played);
      if (h->onset < 0 && level > kOnset) h->onset = heard;
      if (h->audible < 0 && level > kAudible) {
        h->audible = heard;
        return 1;  // heard: no need for the rest
      }
    }
    h->samples += count;
    return 0;
  }
};

// Arguments: the voice (its index in the catalog), the text (0 "Hello
// world.", 1 a sentence of 120 words), and 1 to keep the voice's edges (as
// before they were trimmed).
void BM_FirstAudible(benchmark::State& state, const std::string& voice, int text, int keep) {
  ttsengine* engine = OpenVoice(voice);
  ttsengine_set_keep_edges(engine, keep);
  const std::string words = text == 0 ? "Hello world." : LongSentence();
  double onset = 0, chunk = 0;
  for (auto _ : state) {
    Heard heard;
    heard.rate = ttsengine_sample_rate(engine);
    heard.start = Clock::now();
    ttsengine_speak(engine, words.c_str(), TTSENGINE_TEXT, &Heard::Take, &heard);
    if (heard.audible < 0) {
      state.SkipWithError("nothing audible");
      break;
    }
    onset += heard.onset;
    chunk += heard.chunk;
    state.SetIterationTime(heard.audible);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["onset_ms"] = n > 0 ? 1000 * onset / n : 0;
  state.counters["chunk_ms"] = n > 0 ? 1000 * chunk / n : 0;
  ttsengine_close(engine);
}

// From ttsengine_cancel, called in another thread at a random point of
// speaking a sentence of 120 words (uniform over the time it takes
// uncancelled, first audio or not), to the return of ttsengine_speak;
// counters: the median and the maximum over the iterations, and the audio
// chunks delivered after the cancel returned (none expected).
void BM_CancelLatency(benchmark::State& state, const std::string& voice) {
  ttsengine* engine = OpenVoice(voice);
  const std::string words = LongSentence();
  struct Count {
    std::atomic<bool> cancelled{false};
    std::atomic<int> late{0};
    static int Take(const int16_t*, size_t, void* user) {
      Count* c = static_cast<Count*>(user);
      if (c->cancelled.load()) ++c->late;
      return 0;
    }
  } count;
  const Clock::time_point begin = Clock::now();
  ttsengine_speak(engine, words.c_str(), TTSENGINE_TEXT, &Count::Take, &count);
  const double whole = std::chrono::duration<double>(Clock::now() - begin).count();
  std::mt19937 random(1);
  std::uniform_real_distribution<double> point(0, whole);
  std::vector<double> latencies;
  for (auto _ : state) {
    const double at = point(random);
    Clock::time_point cancelled;
    std::thread canceller([&] {
      std::this_thread::sleep_until(Clock::now() + std::chrono::duration<double>(at));
      cancelled = Clock::now();
      ttsengine_cancel(engine);
      count.cancelled.store(true);
    });
    count.cancelled.store(false);
    ttsengine_speak(engine, words.c_str(), TTSENGINE_TEXT, &Count::Take, &count);
    const Clock::time_point returned = Clock::now();
    canceller.join();
    // A cancel after the end finds nothing to stop: it is not counted.
    const double latency = std::chrono::duration<double>(returned - cancelled).count();
    if (latency > 0) latencies.push_back(latency);
    state.SetIterationTime(std::max(latency, 0.0));
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_ms"] = latencies.empty() ? 0 : 1000 * latencies[latencies.size() / 2];
  state.counters["max_ms"] = latencies.empty() ? 0 : 1000 * latencies.back();
  state.counters["late_chunks"] = count.late.load();
  state.counters["whole_ms"] = 1000 * whole;
  ttsengine_close(engine);
}

// A text of about 1 MB: sentences of 10 words (argument 0), or the same
// words without any sentence mark (1).
std::string Megabyte(bool marks) {
  std::string text;
  while (text.size() < (1 << 20)) {
    text += marks ? "The quick brown fox jumps over the lazy dog again. "
                  : "the quick brown fox jumps over the lazy dog again ";
  }
  return text;
}

// From ttsengine_speak to its first audio chunk on 1 MB of text, default
// voice, the text split as it is spoken; the second argument 1 speaks it
// as an SSML document (the same text inside <speak>).
void BM_FirstAudioOfAMegabyte(benchmark::State& state) {
  ttsengine* engine = OpenDefault();
  const bool ssml = state.range(1) == 1;
  std::string text = Megabyte(state.range(0) == 0);
  if (ssml) text = "<speak>" + text + "</speak>";
  for (auto _ : state) {
    Clock::time_point first;
    const Clock::time_point start = Clock::now();
    ttsengine_speak(
        engine, text.c_str(), ssml ? TTSENGINE_SSML : TTSENGINE_TEXT,
        [](const int16_t*, size_t, void* user) {
          *static_cast<Clock::time_point*>(user) = Clock::now();
          return 1;
        },
        &first);
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
  }
  ttsengine_close(engine);
}
BENCHMARK(BM_FirstAudioOfAMegabyte)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The baseline: what a first audio waited for when the whole text was
// split before the first sentence was spoken (SplitSentences of the same
// megabyte).
void BM_SplitAMegabyteWhole(benchmark::State& state) {
  const std::string text = Megabyte(state.range(0) == 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(speech::tts::SplitSentences(text, speech::tts::kLongestSentenceBytes));
  }
}
BENCHMARK(BM_SplitAMegabyteWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From ttsengine_cancel, 5 ms into ttsengine_speak of 4 MB of text (while
// it is still checked and split), to the return.
void BM_CancelWhileReading(benchmark::State& state) {
  ttsengine* engine = OpenDefault();
  std::string text;
  while (text.size() < (4 << 20)) text += "The quick brown fox jumps over the lazy dog again. ";
  for (auto _ : state) {
    Clock::time_point cancelled;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      cancelled = Clock::now();
      ttsengine_cancel(engine);
    });
    const int result = ttsengine_speak(
        engine, text.c_str(), TTSENGINE_TEXT, [](const int16_t*, size_t, void*) { return 0; },
        nullptr);
    const Clock::time_point returned = Clock::now();
    canceller.join();
    if (result != 1) state.SkipWithError("the speech was not cancelled");
    state.SetIterationTime(std::chrono::duration<double>(returned - cancelled).count());
  }
  ttsengine_close(engine);
}
BENCHMARK(BM_CancelWhileReading)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every voice of the catalog, registered at load.
const bool registered = [] {
  for (const std::string& voice : CatalogVoices()) {
    for (int text = 0; text < 2; ++text) {
      for (int keep = 0; keep < 2; ++keep) {
        benchmark::RegisterBenchmark(("BM_FirstAudible/" + voice + (text ? "/120_words" : "/hello") +
                                      (keep ? "/kept_edges" : "/trimmed")).c_str(),
                                     BM_FirstAudible, voice, text, keep)
            ->Iterations(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
    benchmark::RegisterBenchmark(("BM_CancelLatency/" + voice).c_str(), BM_CancelLatency, voice)
        ->Iterations(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

void BM_TtsCliProcess(benchmark::State& state) {
  const std::string output = "/tmp/ttsengine_benchmark_" + std::to_string(getpid()) + ".wav";
  const std::string output_flag = "--output=" + output;
  char* argv[] = {const_cast<char*>(TTS_CLI), const_cast<char*>(output_flag.c_str()),
                  const_cast<char*>("Hello world"), nullptr};
  // Its result line goes nowhere.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, TTS_CLI, &quiet, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start tts_cli");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("tts_cli failed");
  }
  posix_spawn_file_actions_destroy(&quiet);
  std::remove(output.c_str());
}
BENCHMARK(BM_TtsCliProcess)->Unit(benchmark::kMillisecond);

}  // namespace
