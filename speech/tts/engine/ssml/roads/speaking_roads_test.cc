// Rate, pitch and volume, SSML breaks and marks on the shipped roads,
// measured in their audio: duration, the median of an autocorrelation
// pitch track, RMS, the longest silence and where it ends.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/controller/english/english_speech.h"
#include "speech/mirel3/util/proto_file_util.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "speech/tts/engine/ssml/speaking_controls.h"
#include "speech/tts/engine/ssml/ssml_reader.h"

namespace speech {
namespace tts {
namespace {

// 今日は良い天気です。
const char kJapanese[] =
    "\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xaf\xe8\x89\xaf\xe3\x81\x84\xe5\xa4\xa9\xe6\xb0\x97"
    "\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82";
// <speak>今日は<break time="500ms"/><mark name="m"/>良い天気です。</speak>
const char kJapaneseBreak[] =
    "<speak>\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xaf<break time=\"500ms\"/><mark name=\"m\"/>"
    "\xe8\x89\xaf\xe3\x81\x84\xe5\xa4\xa9\xe6\xb0\x97\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82"
    "</speak>";
// <speak><mark name="s"/>雨が降っています。</speak> (a word that begins with
// a voiced sound, whose start the audio shows)
const char kJapaneseStart[] =
    "<speak><mark name=\"s\"/>\xe9\x9b\xa8\xe3\x81\x8c\xe9\x99\x8d\xe3\x81\xa3\xe3\x81\xa6"
    "\xe3\x81\x84\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82</speak>";

// How near a mark lies to where its word's audio begins (the README's
// figure).
constexpr double kMarkTolerance = 0.015;

struct Road {
  const char* name;
  std::string definition;  // a path
  std::string data;        // its search path
  const char* text;
  // A break of 500 ms with a mark "m" after it.
  const char* ssml_break;
  // A mark before the first word.
  const char* ssml_start;
  // Whether the road applies a pitch (Pimlo speaks with the units' f0), and
  // how near 1.5 its median f0 ratio comes.
  bool pitch = true;
  double pitch_tolerance = 0.12;
  // Whether the definition also speaks whole requests (the embedded ones
  // are buffered only).
  bool whole = true;
};

std::vector<Road> Roads() {
  const std::string data = ENGINE_DATA;
  const char* const kText = "The quick brown fox jumps over the lazy dog.";
  const char* const kBreak =
      "<speak>The quick brown fox <break time=\"500ms\"/><mark name=\"m\"/>many.</speak>";
  const char* const kStart = "<speak><mark name=\"s\"/>Many brown foxes.</speak>";
  auto english = [&](const char* name, const std::string& definition, const std::string& dir,
                     bool whole = true) {
    return Road{name, definition, dir, kText, kBreak, kStart, true, 0.12, whole};
  };
  const std::string hmm = data + "/en-US/hmm/", unit = data + "/en-US/unit/";
  return {
      english("hmm", DefaultEnglishDefinition(), EnglishDataDirectory()),
      english("hmm_embedded", EnglishDefinition("slt_embedded_pipeline.pbtxt"),
              EnglishDataDirectory(), false),
      english("hmm_me", hmm + "slt_me_text.pbtxt", hmm),
      english("hmm_harmonic", hmm + "slt_corvane_embedded_pipeline.pbtxt", hmm, false),
      english("lstm", data + "/en-US/lstm/lstm_pipeline.pbtxt", data + "/en-US"),
      english("lstm_streaming", data + "/en-US/lstm/lstm_streaming_pipeline.pbtxt",
              data + "/en-US"),
      english("unit", unit + "slt_unit_pipeline.pbtxt", data + "/en-US"),
      english("unit_di", unit + "slt_unit_di_pipeline.pbtxt", data + "/en-US"),
      english("unit_stages", unit + "slt_unit_stages_pipeline.pbtxt", data + "/en-US"),
      english("vantok", unit + "slt_vantok_pipeline.pbtxt", data + "/en-US"),
      {"pimlo", unit + "slt_pimlo_pipeline.pbtxt", data + "/en-US", kText, kBreak, kStart, false},
      english("velkor", unit + "slt_velkor_stages_pipeline.pbtxt", data + "/en-US"),
      {"japanese", data + "/ja-JP/ja_pipeline.pbtxt", data + "/ja-JP", kJapanese, kJapaneseBreak,
       kJapaneseStart},
      {"japanese_embedded", data + "/ja-JP/ja_embedded_pipeline.pbtxt", data + "/ja-JP", kJapanese,
       kJapaneseBreak, kJapaneseStart, true, 0.12, false},
  };
}

// Each road whole and buffered.
struct RoadCase {
  int road;
  bool buffered;
};
std::vector<RoadCase> RoadCases() {
  std::vector<RoadCase> cases;
  for (int i = 0; i < static_cast<int>(Roads().size()); ++i) {
    if (Roads()[i].whole) cases.push_back({i, false});
    cases.push_back({i, true});
  }
  return cases;
}

struct Heard {
  bool ok = false;
  std::vector<int16_t> samples;
  int rate = 0;
  std::vector<uint64_t> marks;
};

// Speaks `request` as the hosts do: controls applied, audio and marks
// through RequestAudio.
Heard Speak(const TtsController& controller, bool buffered, Sentence request,
            const SpeakingControls& controls, const SsmlRequest* ssml = nullptr) {
  Heard heard;
  ApplyControls(controls, &request);
  RequestAudio audio(
      ssml != nullptr ? ssml->marks : std::vector<SsmlMark>(),
      ssml != nullptr ? ssml->volume : std::vector<float>(), controls.volume, 0,
      [&](const std::string&, uint64_t sample) { heard.marks.push_back(sample); },
      [&](std::string* samples, int rate) {
        heard.rate = rate;
        for (size_t i = 0; i + 1 < samples->size(); i += 2) {
          heard.samples.push_back(static_cast<int16_t>(
              static_cast<unsigned char>((*samples)[i]) |
              (static_cast<unsigned char>((*samples)[i + 1]) << 8)));
        }
        return true;
      });
  SessionParams session;
  session.set_buffered_mode(buffered);
  if (audio.needs_timing()) session.set_time_pointing(true);
  std::unique_ptr<TtsController::State, void (*)(const TtsController::State*)> state(
      controller.SyncSetupBuffered(request, session), &TtsController::SyncFinalizeBuffered);
  if (state == nullptr) return heard;
  while (true) {
    TtsControllerEvent event;
    const ReadStatus status = controller.SyncReadBuffered(state.get(), &event);
    if (status == READ_STATUS_END_OF_STREAM) break;
    if (status != READ_STATUS_SUCCESS) return heard;
    // As tts_cli does: events without audio are passed over, so the timing
    // must come with the audio.
    if (event.has_audio() && !audio.Event(event)) return heard;
  }
  heard.ok = audio.Finish();
  return heard;
}

double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// The RMS of each 10 ms frame.
std::vector<double> FrameRms(const Heard& heard) {
  const size_t step = static_cast<size_t>(heard.rate / 100);
  std::vector<double> frames;
  for (size_t start = 0; step > 0 && start + step <= heard.samples.size(); start += step) {
    frames.push_back(Rms(std::vector<int16_t>(heard.samples.begin() + start,
                                              heard.samples.begin() + start + step)));
  }
  return frames;
}

// The median f0 (Hz) of the voiced 40 ms frames, every 10 ms: a frame is
// voiced when its normalized autocorrelation peaks above 0.6 at a lag of
// 60 to 400 Hz and its energy is above a tenth of the loudest frame's.
double MedianF0(const Heard& heard) {
  const int rate = heard.rate;
  const int window = rate / 25, hop = rate / 100;
  const int min_lag = rate / 400, max_lag = rate / 60;
  const std::vector<double> frames = FrameRms(heard);
  const double loudest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
  std::vector<double> f0s;
  for (size_t start = 0; start + window + max_lag < heard.samples.size(); start += hop) {
    const int16_t* x = heard.samples.data() + start;
    double energy = 0;
    for (int i = 0; i < window; ++i) energy += static_cast<double>(x[i]) * x[i];
    if (std::sqrt(energy / window) < 0.1 * loudest) continue;
    double best = 0;
    int best_lag = 0;
    for (int lag = min_lag; lag <= max_lag; ++lag) {
      double r = 0, e2 = 0;
      for (int i = 0; i < window; ++i) {
        r += static_cast<double>(x[i]) * x[i + lag];
        e2 += static_cast<double>(x[i + lag]) * x[i + lag];
      }
      const double normalized = r / std::sqrt(energy * e2 + 1e-9);
      if (normalized > best) {
        best = normalized;
        best_lag = lag;
      }
    }
    if (best > 0.6) f0s.push_back(static_cast<double>(rate) / best_lag);
  }
  if (f0s.empty()) return 0;
  std::nth_element(f0s.begin(), f0s.begin() + f0s.size() / 2, f0s.end());
  return f0s[f0s.size() / 2];
}

// The longest run of silent 10 ms frames (below 2 % of the loudest frame's
// RMS) inside the speech: its length and its end, in seconds.
void LongestSilence(const Heard& heard, double* seconds, double* end) {
  const std::vector<double> frames = FrameRms(heard);
  const double loudest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
  size_t first = 0, last = frames.size();
  while (first < frames.size() && frames[first] < 0.02 * loudest) ++first;
  while (last > first && frames[last - 1] < 0.02 * loudest) --last;
  size_t best = 0, best_end = 0, run = 0;
  for (size_t i = first; i < last; ++i) {
    run = frames[i] < 0.02 * loudest ? run + 1 : 0;
    if (run > best) {
      best = run;
      best_end = i + 1;
    }
  }
  *seconds = best * 0.01;
  *end = best_end * 0.01;
}

// Where the speech begins: the start of the first 10 ms frame above 2 %
// of the loudest frame's RMS, in seconds.
double SpeechStart(const Heard& heard) {
  const std::vector<double> frames = FrameRms(heard);
  const double loudest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
  size_t first = 0;
  while (first < frames.size() && frames[first] < 0.02 * loudest) ++first;
  return first * 0.01;
}

// The marks of the one request of `ssml` spoken on `road`, in seconds.
Heard SpeakSsml(const TtsController& controller, bool buffered, const char* ssml) {
  SsmlDocument document;
  EXPECT_EQ(ReadSsml(ssml, nullptr, &document), "");
  EXPECT_EQ(document.requests.size(), 1u);
  if (document.requests.size() != 1) return Heard();
  return Speak(controller, buffered, document.requests[0].sentence, {}, &document.requests[0]);
}

Sentence OneSay(const std::string& text) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return sentence;
}

class SpeakingRoadsTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(SpeakingRoadsTest, ControlsBreaksAndMarks) {
  const Road road = Roads()[GetParam().road];
  const bool buffered = GetParam().buffered;
  if (!file::Exists(road.definition)) GTEST_SKIP() << road.definition << " is not built";
  const std::string name = std::string(road.name) + (buffered ? " buffered" : "");
  TtsController controller;
  ASSERT_TRUE(controller.Init(road.definition, road.data)) << name;
  const Heard base = Speak(controller, buffered, OneSay(road.text), {});
  ASSERT_TRUE(base.ok && base.rate > 0 && !base.samples.empty()) << name;

