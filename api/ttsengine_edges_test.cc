// Every voice of the catalog through the C API: the edges of the speech
// trimmed (the pauses between sentences and the requested ones kept), and a
// cancel from another thread seen at once, at any point of a sentence and
// while a long text is still read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/ttsengine/ttsengine.h"
#include "gtest/gtest.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// The whole audio of a speak call.
std::vector<int16_t> Spoken(ttsengine* engine, const char* text) {
  std::vector<int16_t> samples;
  const int result = ttsengine_speak(
      engine, text, TTSENGINE_TEXT,
      [](const int16_t* s, size_t count, void* user) {
        auto* all = static_cast<std::vector<int16_t>*>(user);
        all->insert(all->end(), s, s + count);
        return 0;
      },
      &samples);
  EXPECT_EQ(result, 0) << text << ": " << ttsengine_last_error(engine);
  return samples;
}

// Milliseconds from the audio's start to its first sample louder than
// `level`, and from its last such sample to the audio's end (-1: none).
double FirstAbove(const std::vector<int16_t>& samples, int level, int rate) {
  for (size_t k = 0; k < samples.size(); ++k) {
    if (std::abs(samples[k]) > level) return 1000.0 * k / rate;
  }
  return -1;
}
double AfterLast(const std::vector<int16_t>& samples, int level, int rate) {
  for (size_t k = samples.size(); k > 0; --k) {
    if (std::abs(samples[k - 1]) > level) return 1000.0 * (samples.size() - k) / rate;
  }
  return -1;
}
// The longest run of samples not louder than `level` between the first and
// the last louder one, in milliseconds.
double LongestQuiet(const std::vector<int16_t>& samples, int level, int rate) {
  size_t best = 0, run = 0;
  bool inside = false;
  for (int16_t sample : samples) {
    if (std::abs(sample) > level) {
      if (inside) best = std::max(best, run);
      inside = true;
      run = 0;
    } else {
      ++run;
    }
  }
  return 1000.0 * best / rate;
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

// Time bounds are for an optimised native build; a debug build and an
// emulated one (the cross build's tests) take this many times as long.
double Slowness() {
  double factor = 1;
#ifndef NDEBUG
  factor *= 10;
#endif
  const char* emulator = std::getenv("ENGINE_TEST_EMULATOR");
  if (emulator != nullptr && *emulator != '\0') factor *= 20;
  return factor;
}

class VoiceTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    char error[512];
    engine_ = ttsengine_open(GetParam().c_str(), nullptr, error, sizeof error);
    ASSERT_NE(engine_, nullptr) << error;
    rate_ = ttsengine_sample_rate(engine_);
  }
  void TearDown() override { ttsengine_close(engine_); }
  ttsengine* engine_ = nullptr;
  int rate_ = 0;
};

// The levels: the word's onset (-60 dBFS, above the voices' silences but
// the Japanese one's, which its timing cuts), a quiet sound (-50 dBFS), and
// a plainly audible one; the first two at least twice the voice's silence
// (its gain raises it). "Hello" begins with a soft /h/, whose aspiration
// takes 40 to 95 ms to reach the audible level on these voices.
constexpr int kOnset = 32;
constexpr int kQuiet = 100;
constexpr int kAudible = 1000;

