/*
 * Pins down the exact label text that HmmLabelGenerator builds, the errors it logs and what a
 * failed run leaves behind. Small helpers turn text protos and name lists into features, feature
 * data and utterances. The table tests go through Label, which calls AddNameAndContextualFeatures
 * directly, while the later tests run Add on whole utterances in the pipeline and the
 * module-system form. Labels are compared character by character, so a changed code, separator or
 * number format fails here.
 */
#include "speech/tts/engine/hmm/labels/hmm_label_generator.h"

#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;

// Text that does not parse fails the test without stopping it, because EXPECT_TRUE is not fatal,
// so later expectations may fail as a consequence. Empty text parses and sets nothing.
HmmFeatures Features(const std::string& text) {
  HmmFeatures features;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &features)) << text;
  return features;
}

// The text groups values by type and names no features, as in "int_features: 1"; which feature a
// value belongs to follows from its order within the type.
FeatureData Data(const std::string& text) {
  FeatureData data;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &data)) << text;
  return data;
}

// Specifications named `names`, each under its own phoneme (vowel when the
// name starts with a vowel letter), all with the same feature data.
Utterance MakeUtterance(const std::vector<std::string>& names, const std::string& data) {
  Utterance utterance;
  for (size_t i = 0; i < names.size(); ++i) {
    Phoneme* phoneme = utterance.mutable_linguistic()->add_phonemes();
    phoneme->set_name(names[i]);
    // Only the first letter counts: the diphone "a-t" makes a vowel, while "t-sil" and "sil" do
    // not, so silence has to be recognised by other means than this flag.
    phoneme->set_vowel(std::string("aeiou").find(names[i][0]) != std::string::npos);
  }
  SpecificationHelper helper(&utterance, Specification::PARAMETRIC_SYNTHESIS);
  for (size_t i = 0; i < names.size(); ++i) {
    Specification* spec = helper.AppendWithoutLinks();
    spec->set_name(names[i]);
    spec->mutable_links()->set_parent(static_cast<int>(i));
    *spec->mutable_feature_data() = Data(data);
  }
  return utterance;
}

// Labels one position without building an utterance. The text comes back even when the call fails,
// so a test must look at `ok` too.
std::string Label(const std::string& features, const std::vector<std::string>& names,
                  int pos, const std::string& data, bool* ok) {
  std::string label;
  *ok = HmmLabelGenerator::AddNameAndContextualFeatures(pos, names, Features(features),
                                                        Data(data), &label);
  return label;
}