  mirel::PipelineDef definition;
  ASSERT_TRUE(mirel::ReadProtoFromTextFile(road.definition, &definition).ok());
  const std::string pitch_unsupported = PitchUnsupported(definition, road.data);
  EXPECT_EQ(pitch_unsupported.empty(), road.pitch) << name << ": " << pitch_unsupported;

  const Heard fast = Speak(controller, buffered, OneSay(road.text), {2.0, 1.0, 1.0});
  const Heard high = Speak(controller, buffered, OneSay(road.text), {1.0, 1.5, 1.0});
  const Heard soft = Speak(controller, buffered, OneSay(road.text), {1.0, 1.0, 0.5});
  ASSERT_TRUE(fast.ok && high.ok && soft.ok) << name;
  const double duration = static_cast<double>(fast.samples.size()) / base.samples.size();
  const double pitch = MedianF0(high) / MedianF0(base);
  const double volume = Rms(soft.samples) / Rms(base.samples);
  std::printf("%s: rate 2 duration %.3fx (%.2f -> %.2f s), pitch 1.5 median f0 %.3fx (%.0f -> "
              "%.0f Hz), volume 0.5 RMS %.3fx\n",
              name.c_str(), duration, static_cast<double>(base.samples.size()) / base.rate,
              static_cast<double>(fast.samples.size()) / base.rate, pitch, MedianF0(base),
              MedianF0(high), volume);
  EXPECT_NEAR(duration, 0.5, 0.05) << name;
  if (road.pitch) {
    EXPECT_NEAR(pitch, 1.5, road.pitch_tolerance) << name;
  }
  EXPECT_NEAR(volume, 0.5, 0.015) << name;

