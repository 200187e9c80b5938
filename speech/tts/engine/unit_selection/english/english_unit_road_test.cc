// The shipped English unit-selection definitions through the controller:
// whole and buffered output agree, the stage road speaks what the
// synthesizer road speaks, word-level voice modification changes pitch and
// duration measurably on the unit and the HMM roads, and requests with
// nothing to say speak nothing without harming the next one. Skipped when
// the build has no English unit voice (no Debian data).
#include <android/host_log_sink.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/unit_selection/english/english_unit_road.h"
#include "speech/tts/engine/unit_selection/english_unit_fixture.h"

namespace speech {
namespace tts {
namespace {

using testing::Road;
using testing::Speak;
using testing::Spoken;

class EnglishUnitRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::UnitVoiceBuilt()) GTEST_SKIP() << "the build has no English unit voice";
  }
};

int Clipped(const std::vector<int16_t>& samples) {
  return static_cast<int>(std::count_if(samples.begin(), samples.end(),
                                        [](int16_t s) { return s >= 32767 || s <= -32767; }));
}

TEST_F(EnglishUnitRoadTest, WholeAndBufferedAgree) {
  const Sentence sentence = testing::TextSentence("Hello world, this is unit selection.");
  const Spoken unit = Speak(testing::kUnitRoad, sentence, false);
  for (const Road& road : {testing::kUnitRoad, testing::kUnitDiRoad, testing::kUnitStagesRoad,
                           testing::kVantokRoad}) {
    SCOPED_TRACE(road.name);
    const Spoken whole = Speak(road, sentence, false);
    const Spoken buffered = Speak(road, sentence, true);
    ASSERT_EQ(whole.status, READ_STATUS_END_OF_STREAM);
    ASSERT_EQ(buffered.status, READ_STATUS_END_OF_STREAM);
    EXPECT_EQ(whole.sample_rate, 16000);
    EXPECT_GT(whole.samples.size(), 16000u);
    EXPECT_GT(buffered.events, 2);
    EXPECT_EQ(testing::Difference(whole.samples, buffered.samples), "");
    EXPECT_EQ(Clipped(whole.samples), 0);
    // The stages choose the units the synthesizer chooses.
    if (std::string(road.definition) == testing::kUnitStagesRoad.definition) {
      EXPECT_EQ(testing::Difference(whole.samples, unit.samples), "");
    }
  }
}

// Requests with nothing to say (empty, punctuation or symbols only, bytes
// that are no text; they failed the request before) succeed with no audio, as on the HMM road, on the
// synthesizer's roads and the stage road; the next request is served.
TEST_F(EnglishUnitRoadTest, WordlessRequestsSayNothingAndTheNextIsServed) {
  const char* const kWordless[] = {"", " ,.;!? ", "\xff\xfe\xc3", "\xf0\x9f\x98\x80 #"};
  for (const Road& road : {testing::kUnitRoad, testing::kUnitDiRoad, testing::kUnitStagesRoad,
                           testing::kVantokRoad}) {
    for (const char* text : kWordless) {
      for (bool buffered : {false, true}) {
        SCOPED_TRACE(std::string(road.name) + " [" + text + "]" + (buffered ? " buffered" : ""));
        android_host::ScopedLogCapture log;
        const Spoken wordless = Speak(road, testing::TextSentence(text), buffered);
        EXPECT_EQ(wordless.status, READ_STATUS_END_OF_STREAM);
        EXPECT_EQ(wordless.samples.size(), 0u);
        EXPECT_EQ(log.Text().find("ERROR"), std::string::npos) << log.Text();
      }
    }
    const Spoken next = Speak(road, testing::TextSentence("Hello world"), false);
    EXPECT_EQ(next.status, READ_STATUS_END_OF_STREAM);
    EXPECT_GT(next.samples.size(), 8000u);
  }
}

