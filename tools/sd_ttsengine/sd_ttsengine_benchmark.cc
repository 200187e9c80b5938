// sd_ttsengine through its protocol, on the default voice, beside the C API
// in this process (the baseline: what the module adds is the difference).
//
//   BM_ModuleDotToFirstAudio   SPEAK's closing "." written to the first 705
//                              block read, for a one-sentence message
//   BM_ApiFirstAudio           ttsengine_speak called to its first audio
//   BM_ModuleDotToFirstAudible SPEAK's closing "." to the first audible
//                              sample (above -40 dBFS) of a one-sentence
//                              message, played from the first 705 block:
//                              the later of the block that holds it and
//                              the first block plus its offset; /0 this
//                              module, /1 the module named by
//                              SD_TTSENGINE_BEFORE (an earlier build, on
//                              the data of SD_TTSENGINE_BEFORE_DATA when
//                              set), skipped without it
//   BM_ModuleStopToStopEvent   STOP written, during a long message, to 703
//   BM_ApiCancel               ttsengine_cancel to ttsengine_speak's return
//   BM_ModulePeakMemory        the module's peak resident memory (VmHWM)
//                              after 10, 100 and 1,000 messages
//
// And the module beside an earlier build of itself (SD_TTSENGINE_BASELINE,
// the path of its binary; without it the /baseline cases are skipped):
//
//   BM_CharFirstAudible        CHAR a's closing "." to the 705 block with
//                              the first audible sample (above -40 dBFS)
//   BM_KeyFirstAudible         the same for KEY shift_a
//   BM_FirstMessageInANewVoice a sentence in a voice not opened yet (each
//                              voice but the default in turn), "." to the
//                              first audible sample: the voice's opening
//   BM_MemoryAfterEveryVoice   resident memory (VmRSS) after one message
//                              in each voice
//
// The module's data: TTSENGINE_DATA_DIR as the C API reads it (unset: the
// installed data).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "ttsengine/ttsengine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSentence[] = "The quick brown fox jumps over the lazy dog.";

std::string LongText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "This is a long sentence that goes on and on, and then some more. ";
  return text;
}

const char* DataDir() { return std::getenv("TTSENGINE_DATA_DIR"); }

// The module on two pipes.
class ModuleProcess {
 public:
  // `binary` with the data directory `data_dir` (null: as inherited).
  explicit ModuleProcess(const char* binary = SD_TTSENGINE_BINARY, const char* data_dir = nullptr) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(in[1]);
      close(out[0]);
      if (data_dir != nullptr) setenv("TTSENGINE_DATA_DIR", data_dir, 1);
      execl(binary, binary, "", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = fdopen(out[0], "r");
    Send("INIT\n");
    ok_ = Until("299 ") && (Send("AUDIO\naudio_output_method=server\n.\n"), Until("203 OK AUDIO"));
  }
  ~ModuleProcess() {
    Send("QUIT\n");
    Until("210 ");
    close(to_);
    std::fclose(from_);
    int status;
    waitpid(pid_, &status, 0);
    std::free(line_);
  }
  bool ok() const { return ok_; }

