// ttsengine_set_pitch_range on the shipped voices, against the f0 an
// autocorrelation pitch tracker measures in their audio.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/ttsengine/ttsengine.h"
#include "gtest/gtest.h"

namespace {

int Take(const int16_t* samples, size_t count, void* user) {
  auto* all = static_cast<std::vector<int16_t>*>(user);
  all->insert(all->end(), samples, samples + count);
  return 0;
}

// The f0 of each voiced 40 ms frame (10 ms apart) in Hz: the lag of the
// highest normalized autocorrelation between 50 and 400 Hz, for frames
// above -35 dBFS whose peak correlation passes 0.6.
std::vector<double> TrackF0(const std::vector<int16_t>& samples, int rate) {
  const size_t frame = rate / 25, hop = rate / 100;
  const size_t shortest = rate / 400, longest = rate / 50;
  std::vector<double> f0;
  for (size_t start = 0; start + frame + longest <= samples.size(); start += hop) {
    const int16_t* x = samples.data() + start;
    double energy = 0;
    for (size_t k = 0; k < frame; ++k) energy += double(x[k]) * x[k];
    if (std::sqrt(energy / frame) < 32768 * 0.0178) continue;
    double best = 0;
    size_t best_lag = 0;
    for (size_t lag = shortest; lag <= longest; ++lag) {
      double cross = 0, shifted = 0;
      for (size_t k = 0; k < frame; ++k) {
        cross += double(x[k]) * x[k + lag];
        shifted += double(x[k + lag]) * x[k + lag];
      }
      const double r = cross / std::sqrt(energy * shifted + 1e-9);
      if (r > best) {
        best = r;
        best_lag = lag;
      }
    }
    if (best > 0.6) f0.push_back(static_cast<double>(rate) / best_lag);
  }
  return f0;
}

struct Spread {
  double median = 0;     // Hz
  double semitones = 0;  // from the 10th to the 90th percentile
};

// Percentiles rather than a deviation: the tracker's rare octave errors
// and the frames it misses at the lowest pitches move them little.
Spread Measure(std::vector<double> f0) {
  Spread spread;
  if (f0.size() < 20) return spread;
  std::sort(f0.begin(), f0.end());
  spread.median = f0[f0.size() / 2];
  spread.semitones = 12 * std::log2(f0[f0.size() * 9 / 10] / f0[f0.size() / 10]);
  return spread;
}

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
