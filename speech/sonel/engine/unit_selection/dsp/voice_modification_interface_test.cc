#include "speech/sonel/engine/unit_selection/dsp/voice_modification_interface.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/unit_selection/audio/audio_collection.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/process_unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/unit_audio_testing.h"

namespace speech {
namespace sonel {
namespace voicemod {
namespace {

constexpr int kPeriod = 160;  // 100 Hz at 16 kHz

// Recordings with a pitchmark every 160 samples: a unit of `num_pm_to_end`
// periods whose middle lies `num_pm_to_mid` periods after its first frame.
class FakeRecordings : public FileCollectionResource {
 public:
  int NameToIndex(const std::string&) const override { return 0; }
  std::string IndexToName(unsigned) const override { return "r"; }
  int size() const override { return 1; }
  int sample_rate() const override { return 16000; }
  bool ReadSamples(int, int, int, std::vector<int16_t>*, WaveIO*) const override {
    return false;
  }
  bool ReadPitchmarks(int, int, int, int*) const override { return false; }
  bool ReadVoicedUnvoicedLabels(int, int, int, unsigned char*) const override { return false; }
  bool ReadUnitAudioHeaderInfo(int, int, int mid, int end, bool, UnitAudio* unit) const override {
    unit->sampling_rate = 16000;
    unit->first_frame_centre = kPeriod;
    unit->mid_frame_centre = kPeriod * (1 + mid);
    unit->last_frame_centre = kPeriod * (1 + end);
    unit->last_frame_end = kPeriod * (2 + end) - 1;
    unit->samples.assign(unit->last_frame_end + 1, 0);
    return true;
  }
  WaveData* GetWave(int) const override { return nullptr; }
  Track* GetTrack(int) const override { return nullptr; }
  int GetPitchmark(int, int k) const override { return k * kPeriod; }
  uint32_t checksum_id() const override { return 0; }
};

void SetFloats(TreeMap* map, const std::string& key, const std::vector<float>& values) {
  map->set_val(key, new Val(Val::FLOAT_LIST, new std::vector<float>(values)));
}

std::vector<float> FloatsOf(const TreeMap& map, const std::string& key) {
  if (!map.contains(key)) return {};
  const std::vector<float>* f = map.GetVal(key)->float_list();
  return f != nullptr ? *f : std::vector<float>();
}

TreeMap* Sub(const TreeMap& map, const std::string& key) {
  return map.contains(key) ? map.GetVal(key)->feats() : nullptr;
}

// An utterance of the given words (one syllable each, a phoneme and a unit
// per letter), every unit 10 periods long with its middle after 4 and an f0
// of `f0` Hz everywhere; "-" as a word is a silence "sil".
struct Fixture {
  explicit Fixture(const std::vector<std::string>& words, float f0 = 100.0f)
      : collection(new FakeRecordings) {
    testing_util::UtteranceBuilder b(&utt);
    b.Phrase("p");
    for (const std::string& w : words) {
      b.Token(w);
      b.Word(w);
      b.Syllable("1");
      for (char c : w) {
        b.Phoneme(c == '-' ? "sil" : std::string(1, c));
        LinguisticItem* spec = b.Spec();
        spec->set("name", std::string(1, c) + "-x");
        TreeMap* unit = spec->features().add("path_0");
        unit->set_val("filename_id", Val::StringToVal("0"));
        unit->set_val("start_pm", Val::StringToVal("1"));
        unit->set_val("num_pm_to_mid", Val::StringToVal("4"));
        unit->set_val("num_pm_to_end", Val::StringToVal("9"));
        for (const char* key :
             {"val_f0_first", "val_f0_leftmid", "val_f0_mid", "val_f0_rightmid", "val_f0_last"}) {
          unit->set_val(key, Val::StringToVal(std::to_string(f0)));
        }
      }
    }
    EXPECT_TRUE(TreeMap::StringToTreeMap("voicemod.output_diagnostics false ;", &params, nullptr));
  }
  TreeMap* WordMap(int w, const char* key = "voicemod") {
    return utt.words()->GetNth(w)->features().add(key);
  }
  bool Run() { return vmi.CheckAndInitialize(&collection, "path_0", params, &utt); }
  std::vector<float> Factors(int spec, const std::string& factor) {
    const TreeMap* f = Sub(utt.specifications()->GetNth(spec)->features(), "voicemod_factors");
    return f != nullptr ? FloatsOf(*f, factor) : std::vector<float>();
  }
  LinguisticUtterance utt;
  AudioCollection collection;
  TreeMap params;
  VoiceModificationInterface vmi;
};

TEST(VoiceModificationInterfaceTest, ExplicitFactorsOnAWordBecomeA5msTrackOverItsUnits) {
  Fixture f({"ab", "cd"});
  SetFloats(f.WordMap(0)->add("word"), "f0", {1.5f});
  ASSERT_TRUE(f.Run());
  // Units: middle after 5 periods, 10 periods long (the last one 11).
  const float left = 5 * kPeriod / 16000.0f, right = 5 * kPeriod / 16000.0f;
  float value = 0;
  const LinguisticItem* s0 = f.utt.specifications()->head();
  ASSERT_TRUE(s0->GetFloat("val_duration_left", &value));
  EXPECT_FLOAT_EQ(value, left);
  ASSERT_TRUE(s0->GetFloat("val_duration_right", &value));
  EXPECT_FLOAT_EQ(value, right);
  // Every unit has its own samples every 5 ms of its span, ends included.
  for (int s = 0; s < 4; ++s) {
    const std::vector<float> f0 = f.Factors(s, "f0");
    const float span = left + right + (s == 3 ? kPeriod / 16000.0f : 0);
    EXPECT_NEAR(static_cast<float>(f0.size()), span / 0.005f + 1, 0.01f) << s;
  }
  // The word "ab" (0 to 0.2 s on the phoneme clock) is raised between a
  // tenth and nine tenths of its span; the last unit keeps the neutral value.
  const std::vector<float> a = f.Factors(1, "f0");
  ASSERT_FALSE(a.empty());
  EXPECT_FLOAT_EQ(a[0], 1.5f);  // the unit starts at 0.1 s
  for (float v : f.Factors(3, "f0")) EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_FLOAT_EQ(f.Factors(2, "f0").back(), 1.0f);
  const std::vector<float> first = f.Factors(0, "f0");
  EXPECT_FLOAT_EQ(first.front(), 1.0f);
  EXPECT_FLOAT_EQ(first.back(), 1.5f);
  // Word durations add up to the utterance less the first unit's left part.
  float w0 = 0, w1 = 0;
  ASSERT_TRUE(f.utt.words()->head()->GetFloat("duration", &w0));
  ASSERT_TRUE(f.utt.words()->tail()->GetFloat("duration", &w1));
  EXPECT_NEAR(w0 + w1, 4 * (left + right) + kPeriod / 16000.0f - left, 1e-5);
  EXPECT_TRUE(f.Factors(0, "dur").empty()) << "only the factors asked for";
}

TEST(VoiceModificationInterfaceTest, TheTracksReachTheUnitsThroughPsola) {
  Fixture f({"abc", "d"});
  SetFloats(f.WordMap(0)->add("word"), "f0", {1.5f});
  ASSERT_TRUE(f.Run());
  // The second unit lies inside the raised part of "abc": its audio, a
  // 100 Hz pulse train, comes out at 150 Hz.
  UnitAudio unit;
  testing::MakePulseTrainUnit(&unit, 100, 0.1f);
  unit.specification_item = f.utt.specifications()->GetNth(1);
  ProcessUnitAudio process(&f.params, nullptr, &f.utt);
  ASSERT_TRUE(process.ProcessSingleUnit(true, &unit));
  EXPECT_NEAR(testing::MeasureF0(unit.samples, 100, 1400, 16000), 150, 4.5);
}

TEST(VoiceModificationInterfaceTest, RandomFactorsFromAFixedSeedRepeat) {
  std::vector<std::vector<float>> runs;
  for (int run = 0; run < 2; ++run) {
    Fixture f({"ab", "cd"});
    SetFloats(f.WordMap(0)->add("word"), "random_f0", {2.0f});
    SetFloats(f.WordMap(1)->add("word"), "random_f0", {2.0f});
    ASSERT_TRUE(f.Run());
    std::vector<float> all;
    for (int s = 0; s < 4; ++s) {
      const std::vector<float> v = f.Factors(s, "f0");
      all.insert(all.end(), v.begin(), v.end());
    }
    runs.push_back(all);
  }
  EXPECT_EQ(runs[0], runs[1]);
  // Level 2 draws 1 + (k - 2) 0.05 for k in 0 .. 5.
  std::set<float> allowed;
  for (int k = 0; k <= 5; ++k) allowed.insert(1.0f + (k - 2) * 0.05f);
  for (float v : runs[0]) {
    EXPECT_GE(v, 0.9f - 1e-5f);
    EXPECT_LE(v, 1.15f + 1e-5f);
  }
}

TEST(VoiceModificationInterfaceTest, RandomProsodyFormula) {
  VoiceModificationInterface vmi;
  std::set<float> seen;
  for (int i = 0; i < 50; ++i) seen.insert(vmi.RandomProsodyFormula(0, 0.05f, false));
  // k is 0, or 1 for the largest draw only.
  for (float v : seen) EXPECT_TRUE(v == 1.0f || v == 1.05f) << v;
  for (int i = 0; i < 20; ++i) {
    const float v = vmi.RandomProsodyFormula(-1, 0.1f, false);  // as level 1
    EXPECT_GE(v, 0.9f - 1e-6f);
    EXPECT_LE(v, 1.2f + 1e-6f);
  }
  VoiceModificationInterface a, b;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(a.RandomProsodyFormula(3, 0.1f, false), b.RandomProsodyFormula(3, 0.1f, false));
  }
}

TEST(VoiceModificationInterfaceTest, PitchMeanModelReachesItsTarget) {
  struct Case {
    float target, expected;
  } cases[] = {{150, 150}, {80, 80}, {0, 100}};
  for (const Case& c : cases) {
    Fixture f({"abcd"});
    SetFloats(f.WordMap(0)->add("word"), "model_f0_mean", {c.target, 0.0f});
    ASSERT_TRUE(f.Run());
    // The modified f0 (the unit's 100 Hz times the factor) in the middle of
    // the word, away from the margins.
    double sum = 0;
    int count = 0;
    for (int s = 1; s < 3; ++s) {
      for (float v : f.Factors(s, "f0")) {
        sum += 100.0 * v;
        ++count;
      }
    }
    ASSERT_GT(count, 0);
    EXPECT_NEAR(sum / count, c.expected, 1.0) << c.target;
  }
  // Out of range: logged and nothing changes.
  Fixture f({"abcd"});
  SetFloats(f.WordMap(0)->add("word"), "model_f0_mean", {450.0f, 0.0f});
  ASSERT_TRUE(f.Run());
  for (int s = 0; s < 4; ++s) {
    for (float v : f.Factors(s, "f0")) EXPECT_FLOAT_EQ(v, 1.0f);
  }
}

TEST(VoiceModificationInterfaceTest, PiecewiseLinearModelFailsAndChangesNothing) {
  Fixture f({"abcd"});
  SetFloats(f.WordMap(0)->add("word"), "model_f0_piecewiselinear",
            {0.0f, 120.0f, 1.0f, 150.0f, 0.0f});
  ASSERT_TRUE(f.Run());
  for (int s = 0; s < 4; ++s) {
    for (float v : f.Factors(s, "f0")) EXPECT_FLOAT_EQ(v, 1.0f);
  }
}

TEST(VoiceModificationInterfaceTest, DurationMeanModelMayEndAtTheLastFrame) {
  Fixture f({"ab", "cd"});
  // 300 ms for the last word, which runs to the end of the utterance.
  SetFloats(f.WordMap(1)->add("word"), "model_dur_mean", {300.0f, 0.0f});
  ASSERT_TRUE(f.Run());
  float duration = 0;
  ASSERT_TRUE(f.utt.words()->tail()->GetFloat("duration", &duration));
  const std::vector<float> dur = f.Factors(3, "dur");
  ASSERT_FALSE(dur.empty());
  EXPECT_NEAR(dur[dur.size() / 2], 0.3f / duration, 1e-3);
}

TEST(VoiceModificationInterfaceTest, SpanRateShortensFasterSpeech) {
  Fixture f({"ab", "cd"});
  ASSERT_TRUE(TreeMap::StringToTreeMap("voicemod.words_per_minute 150.0 ;", &f.params, nullptr));
  TreeMap* span = f.WordMap(0)->add("word")->add("span_0");
  SetFloats(span, "words_per_minute", {200.0f});
  SetFloats(f.WordMap(1)->add("word")->add("span_0"), "end", {0.0f});
  ASSERT_TRUE(f.Run());
  // 150 / 200: a faster rate is a duration factor below 1.
  const std::vector<float> dur = f.Factors(1, "dur");
  ASSERT_FALSE(dur.empty());
  EXPECT_NEAR(dur[0], 0.75f, 1e-4);
}

TEST(VoiceModificationInterfaceTest, CommandsReachTheSpecificationItems) {
  Fixture f({"ab", "-", "cd"});
  // Mute the unit of phoneme "b"; pause 0.2 s at the silence; a pause on a
  // phoneme that is no silence is refused.
  SetFloats(f.WordMap(0)->add("phoneme")->add("1"), "mute_left_unit", {1.0f});
  SetFloats(f.WordMap(1, "voicemod_command")->add("phoneme")->add("0"), "pause", {0.2f});
  SetFloats(f.WordMap(2, "voicemod_command")->add("phoneme")->add("0"), "pause", {0.2f});
  // No factor anywhere: nothing to modify, but the commands are written.
  f.utt.phonemes()->GetNth(1)->features().add("voicemod")->add("mute_left_unit");
  LinguisticStream* specs = f.utt.specifications();
  TreeMap probe;
  EXPECT_TRUE(f.Run());
  const TreeMap* mute = Sub(specs->GetNth(1)->features(), "voicemod_command");
  ASSERT_NE(mute, nullptr);
  EXPECT_TRUE(mute->contains("mute"));
  const TreeMap* right = Sub(specs->GetNth(2)->features(), "voicemod_command");
  ASSERT_NE(right, nullptr);
  float value = 0;
  ASSERT_TRUE(Sub(*right, "pause_duration") != nullptr);
  ASSERT_TRUE(Sub(*right, "pause_duration")->GetVal("right") != nullptr);
  EXPECT_FLOAT_EQ(Sub(*right, "pause_duration")->GetVal("right")->float_value(), 0.1f);
  const TreeMap* left = Sub(specs->GetNth(3)->features(), "voicemod_command");
  ASSERT_NE(left, nullptr);
  EXPECT_FLOAT_EQ(Sub(*left, "pause_duration")->GetVal("left")->float_value(), 0.1f);
  // "c" is no silence: its pause reaches nothing beyond the silence's.
  const TreeMap* after = Sub(specs->GetNth(4)->features(), "voicemod_command");
  EXPECT_EQ(after, nullptr);
  (void)value;
}

TEST(VoiceModificationInterfaceTest, NoModificationReturnsFalseAfterWritingCommands) {
  Fixture f({"-", "ab"});
  SetFloats(f.WordMap(0, "voicemod_command")->add("phoneme")->add("0"), "pause", {0.4f});
  EXPECT_FALSE(f.Run());
  const TreeMap* command =
      Sub(f.utt.specifications()->GetNth(0)->features(), "voicemod_command");
  ASSERT_NE(command, nullptr);
  EXPECT_NE(Sub(*command, "pause_duration"), nullptr);
}

TEST(VoiceModificationInterfaceTest, SyllableLevelReachesItsSyllableOnly) {
  LinguisticUtterance utt;
  testing_util::UtteranceBuilder b(&utt);
  b.Phrase("p");
  b.Token("w");
  LinguisticItem* word = b.Word("w");
  LinguisticItem* first = b.Syllable("0");
  b.Phoneme("a");
  LinguisticItem* second = b.Syllable("1");
  b.Phoneme("b");
  SetFloats(word->features().add("voicemod")->add("syllable")->add("1"), "f0", {2.0f});
  VoiceModSetFromWordLevel("voicemod", &utt);
  EXPECT_FALSE(first->contains("voicemod"));
  ASSERT_TRUE(second->contains("voicemod"));
  EXPECT_EQ(FloatsOf(*Sub(second->features(), "voicemod"), "f0"), std::vector<float>({2.0f}));
  EXPECT_FALSE(word->contains("voicemod")) << "an emptied word map goes";
}

TEST(VoiceModificationInterfaceTest, ParameterMergeAndMissingParameters) {
  {
    Fixture f({"ab"});
    SetFloats(f.WordMap(0)->add("word"), "f0", {1.5f});
    // The sentence's own value overrides the engine's.
    ASSERT_TRUE(TreeMap::StringToTreeMap("voicemod.constrains.max_factor 1.2 ;", &f.params,
                                         nullptr));
    TreeMap* own = f.utt.mutable_sentence_controls()->add("voicemod")->add("constrains");
    own->set_val("max_factor", Val::StringToVal("1.4"));
    own->set_val("clipping", Val::StringToVal("true"));
    ASSERT_TRUE(f.Run());
    for (int s = 0; s < 2; ++s) {
      for (float v : f.Factors(s, "f0")) EXPECT_LE(v, 1.4f + 1e-6f);
    }
    EXPECT_FLOAT_EQ(f.Factors(1, "f0")[0], 1.4f);
  }
  {
    Fixture f({"ab"});
    f.params.Clear();
    SetFloats(f.WordMap(0)->add("word"), "f0", {1.5f});
    EXPECT_FALSE(f.Run()) << "neither side has voicemod parameters";
  }
}

TEST(VoiceModificationInterfaceTest, SoftFailuresInsteadOfFatalLookups) {
  {
    // A unit without its path map.
    Fixture f({"ab"});
    SetFloats(f.WordMap(0)->add("word"), "f0", {1.5f});
    f.utt.specifications()->GetNth(1)->features().Erase("path_0");
    EXPECT_FALSE(f.Run());
  }
  {
    // Diagnostics on: the dumps write nothing, the tracks are still made.
    Fixture f({"ab"});
    ASSERT_TRUE(
        TreeMap::StringToTreeMap("voicemod.output_diagnostics true ;", &f.params, nullptr));
    SetFloats(f.WordMap(0)->add("word"), "f0", {1.5f});
    EXPECT_TRUE(f.Run());
    EXPECT_FALSE(f.Factors(1, "f0").empty());
  }
}

TEST(VoiceModificationInterfaceTest, ConstraintsAndCombination) {
  FactorMap target = {{"f0", {2.0f, 1.0f}}, {"jitter", {0.1f, 0.1f}}};
  const FactorMap source = {{"random_f0", {1.5f, 2.0f}}, {"jitter", {0.1f, 0.2f}},
                            {"dur", {3.0f, 3.0f}}};
  VoiceModificationInterface::ModulateModificationFactors(source, &target);
  EXPECT_EQ(target["f0"], std::vector<float>({3.0f, 2.0f}));
  EXPECT_NEAR(target["jitter"][1], 0.3f, 1e-6);
  EXPECT_EQ(target["dur"], std::vector<float>({3.0f, 3.0f}));
  EXPECT_EQ(VoiceModificationInterface::GetNeutralFactorValue("random_shimmer"), 0.0f);
  EXPECT_EQ(VoiceModificationInterface::GetNeutralFactorValue("power"), 1.0f);
  // Log companding of a track with extremes 0.25 and 1.5 against [0.5, 2]:
  // raised to the power ln 0.5 / ln 0.25 = 0.5.
  Fixture f({"ab"});
  ASSERT_TRUE(TreeMap::StringToTreeMap("voicemod.constrains.companding \"log\" ;", &f.params,
                                       nullptr));
  SetFloats(f.WordMap(0)->add("word"), "f0", {0.2f, 0.25f, 0.6f, 1.5f});
  ASSERT_TRUE(f.Run());
  float low = 10;
  for (int s = 0; s < 2; ++s) {
    for (float v : f.Factors(s, "f0")) low = std::min(low, v);
  }
  EXPECT_NEAR(low, 0.5f, 1e-4);
}

}  // namespace
}  // namespace voicemod
}  // namespace sonel
}  // namespace speech
