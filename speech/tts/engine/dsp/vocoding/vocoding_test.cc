/*
 * Checks the layout numbers VocodingData derives, the audio Vocoding makes from synthetic frames,
 * and the ways both refuse bad input. Config parses a layout from text, Frames builds a steady
 * voiced utterance, and Audio takes the two through Init, Initialize and Run to the raw sample
 * bytes, so that tests can compare whole utterances for equality. The failure tests keep the
 * Vocoding object themselves, to check that a failed Run leaves the utterance without audio. Tests
 * that read error lines open a ScopedLogCapture before the call that logs.
 */
#include "speech/tts/engine/dsp/vocoding/vocoding.h"

#include <android/host_log_sink.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

AcousticFrameConfig Config(const std::string& text) {
  AcousticFrameConfig config;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &config));
  return config;
}

// The 15 aperiodicity values in 3 windows make 5 per frame, which must be the band count of the
// rate wherever Initialize is called. The rate is left out, so tests that need a certain one set
// it themselves.
const char kBandApVoice[] = R"pb(
  dsp_type: PROC_TYPE_SWOP_APR_MGC_LF0_D_A
  amplitude_spec { dimensionality: 75 windows {} windows {} windows {} }
  aperiodicity_spec { dimensionality: 15 windows {} windows {} windows {} }
)pb";

// `frames` voiced frames at 180 Hz with the given aperiodicities.
Utterance Frames(int frames, int amplitude_size, const std::vector<float>& aperiodicity) {
  // Amplitude 0 is 5 and the others fall as 0.3 / (k + 1): 0.15, 0.1, 0.075. An amplitude_size of
  // 0 leaves the amplitudes for the caller to add.
  Utterance utt;
  auto* output = utt.mutable_parametric_synthesis_data()->add_output();
  for (int t = 0; t < frames; ++t) {
    auto* param = output->add_frame()->mutable_vocoder_param();
    param->set_voiced(true);
    param->set_log_f0(std::log(180.0f));
    for (int k = 0; k < amplitude_size; ++k) param->add_amplitude(k == 0 ? 5.0f : 0.3f / (k + 1));
    for (float a : aperiodicity) param->add_aperiodicity(a);
  }
  return utt;
}

// Returns the audio as bytes, two per sample. `data` is declared before `vocoding`, which keeps a
// pointer to it, and so is destroyed after it.
std::string Audio(const AcousticFrameConfig& config, const Utterance& in) {
  VocodingData data;
  EXPECT_TRUE(data.Init(config, sonel::CorvaneParams(), sonel::SpeechMorphingTransformPalette()));
  Vocoding vocoding;
  EXPECT_TRUE(vocoding.Initialize(&data));
  Utterance utt = in;
  EXPECT_TRUE(vocoding.Run(&utt));
  return utt.audio().samples();
}

