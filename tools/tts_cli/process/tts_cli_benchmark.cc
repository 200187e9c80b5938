// tts_cli as a user runs it, one process per iteration: its peak resident
// memory on texts of 100 to 10,000 words against a run of one sentence
// (the baseline, measured in the same binary), to a file and to standard
// output, for prose (testdata/paragraph.txt repeated) and for the same
// words without any punctuation; and the time from the start to the first
// audio byte on a pipe for a 2,000-word text against a one-word run; and
// the time of printing the words of 100 sentences against speaking them, on
// the default definition and on the LSTM roads; and the peak memory of
// speaking an SSML document of many sentences against the same text plain.
//
// BM_UnitSentencePeak: the peak of speaking one sentence of 1,500 bytes
// buffered on en-US-slt-unit against "Hello world.", with its units
// searched as the audio is played and, the baseline, with the whole
// sentence searched first (a copy of the data whose unit configuration
// adds "search_commit_lag 0;").
//
// Counters: peak_mib, over_one_sentence_mib (the peak less the baseline's);
// first_audio_ms, after_one_word_ms (less the one-word run's); seconds,
// of_speaking (the run's time over the speaking run's); over_plain_mib (the
// SSML run's peak less the plain text's).
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "tools/tts_cli/process/cli_process.h"