  void Send(const std::string& data) {
    if (write(to_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) ok_ = false;
  }
  // Reads lines until one starts with `prefix`; false at the end.
  bool Until(const char* prefix) {
    size_t n = std::strlen(prefix);
    while (getline(&line_, &capacity_, from_) > 0)
      if (std::strncmp(line_, prefix, n) == 0) return true;
    ok_ = false;
    return false;
  }
  // SPEAK up to its 200, with the closing dot written at the returned time.
  Clock::time_point Speak(const std::string& text) {
    Send("SPEAK\n");
    Until("202 ");
    Send(text + "\n");
    Clock::time_point dot = Clock::now();
    Send(".\n");
    Until("200 ");
    return dot;
  }
  // Reads lines up to 702, returning when the first sample above `level`
  // would be heard if the first 705 block were played at once (the later
  // of its block's arrival and the first block's plus its offset).
  Clock::time_point FirstAudible(int level) {
    Clock::time_point first_block{}, audible{};
    bool started = false, heard = false;
    uint64_t offset = 0;
    int rate = 0;
    for (;;) {
      const ssize_t n = getline(&line_, &capacity_, from_);
      if (n <= 0) {
        ok_ = false;
        break;
      }
      if (std::strncmp(line_, "702 ", 4) == 0) break;
      if (std::strncmp(line_, "705-sample_rate=", 16) == 0) rate = std::atoi(line_ + 16);
      if (heard || std::strncmp(line_, "705-AUDIO", 9) != 0) continue;
      const Clock::time_point arrived = Clock::now();
      if (!started) first_block = arrived, started = true;
      // The samples after the NUL, HDLC-unescaped, up to the line's end.
      std::string bytes;
      for (ssize_t k = 10; k < n - 1; ++k) {
        const unsigned char b = static_cast<unsigned char>(line_[k]);
        if (b == 0x7D && k + 1 < n - 1) {
          bytes.push_back(static_cast<char>(static_cast<unsigned char>(line_[++k]) ^ 0x20));
        } else {
          bytes.push_back(static_cast<char>(b));
        }
      }
      for (size_t k = 0; k + 1 < bytes.size(); k += 2, ++offset) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + k, 2);
        if (sample > level || sample < -level) {
          const auto played = first_block + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(
                                                    static_cast<double>(offset) / std::max(rate, 1)));
          audible = std::max(arrived, played);
          heard = true;
          break;
        }
      }
    }
    return heard ? audible : Clock::time_point{};
  }
  // A command with one line of text (CHAR, KEY, SPEAK) up to its 200,
  // with the closing dot written at the returned time.
  Clock::time_point Message(const char* command, const std::string& text) {
    Send(std::string(command) + "\n");
    Until("202 ");
    Send(text + "\n");
    Clock::time_point dot = Clock::now();
    Send(".\n");
    Until("200 ");
    return dot;
  }
  // Reads up to the 705 block that holds a sample above -40 dBFS and
  // returns when it was read; then to the message's end.
  Clock::time_point UntilAudible() {
    Clock::time_point at{};
    const char kAudio[] = "705-AUDIO";
    while (getline(&line_, &capacity_, from_) > 0) {
      if (std::strncmp(line_, "702 ", 4) == 0 || std::strncmp(line_, "703 ", 4) == 0) break;
      if (at != Clock::time_point{} || std::strncmp(line_, kAudio, sizeof kAudio - 1) != 0)
        continue;
      // The escaped bytes after the NUL, up to the LF.
      std::string bytes;
      bool escape = false;
      for (const char* p = line_ + sizeof kAudio; *p != '\n'; ++p) {
        char b = *p;
        if (escape) {
          bytes.push_back(static_cast<char>(b ^ 0x20));
          escape = false;
        } else if (b == 0x7D) {
          escape = true;
        } else {
          bytes.push_back(b);
        }
      }
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + i, 2);
        if (sample > 328 || sample < -328) {
          at = Clock::now();
          break;
        }
      }
    }
    return at;
  }
  long PeakKb(const char* field = "VmHWM:") const {
    std::string path = "/proc/" + std::to_string(pid_) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    char buffer[256];
    long kb = 0;
    while (f && std::fgets(buffer, sizeof buffer, f))
      if (std::strncmp(buffer, field, std::strlen(field)) == 0)
        kb = std::atol(buffer + std::strlen(field));
    if (f) std::fclose(f);
    return kb;
  }

 private:
  pid_t pid_;
  int to_;
  FILE* from_;
  char* line_ = nullptr;
  size_t capacity_ = 0;
  bool ok_ = false;
};