// A request's pauses have one bound on every road, whole and buffered: 250
// times "a" and a pause of 20 s (5,000 s of pauses, past the hour a request
// may last) fails at once, and the next request is served; 60 of them are
// spoken.
TEST_F(EnglishUnitRoadTest, EveryRoadBoundsTheRequestsTotal) {
  const Road kRoads[] = {
      testing::kUnitRoad,
      testing::kUnitDiRoad,
      testing::kUnitStagesRoad,
      testing::kVantokRoad,
      testing::kPimloRoad,
      testing::kHmmRoad,
      {"Velkor", "unit/slt_velkor_stages_pipeline.pbtxt", ""},
      {"embedded HMM", "hmm/slt_corvane_embedded_pipeline.pbtxt", "hmm"},
      {"LSTM", "lstm/lstm_pipeline.pbtxt", ""},
  };
  auto pauses = [](int count) {
    Sentence sentence;
    for (int i = 0; i < count; ++i) {
      sentence.add_say()->set_text("a");
      sentence.add_say()->set_pause(20);
    }
    return sentence;
  };
  const Sentence too_long = pauses(250);
  for (const Road& road : kRoads) {
    for (bool buffered : {false, true}) {
      SCOPED_TRACE(std::string(road.name) + (buffered ? " buffered" : " whole"));
      android_host::ScopedLogCapture log;
      const Spoken refused = Speak(road, too_long, buffered);
      EXPECT_EQ(refused.status, READ_STATUS_ERROR);
      EXPECT_EQ(refused.samples.size(), 0u);
      EXPECT_NE(log.Text().find("exceed the bound of 3600 s for one request"), std::string::npos)
          << log.Text().substr(0, 2000);
    }
    // Buffered: the embedded voice speaks no whole requests.
    const Spoken next = Speak(road, testing::TextSentence("Hello world"), true);
    EXPECT_EQ(next.status, READ_STATUS_END_OF_STREAM) << road.name;
    EXPECT_GT(next.samples.size(), 8000u) << road.name;
  }
  // Within the bound the pauses are spoken: 60 of 20 s, about 1,200 s.
  const Spoken spoken = Speak(testing::kUnitRoad, pauses(60), true);
  EXPECT_EQ(spoken.status, READ_STATUS_END_OF_STREAM);
  EXPECT_GT(spoken.samples.size(), 1100u * 16000u);
}

// A label request whose frames would last longer than a request may (140
// times the paragraph's labels, about 3,860 s) is refused before any frame
// is made, whole and buffered (it made all its audio and 3 GB first); the
// paragraph itself is spoken.
TEST_F(EnglishUnitRoadTest, ALabelRequestPastTheBoundIsRefusedBeforeSynthesis) {
  const Road kLabels = {"HMM labels", "hmm/slt_labels.pbtxt", "hmm"};
  std::string text;
  ASSERT_TRUE(file::ReadFileToString(testing::EnglishDataDir() + "/hmm/paragraph.lab", &text));
  Sentence paragraph;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) paragraph.add_say()->set_text(text.substr(begin, end - begin));
    begin = end + 1;
  }
  ASSERT_GT(paragraph.say_size(), 300);
  Sentence too_long;
  for (int i = 0; i < 140; ++i) too_long.MergeFrom(paragraph);
  for (bool buffered : {false, true}) {
    SCOPED_TRACE(buffered ? "buffered" : "whole");
    SessionParams session;
    session.set_buffered_mode(buffered);
    session.set_max_request_bytes(static_cast<int>(too_long.ByteSizeLong()) + 1);
    // The engine core logs its own lines.
    sonel::testing_util::ScopedSonelLog log;
    const Spoken refused = Speak(kLabels, too_long, session);
    EXPECT_EQ(refused.status, READ_STATUS_ERROR);
    EXPECT_EQ(refused.samples.size(), 0u);
    EXPECT_TRUE(log.Has("exceed the bound of 3600 s for one request")) << log.Text();
  }
  const Spoken spoken = Speak(kLabels, paragraph, false);
  EXPECT_EQ(spoken.status, READ_STATUS_END_OF_STREAM);
  EXPECT_GT(spoken.samples.size(), 10u * static_cast<size_t>(spoken.sample_rate));
}

