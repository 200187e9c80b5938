// The C API through its header alone (plus the catalog reader to look at
// the shipped catalog), on the build's data (TTSENGINE_DATA_DIR names
// another).
#include "api/ttsengine/ttsengine.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "api/testdata/outside/contract.h"
#include "api/voice_catalog.h"
#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Owns one engine handle for a scope. A failed open leaves `engine` null and the reason in
// `error`, so a test looks at `engine` before it speaks. Do not copy an Engine, as both copies
// would close the same handle.
struct Engine {
  ttsengine* engine = nullptr;
  std::string error;
  explicit Engine(const char* voice, const char* data_dir = nullptr) {
    char buffer[512];
    engine = ttsengine_open(voice, data_dir, buffer, sizeof buffer);
    // Copied whether or not the open succeeded, so ttsengine_open has to leave a terminated string
    // in the buffer in both cases.
    error = buffer;
  }
  // Runs after a failed open too, so ttsengine_close must accept NULL.
  ~Engine() { ttsengine_close(engine); }
};

// Collects the audio; stops after `stop_after` chunks when not 0.
struct Audio {
  std::vector<int16_t> samples;
  int chunks = 0;
  int stop_after = 0;
  // Static, so that it fits the C callback type; the Audio to fill comes back through `user`.
  static int Take(const int16_t* samples, size_t count, void* user) {
    Audio* audio = static_cast<Audio*>(user);
    audio->samples.insert(audio->samples.end(), samples, samples + count);
    ++audio->chunks;
    // The bool becomes the callback's int: 0 goes on, 1 stops. The chunk that triggers the stop is
    // already stored, so stop_after = 1 ends with exactly one chunk.
    return audio->stop_after != 0 && audio->chunks >= audio->stop_after;
  }
};

// One engine serves all the tests of this suite, so whatever a test sets on it stays for the next
// one. A test that changes a control or the mark callback has to put it back.
class TtsEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_ = new Engine(nullptr); }
  static void TearDownTestSuite() { delete shared_; }
  // A fatal failure in SetUp keeps the test body from running, which is why the tests use engine()
  // without a null check.
  void SetUp() override { ASSERT_NE(shared_->engine, nullptr) << shared_->error; }
  ttsengine* engine() { return shared_->engine; }
  static Engine* shared_;
};
Engine* TtsEngineTest::shared_ = nullptr;

// The contract cases of api/testdata/outside/contract.c (every entry point
// with NULL and "", texts without words, the byte-order mark, the log
// callback, out of memory in a child process), each a failure of its own.
TEST(TtsEngineContractTest, EveryCaseHolds) {
  const int failures = RunContractCases(
      [](const char* name, int ok, const char* seen, void*) {
        if (!ok) ADD_FAILURE() << name << ": " << seen;
      },
      nullptr);
  // The count is checked besides the reports, so that a failure counted but not reported still
  // fails the test.
  EXPECT_EQ(failures, 0);
}

