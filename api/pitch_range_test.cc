// ttsengine_set_pitch_range on the shipped voices, against the f0 an
// autocorrelation pitch tracker measures in their audio.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/test_audio.h"
#include "api/ttsengine/ttsengine.h"
#include "gtest/gtest.h"

namespace {

using speech::tts::test_audio::Measure;
using speech::tts::test_audio::Spread;
using speech::tts::test_audio::Take;
using speech::tts::test_audio::TrackF0;

TEST(PitchRangeTest, RefusesValuesOutOfRange) {
  char error[512];
  ttsengine* engine = ttsengine_open("en-US", nullptr, error, sizeof error);
  ASSERT_NE(engine, nullptr) << error;
  for (double bad : {-0.1, 2.5, std::nan("")}) {
    EXPECT_EQ(ttsengine_set_pitch_range(engine, bad), -1) << bad;
    EXPECT_NE(std::string(ttsengine_last_error(engine)).find("out of range"), std::string::npos);
  }
  for (double good : {0.0, 1.0, 2.0}) EXPECT_EQ(ttsengine_set_pitch_range(engine, good), 0);
  EXPECT_EQ(ttsengine_set_pitch_range(nullptr, 1.0), -1);
  ttsengine_close(engine);
}

TEST(PitchRangeTest, TheOtherRoadsKeepTheirRangeButVantokInPart) {
  // Vantok's prosody is the HMM voice's prediction, its units chosen to
  // fit it: the range moves it part of the way.
  const struct {
    const char* voice;
    bool moves;
  } kVoices[] = {{"en-US-slt-lstm", false},
                 {"en-US-slt-unit", false},
                 {"en-US-slt-hybrid-pimlo", false},
                 {"en-US-slt-hybrid-vantok", true}};
  for (const auto& v : kVoices) {
    char error[512];
    ttsengine* engine = ttsengine_open(v.voice, nullptr, error, sizeof error);
    ASSERT_NE(engine, nullptr) << error;
    double spreads[3];
    const double ranges[3] = {0.0, 1.0, 2.0};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(ttsengine_set_pitch_range(engine, ranges[k]), 0);
      std::vector<int16_t> audio;
      ASSERT_EQ(ttsengine_speak(engine, "Did you really paint the whole kitchen yellow, all by yourself?",
                                TTSENGINE_TEXT, Take, &audio),
                0)
          << v.voice;
      spreads[k] = Measure(TrackF0(audio, ttsengine_sample_rate(engine))).semitones;
    }
    ASSERT_GT(spreads[1], 2.0) << v.voice;
    if (v.moves) {
      EXPECT_LT(spreads[0], 0.8 * spreads[1]) << v.voice;
      EXPECT_GT(spreads[2], 1.15 * spreads[1]) << v.voice;
    } else {
      EXPECT_NEAR(spreads[0] / spreads[1], 1, 0.1) << v.voice;
      EXPECT_NEAR(spreads[2] / spreads[1], 1, 0.1) << v.voice;
    }
    ttsengine_close(engine);
  }
}

TEST(PitchRangeTest, ScalesTheSwingsOfThePitchOnTheHmmVoices) {
  const struct {
    const char* voice;
    const char* text;
  } kVoices[] = {
      {"en-US-slt-hmm", "Did you really paint the whole kitchen yellow, all by yourself?"},
      {"en-US-slt-hmm-embedded", "Did you really paint the whole kitchen yellow, all by yourself?"},
      {"en-US-slt-hmm-16k", "Did you really paint the whole kitchen yellow, all by yourself?"},
      {"en-US-slt-hmm-harmonic", "Did you really paint the whole kitchen yellow, all by yourself?"},
      {"ja-JP-m001-hmm-embedded", "あの山の向こうに、小さな村があります。"},
      {"ja-JP-m001-hmm", "あの山の向こうに、小さな村があります。"},
  };
  for (const auto& v : kVoices) {
    char error[512];
    ttsengine* engine = ttsengine_open(v.voice, nullptr, error, sizeof error);
    ASSERT_NE(engine, nullptr) << error;
    Spread spreads[3];
    const double ranges[3] = {0.0, 1.0, 2.0};
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(ttsengine_set_pitch_range(engine, ranges[k]), 0);
      std::vector<int16_t> audio;
      ASSERT_EQ(ttsengine_speak(engine, v.text, TTSENGINE_TEXT, Take, &audio), 0)
          << ttsengine_last_error(engine);
      spreads[k] = Measure(TrackF0(audio, ttsengine_sample_rate(engine)));
    }
    const Spread& flat = spreads[0];
    const Spread& own = spreads[1];
    const Spread& wide = spreads[2];
    ASSERT_GT(own.semitones, 3.0) << v.voice;
    EXPECT_LT(flat.semitones, 0.5 * own.semitones) << v.voice;
    EXPECT_GT(wide.semitones, 1.5 * own.semitones) << v.voice;
    // Around the same pitch.
    EXPECT_NEAR(std::log2(flat.median / own.median), 0, 0.2) << v.voice;
    EXPECT_NEAR(std::log2(wide.median / own.median), 0, 0.2) << v.voice;
    ttsengine_close(engine);
  }
}

}  // namespace
