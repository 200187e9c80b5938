/*
 * Runs AddSpecification on small utterances, mostly a silence, the word "hi" and a silence, and
 * compares the outcome with short strings. Specs, PhonemeChildren and Timing flatten names, links
 * and times so that one literal in a case table can hold the whole expected stream. SetUpMaker
 * prepares a maker with a one-feature set and the three mode flags. The failing cases also check
 * what is left behind: a refusal leaves the utterance unchanged byte for byte, while a failure
 * during timing or features keeps the units already added.
 */
#include "speech/tts/engine/utterance/features/add_specification.h"

#include <sstream>
#include <string>
#include <vector>

#include <android/host_log_sink.h>
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

using testing::MakeUtterance;
using testing::Sil;

// Specs and Timing read this stream only, so a run with another type has to be checked some other
// way.
constexpr Specification::Type kType = Specification::PARAMETRIC_SYNTHESIS;

// sil | hi: h i | sil, with the given phoneme times.
Utterance SilHiSil(const std::vector<std::pair<float, float>>& times = {}) {
  Utterance utt = MakeUtterance({Sil(), {"hi", {{1, {"h", "i"}}}}, Sil()});
  // Phoneme i takes entry i, so at most four pairs may be given. An empty list leaves all times
  // unset, which is enough for tests without timing.
  for (size_t i = 0; i < times.size(); ++i) {
    Phoneme* phoneme = utt.mutable_linguistic()->mutable_phonemes(i);
    phoneme->set_start(times[i].first);
    phoneme->set_end(times[i].second);
  }
  return utt;
}

// "name^parent" per specification.
std::string Specs(const Utterance& utt) {
  const SpecificationHelper helper(utt, kType);
  std::ostringstream out;
  for (int i = 0; i < helper.Size(); ++i) {
    const Specification& spec = helper.Get(i);
    // A space follows each unit, so a non-empty expected string ends in one too.
    out << spec.name() << "^" << GetParent(spec) << " ";
  }
  return out.str();
}

// "first,last" child links per phoneme.
std::string PhonemeChildren(const Utterance& utt) {
  std::ostringstream out;
  for (const Phoneme& phoneme : utt.linguistic().phonemes()) {
    // A phoneme without links prints as -1,-1, which is how the first phoneme looks in diphone
    // mode.
    out << GetFirstChild(phoneme) << "," << GetLastChild(phoneme) << " ";
  }
  return out.str();
}

// "start-mid-end" per specification, "_" for an absent time.
std::string Timing(const Utterance& utt) {
  const SpecificationHelper helper(utt, kType);
  std::ostringstream out;
  for (int i = 0; i < helper.Size(); ++i) {
    const TimingInfo& t = helper.Get(i).voice_building().timing();
    // Presence is tested instead of the value, because an unset time reads as 0 and would look
    // like a real start at 0.
    const auto time = [&out](bool has, float value) {
      if (has) {
        // The stream's default of six significant digits hides float rounding, so 0.5f - 0.1f
        // prints as 0.4.
        out << value;
      } else {
        out << "_";
      }
    };
    time(t.has_start_seconds(), t.start_seconds());
    out << "-";
    time(t.has_mid_seconds(), t.mid_seconds());
    out << "-";
    time(t.has_end_seconds(), t.end_seconds());
    out << " ";
  }
  return out.str();
}

class AddSpecificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a loaded
    // phonology.
    ASSERT_TRUE(phonology_.Setup(testing::TestPhonologyDefinitions()));
  }
  // A maker with a one-feature set (the phoneme name).
  void SetUpMaker(AddSpecification* maker, bool diphone, bool timing,
                  bool trim) {
    FeatureSet feature_set;
    // No s_position is set, so the feature describes the unit's own phoneme and not a neighbour.
    NavigationFeature* nf = feature_set.add_nf();
    nf->set_stream("phoneme");
    nf->set_feature("name");
    // A failing ASSERT returns from this helper only; the calling test would go on with the mode
    // flags still at their defaults.
    ASSERT_TRUE(maker->Setup(phonology_, feature_set));
    maker->set_diphone_mode(diphone);
    maker->set_add_timing(timing);
    maker->set_trim_silence(trim);
  }
  Phonology phonology_;
};