// In "neighbours", position 1 of x-a, a-b, b-c-d gives "^x-a__b+d=": x comes from the left name,
// the unit's own '-' becomes "__", and d follows the last '-' of the right name. A neighbour
// beyond either end reads "sil"; with context_size 2 that can happen on both sides at once, as in
// "<sil^sil-p+q=sil>".
TEST(HmmLabelGeneratorTest, Codes) {
  // A code is built from parts: "/p1sst0:1:" is p1 for s_position -1, s for the syllable stream,
  // the tag st, 0 for DIPHONE_LEFT, then the value 1. With unit_type PHONE the 0 disappears. An
  // s_position of 2 gives n2, an unset one gives no prefix, and a custom feature shows its tag
  // alone.
  struct Case {
    const char* what;
    const char* features;
    std::vector<std::string> names;
    int pos;
    const char* data;
    const char* label;
  } cases[] = {
      {"empty feature set", "", {"a-b"}, 0, "", "^sil-a__b+sil="},
      {"neighbours", "", {"x-a", "a-b", "b-c-d"}, 1, "", "^x-a__b+d="},
      {"quinphone", "context_size: 2", {"p", "q", "r", "s", "t"}, 2, "", "<p^q-r+s=t>"},
      {"quinphone at the start", "context_size: 2", {"p", "q"}, 0, "", "<sil^sil-p+q=sil>"},
      {"previous syllable, diphone left",
       "feature { regexp_tag: 'st' type: INT nf { feature: 'stress' stream: 'syllable' "
       "s_position: -1 diphone_direction: DIPHONE_LEFT } }",
       {"a"}, 0, "int_features: 1", "^sil-a+sil=/p1sst0:1:"},
      {"previous syllable, phone units",
       "unit_type: PHONE feature { regexp_tag: 'st' type: INT nf { feature: 'stress' "
       "stream: 'syllable' s_position: -1 diphone_direction: DIPHONE_LEFT } }",
       {"a"}, 0, "int_features: 1", "^sil-a+sil=/p1sst:1:"},
      {"stress -1",
       "feature { regexp_tag: 'st' type: INT nf { feature: 'stress' stream: 'syllable' } }",
       {"a"}, 0, "int_features: -1", "^sil-a+sil=/sst:sil:"},
      {"next word, special characters",
       "feature { regexp_tag: 'w' type: STRING nf { feature: 'x' stream: 'word' "
       "s_position: 2 } }",
       {"a"}, 0, "string_features: \"a-b#c'd*e?f\"", "^sil-a+sil=/n2ww:a_b|c~def:"},
      {"custom, bool and float",
       "feature { regexp_tag: 'c' type: BOOL custom: 'cf' } "
       "feature { regexp_tag: 'f' type: FLOAT nf { feature: 'y' stream: 'phrase' } }",
       {"a"}, 0, "bool_features: true float_features: 0.25", "^sil-a+sil=/c:1:/pf:0.25:"},
      {"phoneme feature without tag and 'name' are skipped but use their values",
       "feature { type: STRING nf { feature: 'z' stream: 'phoneme' } } "
       "feature { regexp_tag: 'n' type: STRING nf { feature: 'name' stream: 'phrase' } } "
       "feature { regexp_tag: 'u' type: STRING nf { feature: 'v' stream: 'utterance' } }",
       {"a"}, 0, "string_features: ['s1', 's2', 's3']", "^sil-a+sil=/uu:s3:"},
      {"supra-segmental", "is_supra_segmental: true feature { regexp_tag: 'c' custom: 'k' }",
       {"a"}, 0, "bool_features: false", "/c:0:"},
  };
  // Values are used up in order even by features that write no field. Of 's1', 's2' and 's3', the
  // untagged phoneme feature takes the first and 'name' the second, so 'u' shows s3; if skipped
  // features left their values in place, it would show s1.
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(Label(c.features, c.names, c.pos, c.data, &ok), c.label) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
}