void BM_ModuleDotToFirstAudio(benchmark::State& state) {
  ModuleProcess module;
  if (!module.ok()) return state.SkipWithError("the module did not start");
  for (auto _ : state) {
    Clock::time_point dot = module.Speak(kSentence);
    module.Until("705-");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - dot).count());
    module.Until("702 ");
  }
}
BENCHMARK(BM_ModuleDotToFirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ModuleDotToFirstAudible(benchmark::State& state) {
  const char* binary = SD_TTSENGINE_BINARY;
  const char* data_dir = nullptr;
  if (state.range(0) == 1) {
    binary = std::getenv("SD_TTSENGINE_BEFORE");
    data_dir = std::getenv("SD_TTSENGINE_BEFORE_DATA");
    if (binary == nullptr) return state.SkipWithError("SD_TTSENGINE_BEFORE is not set");
  }
  ModuleProcess module(binary, data_dir);
  if (!module.ok()) return state.SkipWithError("the module did not start");
  for (auto _ : state) {
    Clock::time_point dot = module.Speak(kSentence);
    const Clock::time_point audible = module.FirstAudible(328);  // -40 dBFS
    if (audible == Clock::time_point{}) return state.SkipWithError("nothing audible");
    state.SetIterationTime(std::chrono::duration<double>(audible - dot).count());
  }
}
BENCHMARK(BM_ModuleDotToFirstAudible)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

struct FirstAudio {
  Clock::time_point at;
  bool seen = false;
};

void BM_ApiFirstAudio(benchmark::State& state) {
  char error[256];
  ttsengine* engine = ttsengine_open(nullptr, DataDir(), error, sizeof error);
  if (engine == nullptr) return state.SkipWithError(error);
  for (auto _ : state) {
    FirstAudio first;
    Clock::time_point start = Clock::now();
    ttsengine_speak(engine, kSentence, TTSENGINE_TEXT,
                    [](const int16_t*, size_t, void* user) {
                      auto* f = static_cast<FirstAudio*>(user);
                      if (!f->seen) f->at = Clock::now(), f->seen = true;
                      return 0;
                    },
                    &first);
    state.SetIterationTime(std::chrono::duration<double>(first.at - start).count());
  }
  ttsengine_close(engine);
}
BENCHMARK(BM_ApiFirstAudio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ModuleStopToStopEvent(benchmark::State& state) {
  ModuleProcess module;
  if (!module.ok()) return state.SkipWithError("the module did not start");
  const std::string text = LongText();
  for (auto _ : state) {
    module.Speak(text);
    module.Until("705-");
    Clock::time_point stop = Clock::now();
    module.Send("STOP\n");
    module.Until("703 ");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - stop).count());
  }
}
BENCHMARK(BM_ModuleStopToStopEvent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ApiCancel(benchmark::State& state) {
  char error[256];
  ttsengine* engine = ttsengine_open(nullptr, DataDir(), error, sizeof error);
  if (engine == nullptr) return state.SkipWithError(error);
  const std::string text = LongText();
  for (auto _ : state) {
    std::atomic<bool> audio{false};
    Clock::time_point returned;
    std::thread speaker([&] {
      ttsengine_speak(engine, text.c_str(), TTSENGINE_TEXT,
                      [](const int16_t*, size_t, void* user) {
                        static_cast<std::atomic<bool>*>(user)->store(true);
                        return 0;
                      },
                      &audio);
      returned = Clock::now();
    });
    while (!audio) std::this_thread::sleep_for(std::chrono::microseconds(100));
    Clock::time_point cancel = Clock::now();
    ttsengine_cancel(engine);
    speaker.join();
    state.SetIterationTime(std::chrono::duration<double>(returned - cancel).count());
  }
  ttsengine_close(engine);
}
BENCHMARK(BM_ApiCancel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ModulePeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    ModuleProcess module;
    if (!module.ok()) return state.SkipWithError("the module did not start");
    for (int i = 1; i <= 1000; ++i) {
      module.Speak(i % 2 ? kSentence : "<speak>Hello <mark name=\"m\"/>world.</speak>");
      module.Until("702 ");
      if (i == 10) state.counters["peak_kb_10"] = module.PeakKb();
      if (i == 100) state.counters["peak_kb_100"] = module.PeakKb();
      if (i == 1000) state.counters["peak_kb_1000"] = module.PeakKb();
    }
  }
}
BENCHMARK(BM_ModulePeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

// The module under test (arg 0) or the earlier build (arg 1).
const char* ModuleBinary(const benchmark::State& state) {
  return state.range(0) == 0 ? SD_TTSENGINE_BINARY : std::getenv("SD_TTSENGINE_BASELINE");
}

void Named(benchmark::internal::Benchmark* b) {
  b->ArgName("baseline")->Arg(0)->Arg(1);
}

void FirstAudible(benchmark::State& state, const char* command, const char* text) {
  const char* binary = ModuleBinary(state);
  if (binary == nullptr) return state.SkipWithError("SD_TTSENGINE_BASELINE is not set");
  ModuleProcess module(binary);
  if (!module.ok()) return state.SkipWithError("the module did not start");
  for (auto _ : state) {
    Clock::time_point dot = module.Message(command, text);
    Clock::time_point audible = module.UntilAudible();
    if (audible == Clock::time_point{}) return state.SkipWithError("nothing audible");
    state.SetIterationTime(std::chrono::duration<double>(audible - dot).count());
  }
}

void BM_CharFirstAudible(benchmark::State& state) { FirstAudible(state, "CHAR", "a"); }
BENCHMARK(BM_CharFirstAudible)->Apply(Named)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_KeyFirstAudible(benchmark::State& state) { FirstAudible(state, "KEY", "shift_a"); }
BENCHMARK(BM_KeyFirstAudible)->Apply(Named)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The voices of the catalog, the default first.
std::vector<std::pair<std::string, std::string>> Voices() {
  std::vector<std::pair<std::string, std::string>> voices;
  ttsengine_list_voices(
      DataDir(),
      [](const ttsengine_voice* v, void* user) {
        auto* list = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
        auto entry = std::make_pair(std::string(v->name), std::string(v->language));
        if (v->is_default && list->empty()) {
          list->insert(list->begin(), entry);
        } else {
          list->push_back(entry);
        }
      },
      &voices, nullptr, 0);
  return voices;
}

std::string SentenceFor(const std::string& language) {
  return language.compare(0, 2, "ja") == 0 ? "今日は良い天気です。" : kSentence;
}

void BM_FirstMessageInANewVoice(benchmark::State& state) {
  const char* binary = ModuleBinary(state);
  if (binary == nullptr) return state.SkipWithError("SD_TTSENGINE_BASELINE is not set");
  const auto voices = Voices();
  ModuleProcess module(binary);
  if (!module.ok() || voices.size() < 2) return state.SkipWithError("the module did not start");
  size_t next = 1;
  for (auto _ : state) {
    // Each voice but the default in turn: none of them open yet.
    const auto& [name, language] = voices[next];
    next = next + 1 < voices.size() ? next + 1 : 1;
    module.Send("SET\n");
    module.Until("203 ");
    module.Send("synthesis_voice=" + name + "\n.\n");
    module.Until("203 ");
    Clock::time_point dot = module.Message("SPEAK", SentenceFor(language));
    Clock::time_point audible = module.UntilAudible();
    if (audible == Clock::time_point{}) return state.SkipWithError("nothing audible");
    state.SetIterationTime(std::chrono::duration<double>(audible - dot).count());
  }
}
BENCHMARK(BM_FirstMessageInANewVoice)->Apply(Named)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(13);

void BM_MemoryAfterEveryVoice(benchmark::State& state) {
  const char* binary = ModuleBinary(state);
  if (binary == nullptr) return state.SkipWithError("SD_TTSENGINE_BASELINE is not set");
  const auto voices = Voices();
  for (auto _ : state) {
    ModuleProcess module(binary);
    if (!module.ok()) return state.SkipWithError("the module did not start");
    for (const auto& [name, language] : voices) {
      module.Send("SET\n");
      module.Until("203 ");
      module.Send("synthesis_voice=" + name + "\n.\n");
      module.Until("203 ");
      module.Message("SPEAK", SentenceFor(language));
      module.Until("702 ");
    }
    state.counters["rss_mb"] = module.PeakKb("VmRSS:") / 1024.0;
    state.counters["peak_mb"] = module.PeakKb("VmHWM:") / 1024.0;
    state.counters["voices"] = static_cast<double>(voices.size());
  }
}
BENCHMARK(BM_MemoryAfterEveryVoice)->Apply(Named)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