TEST_F(AddSpecificationTest, PhoneAndDiphoneStreams) {
  const struct {
    const char* what;
    Utterance utt;
    bool diphone;
    const char* specs;
    const char* children;
  } kCases[] = {
      {"one unit per phoneme", SilHiSil(), false, "sil^0 h^1 i^2 sil^3 ",
       "0,0 1,1 2,2 3,3 "},
      {"one unit per pair, under the right phoneme", SilHiSil(), true,
       "sil-h^1 h-i^2 i-sil^3 ", "-1,-1 0,0 1,1 2,2 "},
      {"a single phoneme makes no diphone",
       MakeUtterance({{"a", {{1, {"a"}}}}}), true, "", "-1,-1 "},
      {"no phonemes, no phones", Utterance(), false, "", ""},
  };
  for (const auto& c : kCases) {
    AddSpecification maker;
    SetUpMaker(&maker, c.diphone, false, false);
    // Run changes its argument and the case table is const, so each case works on a copy.
    Utterance utt = c.utt;
    ASSERT_TRUE(maker.Run(&utt, kType, false)) << c.what;
    EXPECT_EQ(Specs(utt), c.specs) << c.what;
    EXPECT_EQ(PhonemeChildren(utt), c.children) << c.what;
    const SpecificationHelper helper(utt, kType);
    for (int i = 0; i < helper.Size(); ++i) {
      // The one feature is the name of the unit's phoneme (the right one).
      EXPECT_EQ(helper.Get(i).feature_data().ShortDebugString(),
                "string_features: \"" +
                    utt.linguistic().phonemes(GetParent(helper.Get(i))).name() +
                    "\"")
          << c.what;
      EXPECT_EQ(GetOwnIndex(helper.Get(i)), i) << c.what;
      // With timing off the message must be absent, not merely empty.
      EXPECT_FALSE(helper.Get(i).has_voice_building()) << c.what;
    }
  }
}

TEST_F(AddSpecificationTest, Timing) {
  // Half a second of silence at each end, well over the 0.1 s that trimming keeps, so both ends
  // get cut.
  std::vector<std::pair<float, float>> long_silences = {
      {0.0f, 0.5f}, {0.5f, 0.6f}, {0.6f, 0.7f}, {0.7f, 1.2f}};
  // The silences last 0.08 s and 0.05 s, both under the limit, so trimming must change nothing.
  std::vector<std::pair<float, float>> short_silence = {
      {0.0f, 0.08f}, {0.08f, 0.2f}, {0.2f, 0.3f}, {0.3f, 0.35f}};
  // The middles of these phonemes are 0.2, 0.5, 0.8 and 1.5, which are the outer edges of the
  // three expected diphones; the mid times are the phoneme ends 0.4, 0.6 and 1.
  std::vector<std::pair<float, float>> even = {
      {0.0f, 0.4f}, {0.4f, 0.6f}, {0.6f, 1.0f}, {1.0f, 2.0f}};
  // For the trimmed diphones the phoneme middles are 0.25, 0.55, 0.65 and 0.95. The first start
  // moves from 0.25 to 0.4, which is 0.1 before h begins, and the last end moves from 0.95 to 0.8,
  // which is 0.1 after the final silence begins.
  const struct {
    const char* what;
    std::vector<std::pair<float, float>> times;
    bool diphone, trim, central;
    // With the central state chosen, the cut in h moves from 0.5 to 0.475, halfway between the
    // first two values. Neighbouring diphones share the cut, so the end of sil-h and the start of
    // h-i change together.
    std::vector<float> h_state_boundaries;
    const char* timing;
  } kCases[] = {
      {"phones keep the phoneme times", long_silences, false, false, false, {},
       "0-_-0.5 0.5-_-0.6 0.6-_-0.7 0.7-_-1.2 "},
      {"phones with long silences trimmed", long_silences, false, true, false, {},
       "0.4-_-0.5 0.5-_-0.6 0.6-_-0.7 0.7-_-0.8 "},
      {"a short leading silence is kept", short_silence, false, true, false, {},
       "0-_-0.08 0.08-_-0.2 0.2-_-0.3 0.3-_-0.35 "},
      {"diphones from phoneme middles", even, true, false, false, {0.45f, 0.5f, 0.55f},
       "0.2-0.4-0.5 0.5-0.6-0.8 0.8-1-1.5 "},
      {"diphones with silences trimmed", long_silences, true, true, false, {},
       "0.4-0.5-0.55 0.55-0.6-0.65 0.65-0.7-0.8 "},
      {"central state boundaries", even, true, false, true, {0.45f, 0.5f, 0.55f},
       "0.2-0.4-0.475 0.475-0.6-0.8 0.8-1-1.5 "},
  };
  for (const auto& c : kCases) {
    AddSpecification maker;
    SetUpMaker(&maker, c.diphone, true, c.trim);
    Utterance utt = SilHiSil(c.times);
    // Phoneme 1 is h. The other phonemes get no state boundaries, so their cuts follow from start
    // and end alone, whatever the central flag says.
    for (float b : c.h_state_boundaries) {
      utt.mutable_linguistic()->mutable_phonemes(1)->add_aligner_state_boundaries(b);
    }
    ASSERT_TRUE(maker.Run(&utt, kType, c.central)) << c.what;
    EXPECT_EQ(Timing(utt), c.timing) << c.what;
  }
}