namespace speech {
namespace tts {
namespace {

// `words` words of testdata/paragraph.txt, repeated as needed: as prose
// (its sentences, a period at the end), or plain (lower case, without any
// punctuation).
std::string Text(int words, bool prose) {
  static const std::vector<std::string> paragraph = [] {
    std::vector<std::string> read;
    std::ifstream in(TTS_CLI_PARAGRAPH);
    for (std::string word; in >> word;) read.push_back(word);
    return read;
  }();
  std::string text;
  for (int i = 0; i < words && !paragraph.empty(); ++i) {
    std::string word = paragraph[static_cast<size_t>(i) % paragraph.size()];
    if (!prose) {
      std::string bare;
      for (char c : word) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
          bare += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
      }
      word = bare;
    }
    if (!text.empty()) text += ' ';
    text += word;
  }
  if (prose && !text.empty() && text.back() != '.') text += '.';
  return text;
}

enum Output { kFile = 0, kStandardOutput = 1 };

// The peak memory of one run in MiB; 0 when it failed.
double PeakMib(const std::string& text, Output output) {
  const std::string wav = "/tmp/tts_cli_benchmark.wav";
  CliProcess cli(BuildTtsCli(), {"--output=" + std::string(output == kFile ? wav : "-"), text},
                 false);
  const int status = cli.Wait();
  // (10,000 words are 170 MB of WAV.)
  unlink(wav.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return cli.peak_kib() / 1024.0;
}

// The baseline of each output: one sentence of prose.
double OneSentenceMib(Output output) {
  static std::map<Output, double> peaks;
  // The paragraph's first sentence.
  if (peaks.count(output) == 0) peaks[output] = PeakMib(Text(14, true), output);
  return peaks[output];
}

// Range 0: words; range 1: prose (1) or plain words (0); range 2: Output.
void BM_PeakMemory(benchmark::State& state) {
  const bool prose = state.range(1) == 1;
  const Output output = static_cast<Output>(state.range(2));
  const std::string text = Text(static_cast<int>(state.range(0)), prose);
  const double baseline = OneSentenceMib(output);
  double peak = 0;
  for (auto _ : state) {
    peak = PeakMib(text, output);
    if (peak == 0 || baseline == 0) return state.SkipWithError("tts_cli failed");
  }
  state.counters["peak_mib"] = peak;
  state.counters["over_one_sentence_mib"] = peak - baseline;
}
// A copy of the build's data made of links, whose unit-selection
// configuration searches whole sentences; made once, removed at exit.
const std::string& WholeSearchDataDir() {
  namespace fs = std::filesystem;
  static const std::string* dir = [] {
    const fs::path root =
        fs::temp_directory_path() / ("tts_cli_benchmark_data_" + std::to_string(getpid()));
    const fs::path source = fs::canonical(TTS_CLI_DATA);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
      const fs::path target = root / fs::relative(entry.path(), source);
      if (entry.is_directory()) {
        fs::create_directories(target);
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

// Range 0: the text (0 "Hello world.", 1 one sentence of 1,500 bytes);
// range 1: the search (0 committing as the audio plays, 1 whole first).
void BM_UnitSentencePeak(benchmark::State& state) {
  std::string text = "Hello world.";
  if (state.range(0) == 1) {
    const std::string words = Text(400, false);
    text = words.substr(0, words.rfind(' ', 1499)) + ".";
  }
  const std::string data = state.range(1) == 0 ? std::string(TTS_CLI_DATA) : WholeSearchDataDir();
  const std::string wav = "/tmp/tts_cli_benchmark_unit_" + std::to_string(getpid()) + ".wav";
  double peak = 0;
  for (auto _ : state) {
    CliProcess cli(BuildTtsCli(),
                   {"--buffered", "--pipeline=" + data + "/en-US/unit/slt_unit_pipeline.pbtxt",
                    "--search_path=" + data + "/en-US", "--output=" + wav, text},
                   false);
    const int status = cli.Wait();
    unlink(wav.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError(cli.errors().c_str());
    peak = cli.peak_kib() / 1024.0;
  }
  state.SetLabel(std::to_string(text.size()) + " bytes" +
                 (state.range(1) == 0 ? "" : ", searched whole"));
  state.counters["peak_mib"] = peak;
}
BENCHMARK(BM_UnitSentencePeak)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The baseline itself, then 100, 2,000 and 10,000 words.
BENCHMARK(BM_PeakMemory)
    ->ArgsProduct({{14, 100, 2000, 10000}, {1}, {kFile, kStandardOutput}})
    ->ArgsProduct({{100, 2000, 10000}, {0}, {kFile, kStandardOutput}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The milliseconds to the first audio byte (after the 44-byte header) of a
// buffered run to a pipe; negative when none came.
double FirstAudioMs(const std::string& text) {
  CliProcess cli(BuildTtsCli(), {"--buffered", "--output=-", text});
  if (!cli.ReadOutput(45, 60000)) return -1;
  return cli.MillisecondsTo(44);
}

// Range 0: words of prose (1: the one-word baseline).
void BM_FirstAudioByte(benchmark::State& state) {
  static const double one_word = FirstAudioMs("Hello");
  const std::string text = state.range(0) == 1 ? "Hello" : Text(static_cast<int>(state.range(0)), true);
  double total = 0;
  for (auto _ : state) {
    const double ms = FirstAudioMs(text);
    if (ms < 0 || one_word < 0) return state.SkipWithError("no audio came");
    total += ms;
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["first_audio_ms"] = mean;
  state.counters["after_one_word_ms"] = mean - one_word;
}
BENCHMARK(BM_FirstAudioByte)->Arg(1)->Arg(2000)->Iterations(10)->Unit(benchmark::kMillisecond);

// The definitions BM_PrintAgainstSpeaking runs: the default, and the LSTM
// roads (their definitions and data in the build's English data).
const char* const kDefinitions[] = {"", "lstm/lstm_pipeline.pbtxt",
                                    "lstm/lstm_streaming_pipeline.pbtxt"};

// The seconds of one run over `text` with definition `definition` of
// kDefinitions: speaking it into a file, or printing its words
// (--print=words); negative when it failed.
double RunSeconds(const std::string& text, int definition, bool print) {
  const std::string wav = "/tmp/tts_cli_benchmark_speech.wav";
  std::vector<std::string> arguments = {print ? "--print=words" : "--output=" + wav, text};
  if (*kDefinitions[definition] != '\0') {
    const std::string data = std::string(TTS_CLI_DATA) + "/en-US";
    arguments.insert(arguments.begin(), {"--pipeline=" + data + "/" + kDefinitions[definition],
                                         "--search_path=" + data});
  }
  const auto start = std::chrono::steady_clock::now();
  CliProcess cli(BuildTtsCli(), arguments, false);
  const int status = cli.Wait();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  unlink(wav.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return elapsed.count();
}

// Range 0: 1 prints the words of 100 sentences of prose (2,000 words), 0
// speaks them (the baseline); range 1: the definition (kDefinitions).
void BM_PrintAgainstSpeaking(benchmark::State& state) {
  static const std::string text = Text(2000, true);
  static std::map<int, double> speaking;
  const int definition = static_cast<int>(state.range(1));
  if (speaking.count(definition) == 0) speaking[definition] = RunSeconds(text, definition, false);
  const bool print = state.range(0) == 1;
  double total = 0;
  for (auto _ : state) {
    const double seconds = RunSeconds(text, definition, print);
    if (seconds < 0 || speaking[definition] < 0) return state.SkipWithError("tts_cli failed");
    total += seconds;
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["seconds"] = mean;
  state.counters["of_speaking"] = mean / speaking[definition];
}
BENCHMARK(BM_PrintAgainstSpeaking)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Range 0: 1 speaks an SSML document of 1,000 sentences of markup and
// 2,000 words without a sentence mark, every other one emphasized
// (MarkedUpDocument), 0 the same text plain (the baseline).
void BM_SsmlPeakMemory(benchmark::State& state) {
  static std::string plain;
  static const std::string ssml = MarkedUpDocument(1000, 2000, &plain);
  static const double plain_mib = SpeakingPeakKib(plain, false) / 1024.0;
  double peak = 0;
  for (auto _ : state) {
    peak = state.range(0) == 1 ? SpeakingPeakKib(ssml, true) / 1024.0 : plain_mib;
    if (peak == 0 || plain_mib == 0) return state.SkipWithError("tts_cli failed");
  }
  state.counters["peak_mib"] = peak;
  state.counters["over_plain_mib"] = peak - plain_mib;
}
BENCHMARK(BM_SsmlPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