// A number among the engine-core features of a specification's
// diagnostics text ("... ; key value ; ..."); false when it is absent.
bool FeatureOf(const std::string& text, const std::string& key, double* value) {
  const std::string needle = key + " ";
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    if (at != 0 && text.compare(at - 2, 2, "; ") != 0) continue;
    *value = std::strtod(text.c_str() + at + needle.size(), nullptr);
    return true;
  }
  return false;
}

// Per specification: the duration the HMM voice gave it ("uf.duration")
// and the selected unit's ("path_0" left and right halves, -1 without a
// unit), in seconds.
struct SpecDurations {
  std::vector<double> hmm, left, right;
  double unit(size_t i) const { return left[i] >= 0 && right[i] >= 0 ? left[i] + right[i] : -1; }
  // The commanded length of the pause the specification lies in, or -1.
  std::vector<double> pause;
};

SpecDurations DurationsOf(const Spoken& spoken) {
  SpecDurations d;
  for (const sonel::Specification& spec : spoken.utterance.specifications()) {
    const std::string& text = spec.sonel1_diagnostics();
    double hmm = -1, left = -1, right = -1;
    FeatureOf(text, "uf.duration", &hmm);
    FeatureOf(text, "path_0.val_duration_left", &left);
    FeatureOf(text, "path_0.val_duration_right", &right);
    double pause = -1;
    const sonel::UtteranceP& utt = spoken.utterance;
    if (spec.has_parent() && static_cast<int>(spec.parent()) < utt.phonemes_size()) {
      const uint32_t syllable = utt.phonemes(spec.parent()).parent();
      if (static_cast<int>(syllable) < utt.syllables_size()) {
        const uint32_t word = utt.syllables(syllable).parent();
        if (static_cast<int>(word) < utt.words_size() && utt.words(word).has_pause_length()) {
          pause = utt.words(word).pause_length();
        }
      }
    }
    d.pause.push_back(pause);
    d.hmm.push_back(hmm);
    d.left.push_back(left);
    d.right.push_back(right);
  }
  return d;
}

const char kSentence[] = "Hello world, this is unit selection.";

