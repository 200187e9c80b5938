// The C API's costs beside a whole tts_cli run in the same binary (the
// baseline: a process that loads the default voice and speaks "Hello world"
// to a file):
//   BM_Open: ttsengine_open of the default voice;
//   BM_FirstAudio: from ttsengine_speak("Hello world") to its first audio
//     callback, on an open engine;
//   BM_CancelLatency: from ttsengine_cancel, called in another thread 20 ms
//     after a 2,000-word text began to speak, to the return of its
//     ttsengine_speak;
//   BM_TtsCliProcess: tts_cli "Hello world", the whole process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "api/ttsengine/ttsengine.h"
#include "benchmark/benchmark.h"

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

void BM_FirstAudio(benchmark::State& state) {
  ttsengine* engine = OpenDefault();
  for (auto _ : state) {
    Clock::time_point first;
    const Clock::time_point start = Clock::now();
    ttsengine_speak(
        engine, "Hello world", TTSENGINE_TEXT,
        [](const int16_t*, size_t, void* user) {
          *static_cast<Clock::time_point*>(user) = Clock::now();
          return 1;
        },
        &first);
    state.SetIterationTime(std::chrono::duration<double>(first - start).count());
  }
  ttsengine_close(engine);
}
BENCHMARK(BM_FirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument 1: the 2,000 words without any sentence mark, cut into pieces
// of the longest sentence (kLongestSentenceBytes), else sentences of 10.
void BM_CancelLatency(benchmark::State& state) {
  ttsengine* engine = OpenDefault();
  std::string text;
  for (int k = 0; k < 200; ++k) {
    text += state.range(0) ? "the quick brown fox jumps over the lazy dog again "
                           : "The quick brown fox jumps over the lazy dog again. ";
  }
  for (auto _ : state) {
    std::atomic<bool> audio{false};
    Clock::time_point cancelled;
    std::thread canceller([&] {
      while (!audio.load()) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      cancelled = Clock::now();
      ttsengine_cancel(engine);
    });
    const int result = ttsengine_speak(
        engine, text.c_str(), TTSENGINE_TEXT,
        [](const int16_t*, size_t, void* user) {
          static_cast<std::atomic<bool>*>(user)->store(true);
          return 0;
        },
        &audio);
    const Clock::time_point returned = Clock::now();
    canceller.join();
    if (result != 1) state.SkipWithError("the speech was not cancelled");
    state.SetIterationTime(std::chrono::duration<double>(returned - cancelled).count());
  }
  ttsengine_close(engine);
}
BENCHMARK(BM_CancelLatency)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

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
