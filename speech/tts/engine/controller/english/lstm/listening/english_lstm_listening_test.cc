// The English LSTM voice heard by speech recognition beside the HMM road it
// learnt from: the first 30 sentences of the voice's test list
// (tools/lstm_voice/data/test_sentences.txt: plain words, never trained on
// nor used to choose an epoch) through the default definition and the
// layer-graph LSTM definition, each road's audio resampled to 16 kHz by sox
// and recognised by pocketsphinx_continuous (Debian's pocketsphinx and
// pocketsphinx-en-us). The LSTM road's word error rate may be at most 0.08
// above the HMM road's in the same run. Skipped without the two programs,
// without the full LSTM voice, and in the sanitizer and emulated builds
// (LSTM_LISTENING_SKIP), where synthesis is too slow.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/controller/english/english_speech.h"

namespace speech {
namespace tts {
namespace {

constexpr int kSentences = 30;
constexpr double kMargin = 0.08;
// Silence between two sentences of a road's audio, in seconds.
constexpr double kGapSeconds = 0.25;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path == nullptr ? "" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// What a command printed on standard output; false when it did not exit 0.
bool RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  size_t n;
  output->clear();
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  return pclose(pipe) == 0;
}

// Lower-case words of letters and digits, apostrophes dropped ("father's"
// is "fathers"), everything else a separator.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == '\'') continue;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// Word-level edit distance (insertions, deletions, substitutions of cost 1).
int EditDistance(const std::vector<std::string>& reference,
                 const std::vector<std::string>& heard) {
  std::vector<int> previous(heard.size() + 1), current(heard.size() + 1);
  for (size_t j = 0; j <= heard.size(); ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= reference.size(); ++i) {
    current[0] = static_cast<int>(i);
    for (size_t j = 1; j <= heard.size(); ++j) {
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (reference[i - 1] == heard[j - 1] ? 0 : 1)});
    }
    std::swap(previous, current);
  }
  return previous[heard.size()];
}

TEST(EnglishLstmListeningTest, TheLstmRoadIsAboutAsIntelligibleAsTheHmmRoad) {
#ifdef LSTM_LISTENING_SKIP
  GTEST_SKIP() << "synthesis is too slow in this build";
#endif
  if (!OnPath("pocketsphinx_continuous") || !OnPath("sox")) {
    GTEST_SKIP() << "pocketsphinx_continuous or sox is not installed";
  }
  const std::string lstm = EnglishDataDirectory() + "/lstm/";
  std::string provenance;
  if (!file::ReadFileToString(lstm + "lstm_voice.provenance", &provenance) ||
      provenance.find("LSTM voice (full)") == std::string::npos) {
    GTEST_SKIP() << "the build made no full English LSTM voice";
  }
  const char* source = std::getenv("ENGINE_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest";
  std::ifstream list(std::string(source) + "/tools/lstm_voice/data/test_sentences.txt");
  std::vector<std::string> sentences;
  for (std::string line; std::getline(list, line) && sentences.size() < kSentences;) {
    if (!line.empty()) sentences.push_back(line);
  }
  ASSERT_EQ(sentences.size(), static_cast<size_t>(kSentences));
  std::vector<std::string> reference;
  for (const std::string& s : sentences) {
    for (const std::string& w : Words(s)) reference.push_back(w);
  }

  struct Road {
    const char* name;
    std::string definition;
    std::string wav, heard;
    bool recognised = false;
  };
  Road roads[] = {{"HMM", DefaultEnglishDefinition(), "", ""},
                  {"LSTM", lstm + "lstm_pipeline.pbtxt", "", ""}};
  file::ScratchDir dir;
  for (Road& road : roads) {
    TtsController controller;
    ASSERT_TRUE(controller.Init(road.definition, EnglishDataDirectory())) << road.definition;
    std::vector<int16_t> samples;
    int rate = 0;
    for (const std::string& s : sentences) {
      const SpeechResult result = SpeakText(controller, s, false, 1024);
      ASSERT_TRUE(result.set_up && !result.failed) << road.name << ": " << s;
      rate = result.sample_rate;
      samples.insert(samples.end(), result.samples.begin(), result.samples.end());
      samples.insert(samples.end(), static_cast<size_t>(kGapSeconds * rate), 0);
    }
    const std::string raw = dir.Path(std::string(road.name) + ".raw");
    road.wav = dir.Path(std::string(road.name) + ".wav");
    ASSERT_TRUE(file::ReplaceFileContents(
        raw, std::string(reinterpret_cast<const char*>(samples.data()),
                         samples.size() * sizeof(int16_t))));
    std::string output;
    ASSERT_TRUE(RunCommand("sox -D -t raw -r " + std::to_string(rate) + " -e signed -b 16 -c 1 " + raw +
                        " -r 16000 -c 1 -b 16 " + road.wav + " pad 0.3 0.3 2>&1",
                    &output))
        << output;
  }
  // Both recognitions at once: each takes about a sixth of the audio's length.
  std::vector<std::thread> recognisers;
  for (Road& road : roads) {
    recognisers.emplace_back([&road] {
      road.recognised = RunCommand("pocketsphinx_continuous -infile " + road.wav +
                                " -logfn /dev/null 2>/dev/null",
                            &road.heard);
    });
  }
  for (std::thread& t : recognisers) t.join();
  double rates[2];
  for (int r = 0; r < 2; ++r) {
    ASSERT_TRUE(roads[r].recognised) << roads[r].name;
    rates[r] = static_cast<double>(EditDistance(reference, Words(roads[r].heard))) /
               static_cast<double>(reference.size());
    std::printf("%s road: word error rate %.3f over %zu words\n  heard: %s\n", roads[r].name,
                rates[r], reference.size(), roads[r].heard.c_str());
  }
  EXPECT_LE(rates[1], rates[0] + kMargin)
      << "the LSTM road's word error rate " << rates[1] << " is more than " << kMargin
      << " above the HMM road's " << rates[0];
}

}  // namespace
}  // namespace tts
}  // namespace speech