TEST_P(VoiceTest, EdgesAreTrimmedAndPausesKept) {
  // Kept, the voice's own edges: its silence (the first 100 ms) sets the
  // level above which a sound is heard (the voices' gains raise it).
  ttsengine_set_keep_edges(engine_, 1);
  const std::vector<int16_t> kept = Spoken(engine_, "Hello world.");
  ttsengine_set_keep_edges(engine_, 0);
  int noise = 0;
  for (size_t k = 0; k < kept.size() && k < static_cast<size_t>(rate_ / 10); ++k) {
    noise = std::max(noise, std::abs(static_cast<int>(kept[k])));
  }
  const int quiet = std::max(kQuiet, 2 * noise);
  EXPECT_GE(FirstAbove(kept, quiet, rate_), 150);

  const std::vector<int16_t> hello = Spoken(engine_, "Hello world.");
  EXPECT_GT(kept.size(), hello.size() + static_cast<size_t>(rate_ / 10));
  // The word starts 10 ms in; its /h/ rises above twice the silence of the
  // loudest silence (the Japanese voice's) 15 to 20 ms later.
  EXPECT_LE(FirstAbove(hello, kOnset, rate_), 20);
  EXPECT_LE(FirstAbove(hello, std::max(kOnset, 2 * noise), rate_), 35);
  EXPECT_LE(FirstAbove(hello, kAudible, rate_), 120);
  EXPECT_GE(AfterLast(hello, quiet, rate_), 0);
  EXPECT_LE(AfterLast(hello, quiet, rate_), 100);
  // Between two sentences the voice's pause stays.
  const std::vector<int16_t> two = Spoken(engine_, "Hello world. How are you?");
  EXPECT_GE(LongestQuiet(two, quiet, rate_), 150);
  EXPECT_LE(AfterLast(two, quiet, rate_), 100);
  // A requested leading pause stays whole.
  const std::vector<int16_t> pause =
      Spoken(engine_, "<speak><break time=\"300ms\"/>Hello world.</speak>");
  EXPECT_GE(FirstAbove(pause, quiet, rate_), 295);
  EXPECT_LE(FirstAbove(pause, quiet, rate_), 350);
}

// A cancel from another thread at 20 random points of speaking a sentence
// of 120 words (within its first 400 ms: the front end, the first
// synthesis, the first audio) returns 1 soon and nothing comes after it.
// The synthesis steps look at the cancel as they go (the HMM parameter
// generation, the vocoder, the unit search, the LSTM voice's chunks of
// frames and durations and its specifications' features), so it takes a
// few milliseconds (the benchmark has the figures); the bound, 200 ms, is
// one a loaded machine keeps, on every voice.
TEST_P(VoiceTest, CancelAtAnyPointStopsAtOnce) {
  const double bound_ms = 200 * Slowness();
  const std::string text = LongSentence();
  struct Count {
    std::atomic<bool> cancelled{false};
    std::atomic<int> late{0};
    static int Take(const int16_t*, size_t, void* user) {
      Count* c = static_cast<Count*>(user);
      if (c->cancelled.load()) ++c->late;
      return 0;
    }
  } count;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> point(0, 400);
  for (int k = 0; k < 20; ++k) {
    const int at = point(random);
    SCOPED_TRACE("cancel after " + std::to_string(at) + " ms");
    count.cancelled.store(false);
    Clock::time_point cancelled;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(at));
      cancelled = Clock::now();
      ttsengine_cancel(engine_);
      count.cancelled.store(true);
    });
    const int result = ttsengine_speak(engine_, text.c_str(), TTSENGINE_TEXT, &Count::Take, &count);
    const Clock::time_point returned = Clock::now();
    canceller.join();
    if (result == 0) continue;  // spoken before the cancel came
    EXPECT_EQ(result, 1) << ttsengine_last_error(engine_);
    const double latency = std::chrono::duration<double, std::milli>(returned - cancelled).count();
    EXPECT_LT(latency, bound_ms);
  }
  EXPECT_EQ(count.late.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Catalog, VoiceTest, ::testing::ValuesIn(CatalogVoices()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A cancel made 5 ms into ttsengine_speak of 4 MB of text, while the text
// is still checked and cut, stops it with at most one chunk of audio.
TEST(CancelTest, ACancelWhileALongTextIsReadStopsIt) {
  char error[512];
  ttsengine* engine = ttsengine_open(nullptr, nullptr, error, sizeof error);
  ASSERT_NE(engine, nullptr) << error;
  std::string text;
  while (text.size() < (4 << 20)) text += "The quick brown fox jumps over the lazy dog again. ";
  std::atomic<int> chunks{0};
  std::thread canceller([engine] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ttsengine_cancel(engine);
  });
  const int result = ttsengine_speak(
      engine, text.c_str(), TTSENGINE_TEXT,
      [](const int16_t*, size_t, void* user) {
        ++*static_cast<std::atomic<int>*>(user);
        return 0;
      },
      &chunks);
  canceller.join();
  EXPECT_EQ(result, 1);
  EXPECT_LE(chunks.load(), 1);
  ttsengine_close(engine);
}

}  // namespace