// At 22050 Hz a 5 ms frame is 110.25 samples, rounded to 110. Initialize is not called, so the 5
// aperiodicities need not be the band count of each rate.
TEST(VocodingDataTest, LayoutNumbers) {
  struct Case {
    int rate;
    int frame_period;
  } cases[] = {{16000, 80}, {22050, 110}, {24000, 120}, {48000, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    AcousticFrameConfig config = Config(kBandApVoice);
    config.set_sample_rate(c.rate);
    VocodingData data;
    ASSERT_TRUE(data.Init(config, sonel::CorvaneParams(), sonel::SpeechMorphingTransformPalette()));
    EXPECT_EQ(data.amplitude_size(), 25);  // 75 values in 3 windows
    EXPECT_EQ(data.aperiodicity_size(), 5);
    EXPECT_EQ(data.frame_period(), c.frame_period);
    EXPECT_FALSE(data.use_mel_lsp());
  }
}

TEST(VocodingTest, LinearAperiodicitiesAreDecibels) {
  // Linear 0 is -180 dB (clamped to 1e-9) and 2.0 is 0 dB (clamped to 1).
  AcousticFrameConfig db = Config(kBandApVoice);
  AcousticFrameConfig linear = db;
  linear.set_use_linear_ap(true);
  EXPECT_EQ(Audio(linear, Frames(40, 25, {0, 0, 0, 0, 0})),
            Audio(db, Frames(40, 25, {-180, -180, -180, -180, -180})));
  EXPECT_EQ(Audio(linear, Frames(40, 25, {2, 2, 2, 2, 2})), Audio(db, Frames(40, 25, {0, 0, 0, 0, 0})));
  // The equalities above would also hold if aperiodicities had no effect on the audio; this rules
  // that out.
  EXPECT_NE(Audio(db, Frames(40, 25, {0, 0, 0, 0, 0})),
            Audio(db, Frames(40, 25, {-180, -180, -180, -180, -180})));
}

TEST(VocodingTest, SampledSpectrumVoiceAt24kHz) {
  AcousticFrameConfig config = Config(R"pb(
    sample_rate: 24000 dsp_type: PROC_TYPE_SWOP_APR_LF0_D_A
    amplitude_spec { dimensionality: 513 windows {} }
    aperiodicity_spec { dimensionality: 513 windows {} }
  )pb");
  // Frames is asked for no amplitudes because the loop below adds the 513 spectrum samples, from 5
  // down to about 1.93. Any added by Frames would come first and shift them.
  Utterance utt = Frames(50, 0, std::vector<float>(513, -20));
  for (auto& frame : *utt.mutable_parametric_synthesis_data()->mutable_output(0)->mutable_frame()) {
    for (int k = 0; k < 513; ++k) frame.mutable_vocoder_param()->add_amplitude(5 - 0.006f * k);
  }
  const std::string audio = Audio(config, utt);
  ASSERT_EQ(audio.size(), 50u * 120 * 2);
  int peak = 0;
  // Each sample is copied out with memcpy, as the string's bytes are not int16_t objects to be
  // read through a cast pointer.
  for (size_t i = 0; i + 1 < audio.size(); i += 2) {
    int16_t s;
    std::memcpy(&s, audio.data() + i, 2);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  EXPECT_GT(peak, 100);
}

TEST(VocodingTest, RefusedLayoutsAndUtterances) {
  android_host::ScopedLogCapture log;
  AcousticFrameConfig config = Config(kBandApVoice);
  config.set_dsp_type(PROC_TYPE_MCEP);
  VocodingData data;
  // Init accepts this layout, as both blocks have windows; it is Initialize that turns down the
  // dsp type.
  ASSERT_TRUE(data.Init(config, sonel::CorvaneParams(), sonel::SpeechMorphingTransformPalette()));
  Vocoding vocoding;
  EXPECT_FALSE(vocoding.Initialize(&data));
  Utterance utt = Frames(10, 25, {0, 0, 0, 0, 0});
  // After a refused Initialize there is no vocoder to run, so Run has to fail as well and leave
  // the audio unset.
  EXPECT_FALSE(vocoding.Run(&utt));
  EXPECT_FALSE(utt.has_audio());

  Utterance empty;
  EXPECT_FALSE(vocoding.Run(&empty));
  // The text quotes the condition as written in Run, so rewording that check breaks this test. It
  // is reached although no vocoder was set up.
  EXPECT_NE(log.Text().find("condition failed: "
                            "utt->parametric_synthesis_data().output(0).frame_size() (0) > 0 (0)."),
            std::string::npos)
      << log.Text();

  // A frame shorter than the layout is refused, not read past.
  config.set_dsp_type(PROC_TYPE_SWOP_APR_MGC_LF0);
  ASSERT_TRUE(data.Init(config, sonel::CorvaneParams(), sonel::SpeechMorphingTransformPalette()));
  // The same Vocoding object can be initialized after an earlier refusal.
  ASSERT_TRUE(vocoding.Initialize(&data));
  // 20 amplitudes where the layout needs 25.
  Utterance short_frames = Frames(10, 20, {0, 0, 0, 0, 0});
  EXPECT_FALSE(vocoding.Run(&short_frames));
  EXPECT_FALSE(short_frames.has_audio());
}

// Samples become 16-bit values truncated toward zero and limited to the
// range; a sample that is not finite fails and leaves the wave as it was.
// Appending an utterance frame by frame reallocates the wave a logarithmic
// number of times, not once per frame (which made a long whole request
// quadratic).
TEST(VocodingTest, AppendPcm16) {
  struct Case {
    const char* what;
    std::vector<float> samples;
    bool ok;
    std::vector<int16_t> pcm;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The wave starts with one sample, 7, so the expected values show that samples are appended and
  // that a failure adds nothing: {1.0f, nan} must not leave the 1 behind.
  const Case cases[] = {
      {"in range", {0.0f, 1.9f, -1.9f, 32766.5f}, true, {7, 0, 1, -1, 32766}},
      {"limited", {40000.0f, -40000.0f}, true, {7, 32767, -32768}},
      {"not a number", {1.0f, nan}, false, {7}},
      {"infinite", {inf}, false, {7}},
      {"minus infinity", {2.0f, -inf}, false, {7}},
  };
  for (const Case& c : cases) {
    android_host::ScopedLogCapture log;
    std::vector<int16_t> pcm = {7};
    EXPECT_EQ(c.ok, Vocoding::AppendPcm16(c.samples, &pcm)) << c.what;
    EXPECT_EQ(c.pcm, pcm) << c.what;
    EXPECT_EQ(c.ok, log.Text().find("not finite") == std::string::npos) << c.what << log.Text();
  }

  std::vector<int16_t> pcm;
  const std::vector<float> frame(80, 1.0f);
  int reallocations = 0;
  for (int t = 0; t < 10000; ++t) {
    // A changed capacity reveals a reallocation. Doubling reaches 800000 samples in about 20 of
    // them, while growing by one frame at a time would need 10000; the limit of 64 leaves room for
    // other growth factors.
    const size_t capacity = pcm.capacity();
    ASSERT_TRUE(Vocoding::AppendPcm16(frame, &pcm));
    if (pcm.capacity() != capacity) ++reallocations;
  }
  EXPECT_EQ(800000u, pcm.size());
  EXPECT_LT(reallocations, 64);
}

// A frame whose spectrum is not finite fails the utterance instead of
// leaving silence in its audio.
TEST(VocodingTest, NonFiniteFrameFailsTheUtterance) {
  android_host::ScopedLogCapture log;
  const AcousticFrameConfig config = Config(kBandApVoice);
  VocodingData data;
  ASSERT_TRUE(data.Init(config, sonel::CorvaneParams(), sonel::SpeechMorphingTransformPalette()));
  Vocoding vocoding;
  ASSERT_TRUE(vocoding.Initialize(&data));
  Utterance utt = Frames(20, 25, {0, 0, 0, 0, 0});
  // Frames 0 to 4 stay finite, so the failure comes in the middle of the utterance and Run must
  // not hand over the audio made before it.
  for (int t = 5; t < 20; ++t) {
    utt.mutable_parametric_synthesis_data()->mutable_output(0)->mutable_frame(t)
        ->mutable_vocoder_param()->set_amplitude(0, std::numeric_limits<float>::quiet_NaN());
  }
  EXPECT_FALSE(vocoding.Run(&utt));
  EXPECT_FALSE(utt.has_audio());
}

}  // namespace
}  // namespace tts
}  // namespace speech
