// The output level: the limiter against its definition, then every shipped
// voice through the C API at the common loudness.
#include "api/output_level.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/ttsengine/ttsengine.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The phase starts at 0, so the first sample is 0, and an amplitude of up to 32767 fits int16_t
// after rounding.
std::vector<int16_t> Sine(double amplitude, double hz, int rate, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t k = 0; k < count; ++k) {
    samples[k] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * k / rate)));
  }
  return samples;
}

// The input in chunks of `chunk` samples, then a flush.
std::vector<int16_t> Level(OutputLevel* level, const std::vector<int16_t>& in, size_t chunk) {
  std::vector<int16_t> out;
  // `chunk` must be above 0 or k never advances. The last chunk is cut to what remains, so a chunk
  // longer than the input makes a single Process call.
  for (size_t k = 0; k < in.size(); k += chunk) {
    level->Process(in.data() + k, std::min(chunk, in.size() - k), &out);
  }
  level->Flush(&out);
  return out;
}

TEST(OutputLevelTest, QuietAudioOnlyTakesTheGain) {
  // 6.0206 dB doubles; 4000 doubled stays below the limit.
  const std::vector<int16_t> in = Sine(4000, 220, 16000, 3000);
  // The look-ahead at 16 kHz is about 24 samples, so 1 and 7 fill it over several calls, 1024
  // passes it in one, and 5000 takes all 3000 samples at once. The output must not depend on the
  // cut.
  for (size_t chunk : {1u, 7u, 1024u, 5000u}) {
    OutputLevel level(20 * std::log10(2.0), 16000);
    const std::vector<int16_t> out = Level(&level, in, chunk);
    ASSERT_EQ(out.size(), in.size()) << chunk;
    // The peak of 8000 is below kLimit, so the mean of the released gains stays exactly 1 and the
    // samples can be compared for equality.
    for (size_t k = 0; k < in.size(); ++k) ASSERT_EQ(out[k], 2 * in[k]) << chunk << " " << k;
  }
}

TEST(OutputLevelTest, FewerSamplesThanTheLookAheadComeOut) {
  // At 48 kHz the look-ahead is about 72 samples, so Process returns nothing for these three and
  // Flush has to push them all out.
  OutputLevel level(0, 48000);
  const std::vector<int16_t> in = {1, -2, 3};
  EXPECT_EQ(Level(&level, in, 3), in);
  std::vector<int16_t> out;
  // The first flush ended in Reset, which leaves taken_ at 0, so a second one adds no silence.
  level.Flush(&out);
  EXPECT_TRUE(out.empty());
}

TEST(OutputLevelTest, LoudAudioStaysWithinTheLimitAndReachesIt) {
  // A tone four times the limit's level, in bursts with silence between,
  // and a click alone.
  for (int rate : {16000, 32000, 48000}) {
    // Half a second of tone, then silence up to one second, with one full-scale sample at three
    // quarters of it.
    std::vector<int16_t> in = Sine(32767, 180, rate, rate / 2);
    in.resize(rate, 0);
    in[rate * 3 / 4] = 32767;
    // 12 dB is a factor of about 3.98: a peak of 32767 becomes about 130450 and asks for a gain of
    // about 0.23.
    OutputLevel level(12, rate);
    const std::vector<int16_t> out = Level(&level, in, 333);
    ASSERT_EQ(out.size(), in.size());
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, OutputLevel::kLimit) << rate;
    // The lower bound (28500) fails a limiter that keeps the limit by turning everything down too
    // far.
    EXPECT_GE(peak, 0.95 * OutputLevel::kLimit) << rate;
    // The tone's gain settles near what the limit asks: no pumping down to
    // silence.
    double sum = 0;
    // The second half of the tone, after the gain has had a quarter of a second to settle. Input
    // positions can be used because as many samples come out as went in.
    for (int k = rate / 4; k < rate / 2; ++k) sum += double(out[k]) * out[k];
    const double rms = std::sqrt(sum / (rate / 4));
    EXPECT_GT(rms, 0.6 * OutputLevel::kLimit / std::sqrt(2.0)) << rate;
  }
}

TEST(OutputLevelTest, ResetDropsWhatIsHeld) {
  OutputLevel level(0, 48000);
  std::vector<int16_t> out;
  const std::vector<int16_t> in(10, 100);
  // Ten samples are fewer than the look-ahead holds, so all of them are still inside when Reset
  // drops them.
  level.Process(in.data(), in.size(), &out);
  level.Reset();
  level.Flush(&out);
  EXPECT_TRUE(out.empty());
}

// The RMS over speech: of the 20 ms frames within 30 dB of the loudest.
double SpeechRms(const std::vector<int16_t>& samples, int rate) {
  // 320 samples at 16 kHz; an incomplete last frame is left out of the measure.
  const size_t frame = rate / 50;
  std::vector<double> energies;
  for (size_t k = 0; k + frame <= samples.size(); k += frame) {
    double sum = 0;
    for (size_t j = k; j < k + frame; ++j) sum += double(samples[j]) * samples[j];
    energies.push_back(sum / frame);
  }
  if (energies.empty()) return 0;
  const double top = *std::max_element(energies.begin(), energies.end());
  double sum = 0;
  int count = 0;
  for (double e : energies) {
    // Energies are squares, so 30 dB is a factor of 1000. Pauses fall below it and do not pull the
    // mean down.
    if (e > top * 1e-3) {
      sum += e;
      ++count;
    }
  }
  return std::sqrt(sum / count);
}

// Returning 0 lets the speak call go on; a nonzero value would stop it.
int Take(const int16_t* samples, size_t count, void* user) {
  auto* all = static_cast<std::vector<int16_t>*>(user);
  all->insert(all->end(), samples, samples + count);
  return 0;
}

TEST(OutputLevelTest, EveryVoiceSpeaksAtTheCommonLoudnessWithoutClipping) {
  struct Voices {
    std::vector<std::string> names, languages;
  } voices;
  // At least one voice is required, or the loop below would pass without testing anything.
  ASSERT_GT(ttsengine_list_voices(
                nullptr,
                [](const ttsengine_voice* voice, void* user) {
                  static_cast<Voices*>(user)->names.push_back(voice->name);
                  static_cast<Voices*>(user)->languages.push_back(voice->language);
                },
                &voices, nullptr, 0),
            0);
  // About 7336. The tolerance of 2 dB below accepts an RMS from about 5830 to 9240.
  const double target = 32768 * std::pow(10.0, -13 / 20.0);
  for (size_t v = 0; v < voices.names.size(); ++v) {
    const std::string& name = voices.names[v];
    char error[512];
    ttsengine* engine = ttsengine_open(name.c_str(), nullptr, error, sizeof error);
    ASSERT_NE(engine, nullptr) << error;
    const bool japanese = voices.languages[v].compare(0, 2, "ja") == 0;
    std::vector<int16_t> audio;
    ASSERT_EQ(ttsengine_speak(engine,
                              japanese ? "港の倉庫で古い地図が見つかりました。誰が残したのでしょうか！"
                                       : "Old maps turned up in the harbour shed. Who left them there!",
                              TTSENGINE_TEXT, Take, &audio),
              0)
        << name << ": " << ttsengine_last_error(engine);
    const double rms = SpeechRms(audio, ttsengine_sample_rate(engine));
    EXPECT_NEAR(20 * std::log10(rms / target), 0, 2) << name << " RMS " << rms;
    const long clipped = std::count_if(audio.begin(), audio.end(), [](int16_t s) {
      return s >= 32767 || s <= -32767;
    });
    EXPECT_EQ(clipped, 0) << name;
    ttsengine_close(engine);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