// The RMS of samples [begin, end) of `samples`.
double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end) {
  end = std::min(end, samples.size());
  double sum = 0;
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

// The HMM voice's whole wave ends in two silent frames (5 ms each) that
// its buffered generation does not send: `samples` without them, or
// nothing when they are not silent.
std::vector<int16_t> WithoutHmmTail(const std::vector<int16_t>& samples, int sample_rate) {
  const size_t tail = 2 * static_cast<size_t>(sample_rate) / 200;
  if (samples.size() < tail ||
      std::any_of(samples.end() - tail, samples.end(), [](int16_t s) { return s != 0; })) {
    return {};
  }
  return std::vector<int16_t>(samples.begin(), samples.end() - tail);
}

// Pimlo: the HMM voice speaks every specification's phone (the phone it
// lies under, whose model it speaks) for as long as the selected units
// give that phone: its unit's right half and the next unit's left half
// (the last unit's right half is the trailing pause). The first diphone's
// left half is the leading pause, which the HMM voice speaks as a pause
// specification of its own, so the audio starts with silence (its first
// 100 ms far quieter than the speech; the first phone's model would speak
// aspiration there). The HMM voice shares a phone's
// duration out among its five states and rounds each share to whole 5 ms
// frames, so a unit may differ by half a frame per state; a pause the text
// commands (a comma's) keeps its commanded length. Buffered, the units
// drive it too: the same samples, without the whole wave's two silent
// closing frames.
TEST_F(EnglishUnitRoadTest, PimloSpeaksTheSelectedUnitsDurations) {
  const Spoken whole = Speak(testing::kPimloRoad, testing::TextSentence(kSentence), false, true);
  ASSERT_EQ(whole.status, READ_STATUS_END_OF_STREAM);
  EXPECT_EQ(whole.sample_rate, 32000);
  EXPECT_EQ(Clipped(whole.samples), 0);
  const SpecDurations d = DurationsOf(whole);
  ASSERT_GT(d.hmm.size(), 20u);
  // The leading pause: no unit of its own, the first unit's left half.
  EXPECT_LT(d.left[0], 0);
  ASSERT_GT(d.left[1], 0);
  EXPECT_NEAR(d.hmm[0], d.left[1], 0.0125);
  double total = d.left[1], spoken = d.hmm[0];
  for (size_t i = 1; i < d.hmm.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(d.left[i], 0);
    ASSERT_GT(d.right[i], 0);
    const bool last = i + 1 == d.hmm.size();
    if (!last) ASSERT_GT(d.left[i + 1], 0);
    const double phone = d.right[i] + (last ? 0.0 : d.left[i + 1]);
    if (d.pause[i] >= 0) {
      EXPECT_NEAR(d.hmm[i], d.pause[i], 0.0125);
      total += d.pause[i];
    } else {
      EXPECT_NEAR(d.hmm[i], phone, 0.0125);
      total += phone;
    }
    spoken += d.hmm[i];
  }
  // The HMM audio lasts as long as its specifications together, and they
  // as long as the units, but for the
  // rounding of every state to whole frames (at most 1.5 ms a
  // specification over the sentence; short phones gain most).
  const double seconds = static_cast<double>(whole.samples.size()) / whole.sample_rate;
  EXPECT_NEAR(seconds, spoken, 0.0051);
  EXPECT_NEAR(spoken, total, 0.0015 * static_cast<double>(d.hmm.size()));
  const Spoken buffered = Speak(testing::kPimloRoad, testing::TextSentence(kSentence), true);
  ASSERT_EQ(buffered.status, READ_STATUS_END_OF_STREAM);
  EXPECT_GT(buffered.events, 2);
  EXPECT_EQ(testing::Difference(WithoutHmmTail(whole.samples, whole.sample_rate), buffered.samples), "");
  const size_t first_100ms = static_cast<size_t>(whole.sample_rate) / 10;
  for (const Spoken* spoken : {&whole, &buffered}) {
    const double speech = Rms(spoken->samples, 0, spoken->samples.size());
    ASSERT_GT(speech, 500.0);
    EXPECT_LT(Rms(spoken->samples, 0, first_100ms), 0.01 * speech);
  }
}

// Pimlo, whole and buffered, on texts of many words without a pause (a
// long digit run and a sentence): the same samples both ways (the units'
// prosody drives the buffered HMM voice too), none at full scale, and
// speech in every half second (the filter never leaves its range and
// falls silent).
TEST_F(EnglishUnitRoadTest, PimloSpeaksLongRunsWholeAndBuffered) {
  for (const char* text : {"999999999999999999999999999999", "Hello world."}) {
    SCOPED_TRACE(text);
    const Spoken whole = Speak(testing::kPimloRoad, testing::TextSentence(text), false);
    const Spoken buffered = Speak(testing::kPimloRoad, testing::TextSentence(text), true);
    ASSERT_EQ(whole.status, READ_STATUS_END_OF_STREAM);
    ASSERT_EQ(buffered.status, READ_STATUS_END_OF_STREAM);
    ASSERT_EQ(whole.sample_rate, 32000);
    EXPECT_EQ(testing::Difference(WithoutHmmTail(whole.samples, whole.sample_rate), buffered.samples), "");
    for (const Spoken* spoken : {&whole, &buffered}) {
      EXPECT_EQ(Clipped(spoken->samples), 0);
      const double speech = Rms(spoken->samples, 0, spoken->samples.size());
      EXPECT_GT(speech, 500.0);
      // The leading and trailing pauses aside, every half second speaks.
      const size_t half = static_cast<size_t>(spoken->sample_rate) / 2;
      for (size_t at = half / 2; at + half + half / 2 <= spoken->samples.size(); at += half) {
        SCOPED_TRACE(at);
        EXPECT_GT(Rms(spoken->samples, at, at + half), 0.1 * speech);
      }
    }
  }
}

// Vantok: the HMM voice's durations are the targets of unit selection, so
// the chosen units come nearer to them than those of the unit road, which
// has no duration targets. The output is the units' audio (the HMM wave is
// dropped), with the units' own durations: the targets choose units, they
// do not stretch them.
TEST_F(EnglishUnitRoadTest, VantokSelectsUnitsNearTheHmmDurations) {
  const Spoken vantok = Speak(testing::kVantokRoad, testing::TextSentence(kSentence), false, true);
  const Spoken unit = Speak(testing::kUnitRoad, testing::TextSentence(kSentence), false, true);
  ASSERT_EQ(vantok.status, READ_STATUS_END_OF_STREAM);
  ASSERT_EQ(unit.status, READ_STATUS_END_OF_STREAM);
  EXPECT_EQ(vantok.sample_rate, 16000);
  EXPECT_EQ(Clipped(vantok.samples), 0);
  const SpecDurations v = DurationsOf(vantok), u = DurationsOf(unit);
  ASSERT_EQ(v.hmm.size(), u.hmm.size());
  double vantok_error = 0, unit_error = 0;
  for (size_t i = 0; i < v.hmm.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(v.hmm[i], 0);
    ASSERT_GT(v.unit(i), 0);
    vantok_error += std::fabs(v.unit(i) - v.hmm[i]);
    unit_error += std::fabs(u.unit(i) - v.hmm[i]);
  }
  std::printf("Vantok: mean |unit - HMM| duration %.1f ms (unit road %.1f ms) over %zu units\n",
              1000 * vantok_error / v.hmm.size(), 1000 * unit_error / v.hmm.size(),
              v.hmm.size());
  EXPECT_LT(vantok_error, unit_error);
}

// The f0 of frame [start, start + n) by autocorrelation (60 to 400 Hz), or
// 0 when the frame is quiet or aperiodic.
double FrameF0(const std::vector<int16_t>& x, size_t start, size_t n, int rate) {
  double mean = 0;
  for (size_t i = 0; i < n; ++i) mean += x[start + i];
  mean /= n;
  std::vector<double> f(n);
  double energy = 0;
  for (size_t i = 0; i < n; ++i) {
    f[i] = x[start + i] - mean;
    energy += f[i] * f[i];
  }
  if (energy < 1e5 * n / 100) return 0;  // below an RMS of about 30
  const size_t low = rate / 400, high = rate / 60;
  double best = 0;
  size_t lag = 0;
  for (size_t k = low; k <= high && k < n; ++k) {
    double ac = 0;
    for (size_t i = 0; i + k < n; ++i) ac += f[i] * f[i + k];
    ac /= energy * (n - k) / n;
    if (ac > best) {
      best = ac;
      lag = k;
    }
  }
  return best > 0.6 && lag > 0 ? static_cast<double>(rate) / lag : 0;
}

// The median f0 of the voiced 40 ms frames (10 ms apart) in [t0, t1) s.
double MedianF0(const Spoken& spoken, double t0, double t1) {
  const int rate = spoken.sample_rate;
  const size_t n = rate / 25, hop = rate / 100;
  std::vector<double> f0;
  for (size_t s = static_cast<size_t>(t0 * rate);
       s + n < spoken.samples.size() && s < t1 * rate; s += hop) {
    const double f = FrameF0(spoken.samples, s, n, rate);
    if (f > 0) f0.push_back(f);
  }
  if (f0.empty()) return 0;
  std::nth_element(f0.begin(), f0.begin() + f0.size() / 2, f0.end());
  return f0[f0.size() / 2];
}

// The span of the speech: from the first to the last 10 ms frame whose RMS
// exceeds a tenth of the loudest frame's (the edge silences left out).
bool SpeechSpan(const Spoken& spoken, double* start, double* end) {
  const size_t hop = spoken.sample_rate / 100;
  std::vector<double> rms;
  for (size_t s = 0; s + hop <= spoken.samples.size(); s += hop) {
    double e = 0;
    for (size_t i = 0; i < hop; ++i) e += double(spoken.samples[s + i]) * spoken.samples[s + i];
    rms.push_back(std::sqrt(e / hop));
  }
  if (rms.empty()) return false;
  const double threshold = 0.1 * *std::max_element(rms.begin(), rms.end());
  size_t first = 0, last = rms.size() - 1;
  while (first < rms.size() && rms[first] < threshold) ++first;
  while (last > first && rms[last] < threshold) --last;
  *start = static_cast<double>(first) / 100;
  *end = static_cast<double>(last + 1) / 100;
  return last > first;
}

// The time the units between the leading and the trailing pause fill in
// the output: the sum of their played lengths ("end" of each played
// specification minus the one before), the first and last specifications
// (which hold the pauses' halves) left out; -1 without the times.
double InnerUnitsSeconds(const Spoken& spoken) {
  std::vector<double> ends;
  for (const sonel::Specification& spec : spoken.utterance.specifications()) {
    double end = -1;
    if (!FeatureOf(spec.sonel1_diagnostics(), "end", &end)) return -1;
    ends.push_back(end);
  }
  return ends.size() < 3 ? -1 : ends[ends.size() - 2] - ends[0];
}

// Road (unit, HMM) x markup (f0_scale 1.5, dur_scale 1.5, none) on every
// word of the request: the median f0 of the voiced frames and the span of
// the speech against the unmodified request; on the unit road also the
// time its units fill, which dur_scale scales within 1 %.
TEST_F(EnglishUnitRoadTest, MarkupChangesPitchAndDuration) {
  struct Markup {
    const char* name;
    float f0_scale, dur_scale;
  };
  const Markup kMarkups[] = {{"none", 1, 1}, {"f0_scale 1.5", 1.5f, 1}, {"dur_scale 1.5", 1, 1.5f}};
  for (const Road& road : {testing::kUnitRoad, testing::kHmmRoad}) {
    const bool unit_road = std::string(road.name) == testing::kUnitRoad.name;
    double base_f0 = 0, base_duration = 0, base_units = 0;
    for (const Markup& markup : kMarkups) {
      SCOPED_TRACE(std::string(road.name) + ", " + markup.name);
      Sentence sentence;
      Say* covered = sentence.add_say();
      covered->set_text("This is a test of unit selection and the voice of the engine.");
      if (markup.f0_scale != 1) covered->mutable_voicemod()->set_f0_scale(markup.f0_scale);
      if (markup.dur_scale != 1) covered->mutable_voicemod()->set_dur_scale(markup.dur_scale);
      const Spoken spoken = Speak(road, sentence, false, unit_road);
      ASSERT_EQ(spoken.status, READ_STATUS_END_OF_STREAM);
      double start = 0, end = 0;
      ASSERT_TRUE(SpeechSpan(spoken, &start, &end));
      const double f0 = MedianF0(spoken, start, end), duration = end - start;
      const double units = unit_road ? InnerUnitsSeconds(spoken) : 0;
      if (markup.f0_scale == 1 && markup.dur_scale == 1) {
        base_f0 = f0;
        base_duration = duration;
        base_units = units;
        ASSERT_GT(base_f0, 100);
        if (unit_road) {
          ASSERT_GT(base_units, 1.0);
        }
        continue;
      }
      if (unit_road) {
        std::printf("%s, %s: units %.3f s -> %.3f s (x %.4f)\n", road.name, markup.name,
                    base_units, units, units / base_units);
        EXPECT_NEAR(units / base_units, markup.dur_scale, 0.01 * markup.dur_scale);
      }
      std::printf("%s, %s: median f0 %.1f Hz -> %.1f Hz (x %.3f), speech %.3f s -> "
                  "%.3f s (x %.3f)\n",
                  road.name, markup.name, base_f0, f0, f0 / base_f0, base_duration, duration,
                  duration / base_duration);
      EXPECT_NEAR(f0 / base_f0, markup.f0_scale, 0.05 * markup.f0_scale);
      EXPECT_NEAR(duration / base_duration, markup.dur_scale, 0.05 * markup.dur_scale);
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