  // A break of 500 ms, and the mark after it where the next word begins.
  const Heard broken = SpeakSsml(controller, buffered, road.ssml_break);
  ASSERT_TRUE(broken.ok) << name;
  double silence = 0, silence_end = 0;
  LongestSilence(broken, &silence, &silence_end);
  ASSERT_EQ(broken.marks.size(), 1u) << name;
  const double mark = static_cast<double>(broken.marks[0]) / broken.rate;
  // A mark before the first word: where the speech begins.
  const Heard started = SpeakSsml(controller, buffered, road.ssml_start);
  ASSERT_TRUE(started.ok) << name;
  ASSERT_EQ(started.marks.size(), 1u) << name;
  const double start_mark = static_cast<double>(started.marks[0]) / started.rate;
  std::printf("%s: break 500 ms: silence %.3f s ending at %.3f s, mark at %.3f s; first word at "
              "%.3f s, mark at %.3f s\n",
              name.c_str(), silence, silence_end, mark, SpeechStart(started), start_mark);
  EXPECT_NEAR(silence, 0.5, 0.03) << name;
  EXPECT_NEAR(mark, silence_end, kMarkTolerance) << name;
  EXPECT_NEAR(start_mark, SpeechStart(started), kMarkTolerance) << name;
}

INSTANTIATE_TEST_SUITE_P(Roads, SpeakingRoadsTest, ::testing::ValuesIn(RoadCases()),
                         [](const ::testing::TestParamInfo<RoadCase>& info) {
                           return std::string(Roads()[info.param.road].name) +
                                  (info.param.buffered ? "_buffered" : "");
                         });

}  // namespace
}  // namespace tts
}  // namespace speech