TEST_F(AddSpecificationTest, TimedDiphonesNeedTwoPhonemes) {
  Utterance one = MakeUtterance({{"a", {{1, {"a"}}}}});
  // Zero length does no harm here: the return for fewer than two phonemes comes before any
  // boundary is computed.
  one.mutable_linguistic()->mutable_phonemes(0)->set_start(0.5f);  // Empty.
  one.mutable_linguistic()->mutable_phonemes(0)->set_end(0.5f);
  for (Utterance utt : {Utterance(), one}) {
    AddSpecification maker;
    SetUpMaker(&maker, true, true, true);
    EXPECT_TRUE(maker.Run(&utt, kType, true));
    EXPECT_EQ(Specs(utt), "");
  }
}

TEST_F(AddSpecificationTest, FailingBoundaryKeepsTheUnitsSoFar) {
  AddSpecification maker;
  SetUpMaker(&maker, true, true, false);
  Utterance utt = SilHiSil({{0.0f, 0.4f}, {0.4f, 0.6f}, {0.6f, 1.0f}, {1.0f, 2.0f}});
  Phoneme* i = utt.mutable_linguistic()->mutable_phonemes(2);
  // State boundaries that run backwards, 0.8 and then 0.7, make the boundary calculation fail for
  // phoneme 2, the right half of the second pair.
  i->add_aligner_state_boundaries(0.8f);
  i->add_aligner_state_boundaries(0.7f);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(maker.Run(&utt, kType, false));
  // h-i is listed although its own boundary failed, because a unit is appended before its boundary
  // is computed. The third pair was never begun.
  EXPECT_EQ(Specs(utt), "sil-h^1 h-i^2 ");
  EXPECT_NE(capture.Text().find(
                "ERROR: Error: !(AddSpecificationStream(utt, specification_type, "
                "use_central_state_mid))"),
            std::string::npos)
      << capture.Text();
}

