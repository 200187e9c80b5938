// Feature data of one small utterance in phone and diphone units, against
// golden files that list every value with the feature it belongs to.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/features/add_specification.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

// Run fills the utterance under this type and Render's SpecificationHelper reads it under the same
// one, so the two calls have to keep sharing this constant.
constexpr Specification::Type kType = Specification::PARAMETRIC_SYNTHESIS;

// The order of the entries is the order of the golden lines: nf first, then custom, then question.
// Adding or moving an entry therefore changes both golden files. The entries yield bool, int and
// string values and no float, so the float list of the feature data is expected to stay empty.
constexpr char kFeatureSet[] = R"pb(
  nf { feature: "name" }
  nf { stream: "phoneme" s_position: -1 feature: "name" }
  nf { stream: "phoneme" feature: "name" }
  nf { stream: "phoneme" s_position: 1 feature: "name" }
  nf { stream: "phoneme" diphone_direction: DIPHONE_LEFT feature: "name" }
  nf { stream: "phoneme" feature: "vowel" }
  nf { stream: "phoneme" feature: "manner" }
  nf { stream: "phoneme" feature: "num_preceding_phonemes_in_syllable" }
  nf { stream: "phoneme" feature: "onset" }
  nf { stream: "syllable" feature: "stress" }
  nf { stream: "syllable" feature: "num_phonemes" }
  nf { stream: "syllable" feature: "vowel_of_syllable" }
  nf { stream: "syllable" feature: "num_preceding_syllables_in_phrase" }
  nf { stream: "word" feature: "id" }
  nf { stream: "word" feature: "word_type" }
  nf { stream: "word" feature: "num_syllables" }
  nf { stream: "word" feature: "num_succeeding_words_in_phrase" }
  nf { stream: "phrase" feature: "num_words" }
  custom: "phrasing"
  custom: "phon_pos"
  custom: "phone_position"
  custom: "sonorant_pollution"
  custom: "num_words_in_sentence"
  custom: "num_syllables_in_sentence"
  question { nf { stream: "phoneme" feature: "vowel" } }
  question { nf { stream: "syllable" feature: "stress" } ival: 1 }
)pb";

