// The English LSTM voice heard by speech recognition beside the HMM road it
// learnt from: the first 30 sentences of the voice's test list
// (tools/lstm_voice/data/test_sentences.txt: plain words, never trained on
// nor used to choose an epoch) through the default definition and the
// layer-graph LSTM definition, each sentence's audio resampled to 16 kHz by
// sox (0.3 s of silence padded at both ends) and recognised by
// pocketsphinx_continuous (Debian's pocketsphinx and pocketsphinx-en-us);
// a road's word error rate is its sentences' word-level edit distances over
// their words. The LSTM road's may be at most 0.08 above the HMM road's in
// the same run. Skipped without the two programs,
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
constexpr int kRecognisers = 4;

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

  struct Road {
    const char* name;
    std::string definition;
  };
  const Road roads[] = {{"HMM", DefaultEnglishDefinition()},
                        {"LSTM", lstm + "lstm_pipeline.pbtxt"}};
  // One 16 kHz WAV per road and sentence, index road * kSentences + sentence.
  file::ScratchDir dir;
  std::vector<std::string> wavs;
  for (const Road& road : roads) {
    TtsController controller;
    ASSERT_TRUE(controller.Init(road.definition, EnglishDataDirectory())) << road.definition;
    for (const std::string& s : sentences) {
      const SpeechResult result = SpeakText(controller, s, false, 1024);
      ASSERT_TRUE(result.set_up && !result.failed) << road.name << ": " << s;
      const std::string base = dir.Path(road.name + std::to_string(wavs.size()));
      ASSERT_TRUE(file::ReplaceFileContents(
          base + ".raw", std::string(reinterpret_cast<const char*>(result.samples.data()),
                                     result.samples.size() * sizeof(int16_t))));
      std::string output;
      ASSERT_TRUE(RunCommand("sox -D -t raw -r " + std::to_string(result.sample_rate) +
                                 " -e signed -b 16 -c 1 " + base + ".raw -r 16000 -c 1 -b 16 " +
                                 base + ".wav pad 0.3 0.3 2>&1",
                             &output))
          << output;
      wavs.push_back(base + ".wav");
    }
  }
  // The recognitions, kRecognisers at a time (each takes about a sixth of
  // its audio's length).
  std::vector<std::string> heard(wavs.size());
  std::vector<char> recognised(wavs.size(), 0);
  std::vector<std::thread> recognisers;
  for (int r = 0; r < kRecognisers; ++r) {
    recognisers.emplace_back([&, r] {
      for (size_t i = static_cast<size_t>(r); i < wavs.size(); i += kRecognisers) {
        recognised[i] = RunCommand("pocketsphinx_continuous -infile " + wavs[i] +
                                       " -logfn /dev/null 2>/dev/null",
                                   &heard[i]);
      }
    });
  }
  for (std::thread& t : recognisers) t.join();
  double rates[2];
  for (int r = 0; r < 2; ++r) {
    int errors = 0, words = 0;
    for (int k = 0; k < kSentences; ++k) {
      const size_t i = static_cast<size_t>(r * kSentences + k);
      ASSERT_TRUE(recognised[i]) << roads[r].name << ": " << sentences[k];
      const std::vector<std::string> reference = Words(sentences[k]);
      const int e = EditDistance(reference, Words(heard[i]));
      if (e > 0) {
        std::printf("  %s %d/%zu: %s\n", roads[r].name, e, reference.size(), heard[i].c_str());
      }
      errors += e;
      words += static_cast<int>(reference.size());
    }
    rates[r] = static_cast<double>(errors) / words;
    std::printf("%s road: word error rate %.3f (%d/%d)\n", roads[r].name, rates[r], errors, words);
  }
  EXPECT_LE(rates[1], rates[0] + kMargin)
      << "the LSTM road's word error rate " << rates[1] << " is more than " << kMargin
      << " above the HMM road's " << rates[0];
}

}  // namespace
}  // namespace tts
}  // namespace speech