TEST_F(AddSpecificationTest, RefusedUtterancesAreLeftAlone) {
  const struct {
    const char* what;
    void (*spoil)(Utterance* utt);
    Specification::Type type;
    const char* error;
  } kCases[] = {
      {"a broken structure",
       [](Utterance* utt) {
         // Phoneme 1 now names the silence syllable as its parent while syllable 1 still lists it
         // as a child, so the two directions of the links disagree.
         utt->mutable_linguistic()->mutable_phonemes(1)->mutable_links()->set_parent(0);
       },
       kType, "ERROR: Error: !(helper.CheckIntegrity())"},
      {"a child link outside the phonemes",
       [](Utterance* utt) {
         // The utterance has four phonemes, so index 40 points past the end.
         utt->mutable_linguistic()->mutable_syllables(1)->mutable_links()->set_last_child(40);
       },
       kType, "ERROR: Error: !(helper.CheckIntegrity())"},
      {"a stream already filled",
       [](Utterance* utt) {
         // One unit is enough to count as filled, whatever it holds.
         SpecificationHelper(utt, kType).AppendWithoutLinks()->set_name("old");
       },
       kType, "ERROR: Error: !(spec_helper.Empty())"},
      {"no stream type", [](Utterance*) {}, Specification::NONE,
       "ERROR: Specification type not supported"},
  };
  for (const auto& c : kCases) {
    AddSpecification maker;
    SetUpMaker(&maker, false, false, false);
    Utterance utt = SilHiSil();
    c.spoil(&utt);
    // Taken after the spoiling, so that only changes made by Run would show up as a difference.
    const std::string before = utt.SerializeAsString();
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(maker.Run(&utt, c.type, false)) << c.what;
    EXPECT_EQ(utt.SerializeAsString(), before) << c.what;
    EXPECT_NE(capture.Text().find(c.error), std::string::npos)
        << c.what << ": " << capture.Text();
  }
}

TEST_F(AddSpecificationTest, SecondRunAddsNothing) {
  AddSpecification maker;
  SetUpMaker(&maker, false, false, false);
  Utterance utt = SilHiSil();
  ASSERT_TRUE(maker.Run(&utt, kType, false));
  // This snapshot includes the units and features of the first run, so it would also reveal
  // features appended a second time.
  const std::string before = utt.SerializeAsString();
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(maker.Run(&utt, kType, false));
  EXPECT_EQ(utt.SerializeAsString(), before);
  EXPECT_NE(capture.Text().find("ERROR: Error: !(spec_helper.Empty())"),
            std::string::npos);
  // Another stream type is still free.
  EXPECT_TRUE(maker.Run(&utt, Specification::UNIT_SELECTION, false));
}

TEST_F(AddSpecificationTest, FailingFeatureEndsTheRun) {
  AddSpecification maker;
  FeatureSet feature_set;
  feature_set.add_custom("phone_position");
  ASSERT_TRUE(maker.Setup(phonology_, feature_set));
  Utterance utt = SilHiSil();
  // Phoneme 2 was the i, the one vowel of the word. After the rename its syllable has none, and
  // phone_position cannot be computed there.
  utt.mutable_linguistic()->mutable_phonemes(2)->set_name("t");  // No vowel.
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(maker.Run(&utt, kType, false));
  const SpecificationHelper helper(utt, kType);
  // All four units exist despite the failure, because the stream is finished before the first
  // feature is computed.
  ASSERT_EQ(helper.Size(), 4);
  EXPECT_EQ(helper.Get(0).feature_data().ShortDebugString(),
            "string_features: \"sil\"");
  // CalculateFeatures creates the message through mutable_feature_data() before computing
  // anything, so its absence shows that unit 2 was never reached: the run ended at unit 1, the h
  // of the same syllable.
  EXPECT_FALSE(helper.Get(2).has_feature_data());
  const std::string text = capture.Text();
  // The failure is logged at each level on the way out, first by CalculateFeatures and then by
  // Run, so both lines are looked for.
  EXPECT_NE(text.find("ERROR: Error: !(linguistic_features_->CalculateFeatureSet( "
                      "utt, spec_helper, spec_helper.Get(spec_index), "
                      "*feature_set_, spec_helper.GetMutable(spec_index)->"
                      "mutable_feature_data()))"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ERROR: Error: !(CalculateFeatures(utt, specification_type, i))"),
            std::string::npos)
      << text;
}

TEST_F(AddSpecificationTest, FeaturesNeedSetup) {
  AddSpecification maker;
  Utterance utt = SilHiSil();
  android_host::ScopedLogCapture capture;
  // The stream itself can be built without Setup; the run fails at the features of the first unit.
  EXPECT_FALSE(maker.Run(&utt, kType, false));
  EXPECT_NE(capture.Text().find("set-up calculator"), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