TEST(TtsEngineVersionTest, IsTheProjectVersion) {
  // MatchesRegex has to match the whole string: "1.2.3" and "1.2.3 (git 0a1b2c)" pass, "1.2" and
  // "1.2.3-rc" do not.
  EXPECT_THAT(ttsengine_version(), MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+( \\(git [0-9a-f]+\\))?"));
}

TEST(TtsEngineVoicesTest, ListsTheCatalog) {
  struct Listed {
    std::vector<std::string> names;
    std::vector<std::string> defaults;
  } listed;
  char error[256];
  const int count = ttsengine_list_voices(
      nullptr,
      [](const ttsengine_voice* voice, void* user) {
        Listed* listed = static_cast<Listed*>(user);
        // The name is copied into a std::string, so the list does not depend on how long the voice
        // passed to the callback lives.
        listed->names.push_back(voice->name);
        if (voice->is_default) listed->defaults.push_back(voice->name);
        EXPECT_THAT(voice->gender, MatchesRegex("female|male")) << voice->name;
        EXPECT_THAT(voice->method, MatchesRegex("hmm|lstm|unit|hybrid")) << voice->name;
        // <language>-<speaker>-<method>[-<form>]: the method as its name says
        // it ("en-US-slt-hybrid-vantok" is a hybrid).
        EXPECT_THAT(voice->name,
                    MatchesRegex(std::string(voice->language) + "-[a-z0-9]+-[a-z]+(-[a-z0-9]+)?"));
      },
      &listed, error, sizeof error);
  // A voice added to or removed from the shipped catalog changes this number, here and in the two
  // other checks of it below.
  ASSERT_EQ(count, 14) << error;
  EXPECT_EQ(listed.names.size(), 14u);
  // ElementsAre checks the order too, which is the order in which the voices were listed.
  EXPECT_THAT(listed.defaults, ::testing::ElementsAre("en-US-slt-hmm", "ja-JP-m001-hmm"));
  // Without a callback and an error buffer the call still returns the count.
  EXPECT_EQ(ttsengine_list_voices(nullptr, nullptr, nullptr, nullptr, 0), 14);
  // Every definition of the catalog is in the data directory.
  std::string where;
  // A failure is not checked here: the directory is then empty, the read below looks for
  // /voices.txt, and its failure prints the reason kept in `where`.
  const std::string data_dir = speech::tts::LibraryDataDirectory(&where);
  std::vector<speech::tts::Voice> voices;
  ASSERT_EQ(speech::tts::ReadVoiceCatalog(data_dir, &voices), "") << where;
  for (const speech::tts::Voice& voice : voices) {
    // Reading the catalog checks only the form of a definition's path, not that the file is there.
    EXPECT_TRUE(file::Exists(voice.definition)) << voice.name << ": " << voice.definition;
  }
}

TEST(TtsEngineVoicesTest, OpenFailsWithItsReason) {
  file::ScratchDir damaged, missing_definition;
  // The line has all eight fields, so the field count passes and the rate "fast" is the first
  // thing refused.
  damaged.Write("voices.txt", "a en-US female hmm fast a.pbtxt . default\n");
  // This catalog reads without an error, its only voice being the default of its language; the
  // failure comes later, when the definition is loaded.
  missing_definition.Write("voices.txt", "a en-US female hmm 32000 none.pbtxt . default\n");
  const struct {
    const char* voice;
    std::string data_dir;  // empty: the installed data
    const char* error;
  } kCases[] = {
      {"xx-nope", "", "unknown voice \"xx-nope\""},
      {"en-US-slt", "", "ttsengine_list_voices lists the voices"},
      {nullptr, "/nonexistent", "no voice catalog /nonexistent/voices.txt"},
      {nullptr, damaged.path(), "voices.txt:1: bad sample rate \"fast\""},
      {nullptr, missing_definition.path(), "cannot load the voice a"},
  };
  for (const auto& c : kCases) {
    // An empty data_dir in the table becomes NULL here, which asks for the installed data.
    Engine opened(c.voice, c.data_dir.empty() ? nullptr : c.data_dir.c_str());
    EXPECT_EQ(opened.engine, nullptr) << c.error;
    EXPECT_THAT(opened.error, HasSubstr(c.error));
  }
  char error[256];
  // Listing reports a damaged catalog as -1, which cannot be taken for a count of voices.
  EXPECT_EQ(ttsengine_list_voices(damaged.path().c_str(), nullptr, nullptr, error, sizeof error), -1);
  EXPECT_THAT(error, HasSubstr("bad sample rate"));
  // A short buffer holds the message's start; none at all is allowed.
  char tiny[8];
  // Eight bytes hold seven characters and the terminator, so "no voice catalog ..." is cut to "no
  // voic". The missing catalog is reported, not the unknown name "xx".
  EXPECT_EQ(ttsengine_open("xx", "/nonexistent", tiny, sizeof tiny), nullptr);
  EXPECT_STREQ(tiny, "no voic");
  EXPECT_EQ(ttsengine_open("xx", "/nonexistent", nullptr, 0), nullptr);
}

TEST(TtsEngineVoicesTest, OpensByNameAndLanguage) {
  const struct {
    const char* voice;
    const char* name;
    int rate;
  } kCases[] = {
      {"en-US-slt-hmm", "en-US-slt-hmm", 32000},
      {"en", "en-US-slt-hmm", 32000},
      {"ja", "ja-JP-m001-hmm", 48000},
  };
  for (const auto& c : kCases) {
    Engine opened(c.voice);
    ASSERT_NE(opened.engine, nullptr) << opened.error;
    // An engine opened by language reports the full name of the voice chosen, not the "en" or "ja"
    // it was asked for.
    EXPECT_STREQ(ttsengine_voice_name(opened.engine), c.name);
    EXPECT_EQ(ttsengine_sample_rate(opened.engine), c.rate);
  }
}

TEST_F(TtsEngineTest, SpeaksHelloWorld) {
  EXPECT_STREQ(ttsengine_voice_name(engine()), "en-US-slt-hmm");
  // The bounds on the length below are computed from this rate, so another rate ends the test
  // here.
  ASSERT_EQ(ttsengine_sample_rate(engine()), 32000);
  Audio audio;
  ASSERT_EQ(ttsengine_speak(engine(), "Hello world", TTSENGINE_TEXT, &Audio::Take, &audio), 0)
      << ttsengine_last_error(engine());
  // About a second of speech, not silence.
  EXPECT_GT(audio.samples.size(), 0.5 * 32000);
  // With the line above, this allows 16,000 to 64,000 samples, that is half a second to two
  // seconds.
  EXPECT_LT(audio.samples.size(), 2.0 * 32000);
  EXPECT_GT(audio.chunks, 1);  // as it is made, not at the end
  double energy = 0;
  // Summed as double because the squares of two full-scale samples, 2 to the 30th each, already
  // overflow a 32-bit int.
  for (int16_t s : audio.samples) energy += static_cast<double>(s) * s;
  EXPECT_GT(std::sqrt(energy / audio.samples.size()), 300.0);
}

TEST_F(TtsEngineTest, RefusesBadRequests) {
  const struct {
    const char* text;
    int flags;
    bool callback;
    int result;
    const char* error;  // for -1
  } kCases[] = {
      {nullptr, TTSENGINE_TEXT, true, -1, "no text"},
      {"Hello", TTSENGINE_TEXT, false, -1, "no audio callback"},
      {"\xff\xfe", TTSENGINE_TEXT, true, -1, "not UTF-8 (at byte 0)"},
      {"ab\xc0\xaf", TTSENGINE_TEXT, true, -1, "not UTF-8 (at byte 2)"},    // overlong
      {"ab\xed\xa0\x80", TTSENGINE_TEXT, true, -1, "not UTF-8 (at byte 2)"},  // surrogate
      {"ab\xe3\x81", TTSENGINE_TEXT, true, -1, "not UTF-8 (at byte 2)"},    // cut short
      {"Hello", 7, true, -1, "unknown flags 7"},
      {"Hello", TTSENGINE_SSML, true, -1, "SSML is not well formed at line 1, column 1"},
      {"  <speak>Hello <s>world</speak>", TTSENGINE_TEXT, true, -1,
       "SSML is not well formed at line 1"},
      {"<speak><break time=\"soon\"/> Hello</speak>", TTSENGINE_SSML, true, -1,
       "<break> has an unknown time value \"soon\""},
      {"<speak><prosody rate=\"fastish\">Hello</prosody></speak>", TTSENGINE_TEXT, true, -1,
       "<prosody> has an unknown rate value \"fastish\""},
      {"<?xml version=\"1.0\"?><speak/>", TTSENGINE_TEXT, true, 0, nullptr},
      {"", TTSENGINE_TEXT, true, 0, nullptr},
      {" \n\t ", TTSENGINE_TEXT, true, 0, nullptr},
  };
  // All cases run on the shared engine, so the accepted texts at the end also show that the
  // refusals before them left it usable.
  for (const auto& c : kCases) {
    Audio audio;
    EXPECT_EQ(ttsengine_speak(engine(), c.text, c.flags, c.callback ? &Audio::Take : nullptr, &audio),
              c.result)
        << (c.text ? c.text : "NULL");
    if (c.error != nullptr) {
      EXPECT_THAT(ttsengine_last_error(engine()), HasSubstr(c.error));
    }
    // Holds for refused and for wordless texts: a request is refused before any audio is
    // delivered, not partway through.
    EXPECT_TRUE(audio.samples.empty());
  }
  // Audio::Take would dereference the null user pointer, so this also needs the call to fail
  // without reaching the callback.
  EXPECT_EQ(ttsengine_speak(nullptr, "Hello", TTSENGINE_TEXT, &Audio::Take, nullptr), -1);
}

// On an engine of its own, so that a refused value that is stored anyway
// shows here: after each refused value the speech is that of the defaults.
TEST(TtsEngineControlsTest, KeepTheirRanges) {
  Engine own(nullptr);
  ASSERT_NE(own.engine, nullptr) << own.error;
  auto speak = [&own]() {
    Audio audio;
    EXPECT_EQ(ttsengine_speak(own.engine, "Hello world.", TTSENGINE_TEXT, &Audio::Take, &audio), 0)
        << ttsengine_last_error(own.engine);
    return audio.samples;
  };
  // Taken before any setter is called. The comparisons below are exact, so they need the same text
  // to give the same samples every time.
  const std::vector<int16_t> defaults = speak();
  // If the defaults gave no audio, a later speak that gave none either would compare equal and
  // prove nothing.
  ASSERT_FALSE(defaults.empty());
  using Setter = int (*)(ttsengine*, double);
  // NaN compares false with everything, so a check of the form "below the minimum or above the
  // maximum" would accept it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The order matters: the accepted values of each control end with its default, 1, before the
  // refused ones follow. Moving {ttsengine_set_rate, 4, 0} to the end of its group would make the
  // comparison with `defaults` fail.
  const struct {
    Setter set;
    double value;
    int result;
  } kCases[] = {
      {ttsengine_set_rate, 0.25, 0},   {ttsengine_set_rate, 4, 0},     {ttsengine_set_rate, 1, 0},
      {ttsengine_set_rate, 0.24, -1},  {ttsengine_set_rate, 4.01, -1}, {ttsengine_set_rate, nan, -1},
      {ttsengine_set_pitch, 0.5, 0},   {ttsengine_set_pitch, 2, 0},    {ttsengine_set_pitch, 1, 0},
      {ttsengine_set_pitch, 0.49, -1}, {ttsengine_set_pitch, 2.1, -1}, {ttsengine_set_pitch, nan, -1},
      {ttsengine_set_volume, 0, 0},    {ttsengine_set_volume, 1, 0},   {ttsengine_set_volume, -0.1, -1},
      {ttsengine_set_volume, 1.1, -1}, {ttsengine_set_volume, nan, -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.set(own.engine, c.value), c.result) << c.value;
    if (c.result < 0) {
      EXPECT_THAT(ttsengine_last_error(own.engine), HasSubstr("out of range"));
      EXPECT_EQ(speak(), defaults) << "after the refused value " << c.value;
    }
  }
  EXPECT_EQ(ttsengine_set_rate(nullptr, 1), -1);
}

// Marks as the callback receives them, with the samples delivered by then.
struct Marks {
  std::vector<std::string> names;
  std::vector<uint64_t> samples;
  std::vector<uint64_t> delivered;
  // Must be set before the speak, since Take reads the number of samples collected so far through
  // it.
  Audio* audio = nullptr;
  static void Take(const char* name, uint64_t sample, void* user) {
    Marks* marks = static_cast<Marks*>(user);
    marks->names.push_back(name);
    marks->samples.push_back(sample);
    marks->delivered.push_back(marks->audio->samples.size());
  }
};

TEST_F(TtsEngineTest, SsmlMarksComeBeforeTheAudioThatFollowsThem) {
  Audio audio;
  Marks marks;
  marks.audio = &audio;
  // The same Audio goes to the speak below, so each mark is recorded against the audio that had
  // arrived by then.
  ttsengine_set_mark_callback(engine(), &Marks::Take, &marks);
  ASSERT_EQ(ttsengine_speak(engine(),
                            "<speak><mark name=\"start\"/>Hello <mark name=\"big\"/>big world. "
                            "<s>Once <mark name=\"more\"/>more.</s><mark name=\"end\"/></speak>",
                            TTSENGINE_TEXT, &Audio::Take, &audio),
            0)
      << ttsengine_last_error(engine());
  // The engine outlives this test while `marks` does not; left in place, the callback would write
  // through a dangling pointer in a later test.
  ttsengine_set_mark_callback(engine(), nullptr, nullptr);
  // Fatal on a mismatch, because the checks below index the marks up to 3.
  ASSERT_EQ(marks.names, (std::vector<std::string>{"start", "big", "more", "end"}));
  for (size_t k = 0; k < marks.names.size(); ++k) {
    // Reported before any sample at or after its place was delivered.
    EXPECT_GE(marks.samples[k], marks.delivered[k]) << marks.names[k];
    EXPECT_LE(marks.samples[k], audio.samples.size()) << marks.names[k];
    // Strictly increasing, since at least one word is spoken between any two neighbouring marks of
    // the text.
    if (k > 0) EXPECT_GT(marks.samples[k], marks.samples[k - 1]) << marks.names[k];
  }
  // "start" at the first word, after the leading silence; "end" at the end.
  EXPECT_GT(marks.samples[0], 0u);
  EXPECT_EQ(marks.samples[3], audio.samples.size());
}

TEST_F(TtsEngineTest, ControlsChangeTheSpeech) {
  auto speak = [this](const char* text) {
    Audio audio;
    EXPECT_EQ(ttsengine_speak(engine(), text, TTSENGINE_TEXT, &Audio::Take, &audio), 0)
        << ttsengine_last_error(engine());
    return audio.samples;
  };
  auto rms = [](const std::vector<int16_t>& samples) {
    double energy = 0;
    for (int16_t s : samples) energy += static_cast<double>(s) * s;
    // Returns 0 for no samples rather than dividing by zero.
    return samples.empty() ? 0.0 : std::sqrt(energy / samples.size());
  };
  const std::vector<int16_t> plain = speak("The quick brown fox jumps over the lazy dog.");
  // Each control is set back to 1 before the next is tried, so that each recording differs from
  // `plain` in one thing and the shared engine ends at its defaults.
  ASSERT_EQ(ttsengine_set_rate(engine(), 2), 0);
  const std::vector<int16_t> fast = speak("The quick brown fox jumps over the lazy dog.");
  ASSERT_EQ(ttsengine_set_rate(engine(), 1), 0);
  ASSERT_EQ(ttsengine_set_volume(engine(), 0.5), 0);
  const std::vector<int16_t> soft = speak("The quick brown fox jumps over the lazy dog.");
  ASSERT_EQ(ttsengine_set_volume(engine(), 1), 0);
  // SSML prosody multiplies with the controls.
  const std::vector<int16_t> prosody =
      speak("<speak><prosody rate=\"200%\">The quick brown fox jumps over the lazy dog."
            "</prosody></speak>");
  // Guards the divisions below, all of which are by a value taken from `plain`.
  ASSERT_FALSE(plain.empty());
  // Twice the rate should halve the length, within a tenth of it: for 96,000 plain samples, 43,200
  // to 52,800 pass.
  EXPECT_NEAR(static_cast<double>(fast.size()) / plain.size(), 0.5, 0.05);
  EXPECT_NEAR(static_cast<double>(prosody.size()) / plain.size(), 0.5, 0.05);
  // Volume scales the amplitude, so 0.5 halves the root mean square; the energy would fall to a
  // quarter.
  EXPECT_NEAR(rms(soft) / rms(plain), 0.5, 0.015);
}

TEST(TtsEnginePitchTest, AVoiceThatCannotApplyAPitchSaysSo) {
  Engine pimlo("en-US-slt-hybrid-pimlo");
  ASSERT_NE(pimlo.engine, nullptr) << pimlo.error;
  EXPECT_EQ(ttsengine_set_pitch(pimlo.engine, 1.5), -1);
  EXPECT_THAT(ttsengine_last_error(pimlo.engine), HasSubstr("takes its pitch from the recorded units"));
  // A pitch of 1 asks for no change, so even this voice accepts it, and the refusal before it does
  // not block the other controls.
  EXPECT_EQ(ttsengine_set_pitch(pimlo.engine, 1.0), 0);
  EXPECT_EQ(ttsengine_set_rate(pimlo.engine, 2.0), 0);
}

TEST_F(TtsEngineTest, StopsWhenTheCallbackAsks) {
  Audio audio;
  audio.stop_after = 1;
  EXPECT_EQ(ttsengine_speak(engine(), "Hello world. How are you today?", TTSENGINE_TEXT,
                            &Audio::Take, &audio),
            1);
  // Nothing more is delivered once the callback has returned non-zero; the result 1 tells this
  // stop from a failure, -1.
  EXPECT_EQ(audio.chunks, 1);
  // The next speak is not stopped by the last one.
  Audio next;
  EXPECT_EQ(ttsengine_speak(engine(), "Hello", TTSENGINE_TEXT, &Audio::Take, &next), 0);
  EXPECT_GT(next.samples.size(), 0u);
}

TEST_F(TtsEngineTest, CancelStopsOnlyTheRunningSpeak) {
  // Before and after a speak, a cancel does nothing.
  ttsengine_cancel(engine());
  Audio before;
  // A cancel remembered from before the call would make this 1 instead of 0.
  EXPECT_EQ(ttsengine_speak(engine(), "Hello world", TTSENGINE_TEXT, &Audio::Take, &before), 0);
  ttsengine_cancel(engine());
  ttsengine_cancel(nullptr);

  // During: from another thread once audio comes; no audio after it.
  struct During {
    // Shared by the speaking thread and the cancelling one, hence the atomics. `late` counts the
    // chunks that begin after ttsengine_cancel has returned.
    ttsengine* engine;
    std::atomic<int> chunks{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> returned{false};
    std::atomic<int> late{0};
  } during;
  during.engine = engine();
  // Waits for the first chunk so that the cancel meets a running speak. `returned` ends the wait
  // if the speak comes back without audio; otherwise the join would hang.
  std::thread canceller([&during] {
    while (during.chunks.load() == 0 && !during.returned.load()) std::this_thread::yield();
    ttsengine_cancel(during.engine);
    // Set only after the cancel has returned, so a chunk delivered while the call is still under
    // way does not count as late.
    during.cancelled.store(true);
  });
  std::string text;
  // Long enough that speech is still being made when the cancel arrives; a short text could finish
  // first and return 0.
  for (int k = 0; k < 50; ++k) text += "This sentence is one of many in a long text. ";
  const int result = ttsengine_speak(
      engine(), text.c_str(), TTSENGINE_TEXT,
      [](const int16_t*, size_t, void* user) {
        During* during = static_cast<During*>(user);
        if (during->cancelled.load()) ++during->late;
        ++during->chunks;
        return 0;
      },
      &during);
  // Has to come before the join, since the other thread may still be waiting for it.
  during.returned.store(true);
  canceller.join();
  EXPECT_EQ(result, 1) << ttsengine_last_error(engine());
  EXPECT_EQ(during.late.load(), 0);

  Audio after;
  EXPECT_EQ(ttsengine_speak(engine(), "Hello world", TTSENGINE_TEXT, &Audio::Take, &after), 0);
  // Equal to the speech made before the cancelled one, so the cancel leaves nothing behind in the
  // engine.
  EXPECT_EQ(after.samples, before.samples);
}

TEST_F(TtsEngineTest, TwoEnginesSpeakAtOnce) {
  // The reference comes from the default voice, en-US-slt-hmm, the one both threads open by name,
  // so the samples can be compared exactly.
  Audio alone;
  ASSERT_EQ(ttsengine_speak(engine(), "Hello world", TTSENGINE_TEXT, &Audio::Take, &alone), 0);
  // Each thread opens its engine and speaks with it, both at once.
  struct Run {
    Audio audio;
    // Not a result that ttsengine_speak gives, so a thread that never got to speak fails the check
    // for 0.
    int result = -2;
    std::string error;
  } runs[2];
  // Each thread writes only to its own Run, and the checks wait until both are joined, so no lock
  // is needed.
  auto speak = [](Run* run) {
    Engine opened("en-US-slt-hmm");
    if (opened.engine == nullptr) {
      run->error = opened.error;
      return;
    }
    run->result = ttsengine_speak(opened.engine, "Hello world", TTSENGINE_TEXT, &Audio::Take,
                                  &run->audio);
    // Copied while the engine is open; `opened` closes it when the lambda returns.
    if (run->result != 0) run->error = ttsengine_last_error(opened.engine);
  };
  std::thread first(speak, &runs[0]);
  std::thread second(speak, &runs[1]);
  first.join();
  second.join();
  for (const Run& run : runs) {
    EXPECT_EQ(run.result, 0) << run.error;
    EXPECT_EQ(run.audio.samples, alone.samples);
  }
}

TEST(TtsEngineCloseTest, ClosesWhileIdle) {
  Engine opened(nullptr);
  ASSERT_NE(opened.engine, nullptr) << opened.error;
  ttsengine_close(opened.engine);
  // Keeps the destructor from closing the same handle a second time.
  opened.engine = nullptr;
  ttsengine_close(nullptr);
  EXPECT_STREQ(ttsengine_last_error(nullptr), "no engine (NULL)");
}

}  // namespace