// sil | hi: h i, stress 1, FUNCTION | kalo: k a, stress 1 . l o, stress 0,
// CONTENT | sil
Utterance GoldenUtterance() {
  // Word 0 is the leading silence, so "hi" is word 1 and "kalo" is word 2. The phonemes run sil 0,
  // h 1, i 2, k 3, a 4, l 5, o 6, sil 7, which are the numbers shown in the "(phoneme N)"
  // headings.
  Utterance utt = testing::MakeUtterance(
      {testing::Sil(), {"hi", {{1, {"h", "i"}}}},
       {"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}}, testing::Sil()});
  // The two silences are given no lexical syntax here; the word_type feature reads "SILENCE" for a
  // word that has none.
  utt.mutable_linguistic()->mutable_words(1)->set_lexical_syntax(
      LexiconProto::Entry::FUNCTION);
  utt.mutable_linguistic()->mutable_words(2)->set_lexical_syntax(
      LexiconProto::Entry::CONTENT);
  return utt;
}

// "phoneme.name s_position=-1", "custom.phrasing", "question ...".
std::string Label(const NavigationFeature& nf) {
  // An empty stream is labelled "specification" because Navigate treats the two alike. The offsets
  // are added to the label only when they are not zero, which keeps plain features short.
  std::string label = (nf.stream().empty() ? "specification" : nf.stream()) +
                      "." + nf.feature();
  if (nf.position() != 0) label += " position=" + std::to_string(nf.position());
  if (nf.s_position() != 0) {
    label += " s_position=" + std::to_string(nf.s_position());
  }
  if (nf.diphone_direction() == NavigationFeature::DIPHONE_LEFT) {
    label += " left";
  }
  return label;
}

// One line per value, in the order of the feature set, each value taken
// from its list of the feature data; the lists must be used up exactly.
std::string Render(const FeatureSet& feature_set,
                   const LinguisticFeatures& features, const Utterance& utt) {
  const SpecificationHelper helper(utt, kType);
  std::ostringstream out;
  for (int s = 0; s < helper.Size(); ++s) {
    const Specification& spec = helper.Get(s);
    const FeatureData& data = spec.feature_data();
    out << "spec " << s << " " << spec.name() << " (phoneme "
        << GetParent(spec) << ")\n";
    // Feature data keeps one list per value type, so the place of a value in the feature set is
    // lost. One cursor per type restores it: a string, a bool and another string read string 0,
    // bool 0 and string 1. Val::type is the index, so the four type constants must lie within 0 to
    // 3.
    int next[4] = {0, 0, 0, 0};
    // The type of each value comes from computing it once more alone.
    const auto line = [&](const std::string& label,
                          const LinguisticFeatures::Val& val) {
      out << "  " << label << " = ";
      // The cursor moves on even when the value is missing, so a list that is too short also fails
      // the size checks at the end of the specification.
      const int k = next[val.type]++;
      switch (val.type) {
        case BOOL:
          out << (k < data.bool_features_size()
                      ? (data.bool_features(k) ? "true" : "false")
                      : "MISSING");
          break;
        case INT:
          if (k < data.int_features_size()) {
            out << data.int_features(k);
          } else {
            out << "MISSING";
          }
          break;
        case STRING:
          out << (k < data.string_features_size()
                      ? "\"" + data.string_features(k) + "\""
                      : std::string("MISSING"));
          break;
        case FLOAT:
          if (k < data.float_features_size()) {
            out << data.float_features(k);
          } else {
            out << "MISSING";
          }
          break;
      }
      out << "\n";
    };
    LinguisticFeatures::Val val;
    for (const NavigationFeature& nf : feature_set.nf()) {
      // The recomputed value only tells which list to read. The printed value comes from the
      // stored data, so it is the golden comparison that judges it.
      EXPECT_TRUE(features.GetValue(utt, helper, spec, nf, &val));
      line(Label(nf), val);
    }
    for (const std::string& name : feature_set.custom()) {
      EXPECT_TRUE(features.CalculateCustom(
          LinguisticStructureHelper(utt.linguistic()), name, &spec, &val));
      line("custom." + name, val);
    }
    for (const Question& question : feature_set.question()) {
      // Answers to questions are stored as bools, so any bool will do to select the list; the
      // false set here is not what gets printed.
      val.SetBool(false);
      line("question " + question.ShortDebugString(), val);
    }
    // Reading past a list and leaving values over both show up here: three stored ints against two
    // int features give 2 and 3.
    EXPECT_EQ(next[BOOL], data.bool_features_size()) << "spec " << s;
    EXPECT_EQ(next[INT], data.int_features_size()) << "spec " << s;
    EXPECT_EQ(next[STRING], data.string_features_size()) << "spec " << s;
    EXPECT_EQ(next[FLOAT], data.float_features_size()) << "spec " << s;
  }
  return out.str();
}

std::string ReadGolden(const std::string& name) {
  // ctest runs the binary in this directory; ENGINE_SOURCE_DIR, when set,
  // makes the path independent of the working directory.
  const char* source_dir = std::getenv("ENGINE_SOURCE_DIR");
  std::string path =
      std::string(source_dir != nullptr ? source_dir : ".") +
      (source_dir != nullptr ? "/speech/tts/engine/utterance/features/" : "") +
      "testdata/" + name;
  // The path is part of the failure message, as a wrong working directory is otherwise hard to
  // tell from a missing golden.
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(GoldenFeaturesTest, PhoneAndDiphoneUnits) {
  FeatureSet feature_set;
  ASSERT_TRUE(
      google::protobuf::TextFormat::ParseFromString(kFeatureSet, &feature_set));
  Phonology phonology;
  ASSERT_TRUE(phonology.Setup(testing::TestPhonologyDefinitions()));
  LinguisticFeatures features;
  // Render recomputes with its own LinguisticFeatures, so it has to be set up from the same
  // definitions as the phonology that the maker uses.
  features.Setup(phonology.definitions());
  const struct {
    bool diphone;
    const char* golden;
  } kCases[] = {{false, "phone_features.golden"},
                {true, "diphone_features.golden"}};
  // Both cases use the same words and feature set and differ in diphone mode alone. A new maker
  // and a new utterance per case keep the specifications of the first run out of the second.
  for (const auto& c : kCases) {
    AddSpecification maker;
    ASSERT_TRUE(maker.Setup(phonology, feature_set));
    maker.set_diphone_mode(c.diphone);
    Utterance utt = GoldenUtterance();
    ASSERT_TRUE(maker.Run(&utt, kType, false));
    const std::string golden = ReadGolden(c.golden);
    const std::string actual = Render(feature_set, features, utt);
    // The header comment of the golden file is not compared.
    EXPECT_EQ(golden.substr(golden.find("spec 0")), actual)
        << c.golden << " now reads:\n" << actual;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