TEST(HmmLabelGeneratorTest, Errors) {
  // The two-feature cases supply two values, so a wrong value count cannot be what fails. The
  // identity "word-0-0-k" does not include the tag, which is why one feature under the tags a and
  // b still counts as duplicated.
  struct Case {
    const char* what;
    const char* features;
    const char* data;
    const char* message;
  } cases[] = {
      {"context size", "context_size: 3", "", "Context \"3\" not supported"},
      {"missing tag", "feature { type: INT nf { feature: 'k' stream: 'word' } }",
       "int_features: 1", "Missing regexp_tag for feature \""},
      {"duplicated feature",
       "feature { regexp_tag: 'a' type: INT nf { feature: 'k' stream: 'word' } } "
       "feature { regexp_tag: 'b' type: INT nf { feature: 'k' stream: 'word' } }",
       "int_features: [1, 2]", "Current feature is duplicated \"word-0-0-k\""},
      {"tag on two features",
       "feature { regexp_tag: 'a' type: INT nf { feature: 'k' stream: 'word' } } "
       "feature { regexp_tag: 'a' type: INT nf { feature: 'j' stream: 'word' } }",
       "int_features: [1, 2]",
       "Current regexp_tag is assigned to different features \"word-0-0-k\" and "
       "\"word-0-0-j\""},
      {"values left", "feature { regexp_tag: 'a' type: INT nf { feature: 'k' } }",
       "int_features: [1, 2]", "Unused int feature"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps a message from an earlier case from satisfying a later
    // search.
    ScopedLogCapture capture;
    bool ok = true;
    Label(c.features, {"a"}, 0, c.data, &ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << "\n"
                                                                  << capture.Text();
  }
}

TEST(HmmLabelGeneratorTest, AddLabelsEverySpecification) {
  // The outer diphones lack one neighbour and get "sil" there; the middle one takes k from "k-a"
  // and sil from "t-sil". The data are empty because the feature set is, and left-over values
  // would be an error.
  Utterance utterance = MakeUtterance({"k-a", "a-t", "t-sil"}, "");
  ASSERT_TRUE(HmmLabelGenerator::Add(Features(""), Specification::PARAMETRIC_SYNTHESIS,
                                     &utterance));
  SpecificationHelper helper(utterance, Specification::PARAMETRIC_SYNTHESIS);
  EXPECT_EQ(helper.Get(0).model_name(), "^sil-k__a+t=");
  EXPECT_EQ(helper.Get(1).model_name(), "^k-a__t+sil=");
  EXPECT_EQ(helper.Get(2).model_name(), "^a-t__sil+sil=");
}

TEST(HmmLabelGeneratorTest, SupraSegmentalLabelsOnlyVowelsAndSilence) {
  // All three carry a value, so k stays unlabelled because of its phoneme and not for lack of
  // data.
  Utterance utterance = MakeUtterance({"k", "a", "sil"}, "bool_features: true");
  ASSERT_TRUE(HmmLabelGenerator::Add(
      Features("is_supra_segmental: true feature { regexp_tag: 'c' custom: 'k' }"),
      Specification::PARAMETRIC_SYNTHESIS, &utterance));
  SpecificationHelper helper(utterance, Specification::PARAMETRIC_SYNTHESIS);
  EXPECT_FALSE(helper.Get(0).has_supra_segmental_model_name());
  EXPECT_EQ(helper.Get(1).supra_segmental_model_name(), "/c:1:");
  EXPECT_EQ(helper.Get(2).supra_segmental_model_name(), "/c:1:");
  EXPECT_FALSE(helper.Get(1).has_model_name());
}

TEST(HmmLabelGeneratorTest, AddStopsAtTheFirstFailure) {
  Utterance utterance = MakeUtterance({"a", "b"}, "int_features: 4");
  // Both specifications start with the single int 4; the added 5 leaves the second with two values
  // for one int feature.
  SpecificationHelper(&utterance, Specification::PARAMETRIC_SYNTHESIS)
      .GetMutable(1)
      ->mutable_feature_data()
      ->add_int_features(5);
  ScopedLogCapture capture;
  EXPECT_FALSE(HmmLabelGenerator::Add(
      Features("feature { regexp_tag: 'i' type: INT nf { feature: 'k' } }"),
      Specification::PARAMETRIC_SYNTHESIS, &utterance));
  // The log quotes the source text of each failed condition, so renaming an argument in the
  // generator breaks these strings. Both levels must appear: the call made by Add and the one
  // nested inside it.
  EXPECT_NE(capture.Text().find("Error: !(AddNameAndContextualFeatures( spec_pos, names, "
                                "hmm_features, spec->feature_data(), &hmm_name))"),
            std::string::npos)
      << capture.Text();
  EXPECT_NE(capture.Text().find("Error: !(AddContextFeatures(hmm_features, feature_data, "
                                "hmm_name))"),
            std::string::npos);
  SpecificationHelper helper(utterance, Specification::PARAMETRIC_SYNTHESIS);
  EXPECT_EQ(helper.Get(0).model_name(), "^sil-a+b=/i:4:");
  EXPECT_FALSE(helper.Get(1).has_model_name());
}

// Module-system form: syllable 0 holds k and the vowel a, syllable 1 the
// silence; one specification per phoneme and one hung under phoneme 9,
// which does not exist.
sonel::UtteranceP ModuleUtterance(const std::string& data) {
  // Daughter ranges include both ends, so 0 to 1 covers k and a, in agreement with the parent
  // index of each phoneme.
  sonel::UtteranceP proto;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(R"pb(
    syllables { first_daughter: 0 last_daughter: 1 }
    syllables { first_daughter: 2 last_daughter: 2 }
    phonemes { parent: 0 name: "k" }
    phonemes { parent: 0 name: "a" vowel: true }
    phonemes { parent: 1 name: "sil" }
    specifications { parent: 0 name: "k" }
    specifications { parent: 1 name: "a" }
    specifications { parent: 2 name: "sil" }
    specifications { parent: 9 name: "x" }
  )pb", &proto));
  for (sonel::Specification& spec : *proto.mutable_specifications()) {
    *spec.mutable_f() = Data(data);
  }
  return proto;
}

TEST(HmmLabelGeneratorTest, ModuleSystemLabels) {
  const HmmFeatures supra =
      Features("is_supra_segmental: true feature { regexp_tag: 'c' custom: 'k' }");
  sonel::Utterance utterance(ModuleUtterance("bool_features: true"));
  ASSERT_TRUE(HmmLabelGenerator::Add(supra, &utterance));
  const sonel::UtteranceP& proto = utterance.utterance_proto();
  // Only the vowel and the silence, onto their syllables as well.
  EXPECT_FALSE(proto.specifications(0).has_supra_segmental_model_name());
  EXPECT_EQ(proto.specifications(1).supra_segmental_model_name(), "/c:1:");
  EXPECT_EQ(proto.specifications(2).supra_segmental_model_name(), "/c:1:");
  EXPECT_FALSE(proto.specifications(3).has_supra_segmental_model_name());
  EXPECT_EQ(proto.syllables(0).supra_segmental_model_name(), "/c:1:");
  EXPECT_EQ(proto.syllables(1).supra_segmental_model_name(), "/c:1:");
  for (const sonel::Specification& spec : proto.specifications()) {
    EXPECT_FALSE(spec.has_model_name()) << spec.name();
  }

  // Model names, with the syllables' supra-segmental names copied over.
  sonel::UtteranceP marked = ModuleUtterance("");
  // Only the sil specification lies in syllable 1, so it alone may receive "S".
  marked.mutable_syllables(1)->set_supra_segmental_model_name("S");
  sonel::Utterance labelled(marked);
  ASSERT_TRUE(HmmLabelGenerator::Add(Features(""), &labelled));
  const sonel::UtteranceP& out = labelled.utterance_proto();
  // Neighbours come from the specification stream and not from the phonemes, so x is labelled and
  // serves as the right neighbour of sil although its phoneme does not exist.
  const char* const kNames[] = {"^sil-k+a=", "^k-a+sil=", "^a-sil+x=", "^sil-x+sil="};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(out.specifications(s).model_name(), kNames[s]) << s;
  EXPECT_FALSE(out.specifications(1).has_supra_segmental_model_name());
  EXPECT_EQ(out.specifications(2).supra_segmental_model_name(), "S");
  // Parent 9 leads to no phoneme, and hence to no syllable to copy from.
  EXPECT_FALSE(out.specifications(3).has_supra_segmental_model_name());
}

TEST(HmmLabelGeneratorTest, ModuleSystemAddStopsAtTheFirstFailure) {
  sonel::UtteranceP proto = ModuleUtterance("int_features: 4");
  proto.mutable_specifications(1)->mutable_f()->add_int_features(5);
  sonel::Utterance utterance(proto);
  ScopedLogCapture capture;
  EXPECT_FALSE(HmmLabelGenerator::Add(
      Features("feature { regexp_tag: 'i' type: INT nf { feature: 'k' } }"), &utterance));
  EXPECT_NE(capture.Text().find("Error: !(AddNameAndContextualFeatures( spec_pos, names, "
                                "hmm_features, spec->f(), &hmm_name))"),
            std::string::npos)
      << capture.Text();
  EXPECT_EQ(utterance.utterance_proto().specifications(0).model_name(), "^sil-k+a=/i:4:");
  EXPECT_FALSE(utterance.utterance_proto().specifications(1).has_model_name());
  // A null utterance must give false, not a crash.
  EXPECT_FALSE(HmmLabelGenerator::Add(HmmFeatures(), nullptr));
}

TEST(HmmLabelGeneratorTest, ToFeatureSet) {
  FeatureSet set;
  // The third feature has neither nf nor custom and must add nothing, hence the sizes of one
  // below.
  ASSERT_TRUE(HmmLabelGenerator::ToFeatureSet(
      Features("unit_type: PHONE feature { nf { feature: 'a' } } feature { custom: 'c' } "
               "feature { regexp_tag: 'x' }"),
      &set));
  EXPECT_EQ(set.unit_type(), FeatureSet::PHONE);
  // The fatal ASSERT keeps nf(0) from being read on an empty field.
  ASSERT_EQ(set.nf_size(), 1);
  EXPECT_EQ(set.nf(0).feature(), "a");
  ASSERT_EQ(set.custom_size(), 1);
  EXPECT_EQ(set.custom(0), "c");
}

}  // namespace
}  // namespace tts
}  // namespace speech
