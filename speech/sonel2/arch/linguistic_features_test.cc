// The module-system linguistic features over one small utterance: every
// level for a present and an absent item, the custom features, navigation
// edge cases, links that lead nowhere, questions, and the feature data of
// the pipeline's golden utterance against the pipeline calculator's.
#include "speech/sonel2/arch/linguistic_features.h"

#include <android/host_log_sink.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel2/arch/linguistic_features_test_util.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::SonelLogCapture;
using Val = LinguisticFeatures::Val;
namespace tt = tts::testing;

// Words: 0 sil | 1 hi: h i (1) | 2 kalo: k a (1) . l o (0) | 3 sil |
//        4 to: t o (2) | 5 sil
// Syllables 0 sil, 1 hi, 2 ka, 3 lo, 4 sil, 5 to, 6 sil; phonemes 0 sil,
// 1 h, 2 i, 3 k, 4 a, 5 l, 6 o, 7 sil, 8 t, 9 o, 10 sil; specification i
// hangs under phoneme i.
struct Row {
  // Index of the starting specification. Specification i hangs under phoneme i in the fixture, so
  // 4 also means phoneme 4, the "a" of "kalo".
  int spec;
  // A NavigationFeature in protobuf text form. Offsets left out read 0, so a short row reads the
  // item the specification itself belongs to.
  const char* nf;
  // The type tag and the value as Render prints them, or "FAILED". With the tag in the text, a
  // feature that returns INT 0 cannot pass where BOOL false is due.
  const char* expected;
};

// Builds the utterance drawn above for the tests that use it. Googletest makes a new fixture
// object per test, so a test may edit utt_ through its pointers without disturbing the others.
class ModuleFeaturesTest : public ::testing::Test {
 protected:
  // Runs each row through Value. EXPECT_EQ lets the loop go on after a mismatch, so one run
  // reports all the rows that differ, each with its specification and feature text.
  void CheckRows(const Row* rows, size_t count) {
    for (size_t r = 0; r < count; ++r) {
      EXPECT_EQ(Value(rows[r].spec, rows[r].nf), rows[r].expected)
          << "spec " << rows[r].spec << ": " << rows[r].nf;
    }
  }

  // The order matters: ModuleUtterance needs phonology_ set up, the extra word fields are merged
  // into its result, and only the finished proto is copied into utt_. An ASSERT that fails here
  // ends SetUp, and googletest then skips the test body.
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(tt::TestPhonologyDefinitions()));
    ASSERT_TRUE(features_.Setup(tt::TestPhonologyDefinitions()));
    tts::Utterance with_specs;
    UtteranceP proto;
    // The empty FeatureSet leaves the calculating to the tests. The `false` asks for phone units,
    // as the `diphone` argument of the golden test shows, which gives one specification per
    // phoneme and so the numbering above.
    ASSERT_TRUE(testing_util::ModuleUtterance(
        tt::MakeUtterance({tt::Sil(),
                           {"hi", {{1, {"h", "i"}}}},
                           {"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}},
                           tt::Sil(),
                           {"to", {{2, {"t", "o"}}}},
                           tt::Sil()}),
        phonology_, tts::FeatureSet(), false, &with_specs, &proto));
    // The entries match the words by position, so the empty `words {}` are needed as place
    // holders: without the first one, the fields meant for "hi" would land on the silence before
    // it. The `head: 4` of "kalo" is likewise a word index, that of "to". Word 5 gets no entry.
    ASSERT_TRUE(google::protobuf::TextFormat::MergeFromString(R"pb(
      words {}
      words {
        lexical_syntax: FUNCTION
        syntax { dependency_data { boundary_strength_to_right: 0.8 } }
      }
      words {
        lexical_syntax: CONTENT
        variant: "v1"
        prominence { prominence_level: ACCENT prominence_type: STANDARD }
        syntax {
          category: "NN"
          tag: "n"
          contains_nucleus: true
          dependency_data { head: 4 label: "obj" depth: 2 }
        }
        lm_score { unigram: -2.5 }
      }
      words {}
      words { intonation_type: WH_QUESTION }
    )pb", &extra_));
    // Bounded by extra_, which has five entries for six words; an entry beyond the words of the
    // proto would index out of range.
    for (int w = 0; w < extra_.words_size(); ++w) {
      // MergeFrom writes only the fields set in the extra entry, so the ids and links that
      // ModuleUtterance filled in stay.
      proto.mutable_words(w)->MergeFrom(extra_.words(w));
    }
    // This is a copy, so later edits have to go through utt_; a merge into `proto` after this
    // point would not reach the tests.
    utt_.mutable_utterance_proto()->CopyFrom(proto);
  }

  // "TYPE value" of the navigation feature from specification `spec`.
  std::string Value(int spec, const std::string& nf_text) {
    tts::NavigationFeature nf;
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns a string. Text that does not parse is reported and the run goes on
    // with what was read.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(nf_text, &nf)) << nf_text;
    Val val;
    // A failure becomes an ordinary string, so rows can expect it, and `val` is not rendered when
    // no value was produced.
    if (!features_.GetValue(utt_, *utt_.Specification(spec), nf, &val)) return "FAILED";
    return Render(val);
  }

  // Reads only the slot that the type tag selects, since the other slots may hold something older.
  // Floats print with the stream's default six significant digits, so the float nearest 0.8 comes
  // out as "0.8".
  static std::string Render(const Val& val) {
    std::ostringstream out;
    // A type outside these four would leave the text empty, which matches no expected string in
    // the tables.
    switch (val.type) {
      case tts::BOOL:
        out << "BOOL " << (val.bool_value ? "true" : "false");
        break;
      case tts::INT:
        out << "INT " << val.int_value;
        break;
      case tts::STRING:
        out << "STRING \"" << val.string_value << "\"";
        break;
      case tts::FLOAT:
        out << "FLOAT " << val.float_value;
        break;
    }
    return out.str();
  }

  // Used only to build the utterance; features_ sets up a phonology of its own from the same
  // definitions.
  tts::Phonology phonology_;
  LinguisticFeatures features_;
  // The word fields parsed in SetUp, kept apart until they are merged word by word.
  UtteranceP extra_;
  // The utterance under test. The specifications handed to features_ are pointers into it, so an
  // edit made between two calls shows in the next value.
  Utterance utt_;
};

// The count comes from sizeof, so the argument must be the array itself. A pointer to its first
// row would compile but give a wrong count.
#define CHECK_ROWS(rows) CheckRows(rows, sizeof(rows) / sizeof(rows[0]))

// Position 100 leaves the specification stream: the item is absent.
TEST_F(ModuleFeaturesTest, SpecificationAndPhonemeLevels) {
  // "kalo" is k a l o, so "a" has one phoneme before it and two after it in the word, but one and
  // none in its syllable "ka". An absent item still succeeds with a default ("", -1, false or 0);
  // only a name the level does not define, such as 'nasality', fails.
  const Row kRows[] = {
      {4, "feature: 'name'", "STRING \"a\""},
      {4, "stream: 'specification' feature: 'index'", "INT 4"},
      {4, "position: 100 feature: 'name'", "STRING \"\""},
      {4, "position: 100 feature: 'index'", "INT -1"},
      {4, "stream: 'phoneme' feature: 'name'", "STRING \"a\""},
      {4, "stream: 'phoneme' s_position: -1 feature: 'name'", "STRING \"k\""},
      {4, "stream: 'phoneme' feature: 'vowel'", "BOOL true"},
      {4, "stream: 'phoneme' feature: 'height'", "INT 7"},
      {4, "stream: 'phoneme' feature: 'num_preceding_phonemes_in_syllable'", "INT 1"},
      {4, "stream: 'phoneme' feature: 'num_succeeding_phonemes_in_syllable'", "INT 0"},
      {4, "stream: 'phoneme' feature: 'num_preceding_phonemes_in_word'", "INT 1"},
      {4, "stream: 'phoneme' feature: 'num_succeeding_phonemes_in_word'", "INT 2"},
      {4, "stream: 'phoneme' feature: 'onset'", "BOOL false"},
      {4, "stream: 'phoneme' s_position: -1 feature: 'onset'", "BOOL true"},
      {6, "stream: 'phoneme' feature: 'rounded'", "BOOL true"},
      // Outside the stream the phoneme index is s_position - 1.
      {4, "position: 100 stream: 'phoneme' feature: 'name'", "STRING \"\""},
      {4, "position: 100 stream: 'phoneme' feature: 'index'", "INT -1"},
      {4, "position: 100 stream: 'phoneme' feature: 'vowel'", "BOOL false"},
      {4, "position: 100 stream: 'phoneme' feature: 'height'", "INT 0"},
      {4, "position: 100 stream: 'phoneme' feature: 'num_succeeding_phonemes_in_word'", "INT 0"},
      {4, "position: 100 stream: 'phoneme' s_position: 1 feature: 'name'", "STRING \"sil\""},
      {4, "stream: 'phoneme' feature: 'nasality'", "FAILED"},
  };
  CHECK_ROWS(kRows);
}

TEST_F(ModuleFeaturesTest, SyllableLevel) {
  // The first phrase holds syllables 1 to 3 with stresses 1, 1, 0. From "ka" the previous stressed
  // syllable is "hi", 2 - 1 = 1 away, while a search that finds none gives 0. From "lo" the
  // accented neighbour is "ka", hence LEFT and distance 1. An absent syllable reads stress -1,
  // which keeps it apart from an unstressed one, 0.
  const Row kRows[] = {
      {4, "stream: 'syllable' feature: 'name'", "STRING \"ka\""},
      {4, "stream: 'syllable' feature: 'stress'", "INT 1"},
      {4, "stream: 'syllable' feature: 'num_phonemes'", "INT 2"},
      {4, "stream: 'syllable' feature: 'vowel_of_syllable'", "STRING \"a\""},
      {4, "stream: 'syllable' feature: 'num_preceding_syllables_in_phrase'", "INT 1"},
      {4, "stream: 'syllable' feature: 'num_succeeding_syllables_in_phrase'", "INT 1"},
      {4, "stream: 'syllable' feature: 'num_syllables_to_previous_stressed_syllable_in_phrase'",
       "INT 1"},
      // "hi" has no prominence: stressed, not accented.
      {4, "stream: 'syllable' feature: 'num_syllables_to_previous_accented_syllable_in_phrase'",
       "INT 0"},
      {4, "stream: 'syllable' feature: 'num_preceding_stressed_syllables_in_phrase'", "INT 1"},
      {4, "stream: 'syllable' feature: 'num_preceding_accented_syllables_in_phrase'", "INT 0"},
      {4, "stream: 'syllable' feature: 'syllable_prominence_level'", "INT 1"},
      {6, "stream: 'syllable' feature: 'num_syllables_to_previous_accented_syllable_in_phrase'",
       "INT 1"},
      {6, "stream: 'syllable' feature: 'neighboring_accented_syllables'", "STRING \"LEFT\""},
      {6, "stream: 'syllable' feature: 'syllable_prominence_level'", "INT 0"},
      // Stress 2 is stressed but never accented.
      {9, "stream: 'syllable' feature: 'num_succeeding_stressed_syllables_in_phrase'", "INT 0"},
      {2, "stream: 'syllable' feature: 'num_succeeding_stressed_syllables_in_phrase'", "INT 1"},
      {7, "stream: 'syllable' feature: 'neighboring_accented_syllables'", "STRING \"NEITHER\""},
      {7, "stream: 'syllable' feature: 'num_preceding_syllables_in_phrase'", "INT 0"},
      {4, "position: 100 stream: 'syllable' feature: 'name'", "STRING \"\""},
      {4, "position: 100 stream: 'syllable' feature: 'index'", "INT -1"},
      {4, "position: 100 stream: 'syllable' feature: 'stress'", "INT -1"},
      {4, "position: 100 stream: 'syllable' feature: 'tone'", "INT -1"},
      {4, "position: 100 stream: 'syllable' feature: 'num_phonemes'", "INT 0"},
      {4, "position: 100 stream: 'syllable' feature: 'neighboring_accented_syllables'",
       "STRING \"NEITHER\""},
      {4, "stream: 'syllable' feature: 'weight'", "FAILED"},
  };
  CHECK_ROWS(kRows);
}

TEST_F(ModuleFeaturesTest, WordAndPhraseLevels) {
  // 'id_word_type' gives the id of the function word "hi" but the class of the content word
  // "kalo", and "to", which has no lexical syntax, reads SILENCE. Two silence words follow "kalo"
  // and two precede "to", yet both silence counts are 1. A unigram score missing on a present word
  // fails, whereas an absent word reads 0. Phrase offsets count phrases: from "kalo", 1 reaches
  // "to" and -1 finds nothing.
  const Row kRows[] = {
      {4, "stream: 'word' feature: 'id'", "STRING \"kalo\""},
      {4, "stream: 'word' feature: 'variant'", "STRING \"v1\""},
      {4, "stream: 'word' feature: 'lexical_syntax'", "STRING \"CONTENT\""},
      {4, "stream: 'word' s_position: -1 feature: 'word_type'", "STRING \"FUNCTION\""},
      {4, "stream: 'word' s_position: -1 feature: 'id_word_type'", "STRING \"hi\""},
      {4, "stream: 'word' feature: 'id_word_type'", "STRING \"CONTENT\""},
      {8, "stream: 'word' feature: 'lexical_syntax'", "STRING \"SILENCE\""},
      {4, "stream: 'word' feature: 'prominence_level'", "INT 1"},
      {4, "stream: 'word' feature: 'prominence_type'", "STRING \"st\""},
      {4, "stream: 'word' feature: 'num_syllables'", "INT 2"},
      {4, "stream: 'word' feature: 'num_preceding_words_in_phrase'", "INT 1"},
      {4, "stream: 'word' feature: 'num_succeeding_words_in_phrase'", "INT 0"},
      {2, "stream: 'word' feature: 'num_words_to_next_content_word_in_phrase'", "INT 1"},
      {4, "stream: 'word' feature: 'num_words_to_previous_content_word_in_phrase'", "INT 0"},
      {4, "stream: 'word' feature: 'num_succeeding_silences_in_sentence'", "INT 1"},
      {8, "stream: 'word' feature: 'num_preceding_silences_in_sentence'", "INT 1"},
      {4, "stream: 'word' feature: 'syntax_category'", "STRING \"NN\""},
      {4, "stream: 'word' feature: 'syntax_tag'", "STRING \"n\""},
      {4, "stream: 'word' feature: 'dependency_label'", "STRING \"obj\""},
      {4, "stream: 'word' feature: 'dependency_depth'", "INT 2"},
      {2, "stream: 'word' feature: 'dependency_boundary_strength_to_right'", "FLOAT 0.8"},
      {4, "stream: 'word' feature: 'word_lm_score_unigram'", "FLOAT -2.5"},
      {2, "stream: 'word' feature: 'word_lm_score_unigram'", "FAILED"},
      {4, "position: 100 stream: 'word' feature: 'id'", "STRING \"\""},
      {4, "position: 100 stream: 'word' feature: 'index'", "INT -1"},
      {4, "position: 100 stream: 'word' feature: 'lexical_syntax'", "STRING \"SILENCE\""},
      {4, "position: 100 stream: 'word' feature: 'prominence_type'", "STRING \"na\""},
      {4, "position: 100 stream: 'word' feature: 'num_syllables'", "INT 0"},
      {4, "position: 100 stream: 'word' feature: 'word_lm_score_unigram'", "FLOAT 0"},
      {4, "stream: 'phrase' feature: 'num_words'", "INT 2"},
      {4, "stream: 'phrase' feature: 'num_syllables'", "INT 3"},
      {4, "stream: 'phrase' s_position: 1 feature: 'num_words'", "INT 1"},
      {4, "stream: 'phrase' s_position: -1 feature: 'num_words'", "INT 0"},
      {7, "stream: 'phrase' feature: 'num_words'", "INT 0"},
      {4, "position: 100 stream: 'phrase' feature: 'num_syllables'", "INT 0"},
      {4, "stream: 'phrase' feature: 'length'", "FAILED"},
  };
  CHECK_ROWS(kRows);
}

TEST_F(ModuleFeaturesTest, CustomFeatures) {
  // The nucleus syllable is "ka", so "lo" is at 3 - 2 = 1 and "hi" at 1 - 2 = -1. The strength 0.8
  // to the right of "hi" is seen as medium from both sides, by specifications 2 and 3, while "l"
  // joins "ka" inside the word and reads high. The question type sits on word 4: specification 4
  // in word 2 finds it, specification 10 in word 5 does not. Sentence counts and language need
  // only the utterance, so they still answer without a specification.
  const Row kRows[] = {
      {4, "feature: 'phrasing'", "STRING \"mid\""},
      {6, "feature: 'phrasing'", "STRING \"p-final\""},
      {9, "feature: 'phrasing'", "STRING \"s-final\""},
      {0, "feature: 'phrasing'", "STRING \"sil\""},
      {4, "feature: 'phon_pos'", "STRING \"#i11-v\""},
      {4, "feature: 'diphone_position'", "STRING \"#i11-v\""},
      {6, "feature: 'phone_position'", "STRING \"v#\""},
      {5, "feature: 'phone_position'", "STRING \"i11\""},
      {7, "feature: 'phone_position'", "STRING \"sil\""},
      {4, "feature: 'sonorant_pollution'", "STRING \"l\""},
      {10, "feature: 'sonorant_pollution'", "STRING \"0\""},
      {4, "feature: 'num_phrases_in_sentence'", "INT 2"},
      {4, "feature: 'num_words_in_sentence'", "INT 3"},
      {4, "feature: 'num_syllables_in_sentence'", "INT 4"},
      {2, "feature: 'syntactic_linkage_to_right'", "STRING \"medium\""},
      {3, "feature: 'syntactic_linkage_to_left'", "STRING \"medium\""},
      {5, "feature: 'syntactic_linkage_to_left'", "STRING \"high\""},
      {4, "feature: 'offset_from_nucleus'", "INT 0"},
      {6, "feature: 'offset_from_nucleus'", "INT 1"},
      {2, "feature: 'offset_from_nucleus'", "INT -1"},
      {4, "feature: 'intonation_type'", "STRING \"WH_Q\""},
      {4, "feature: 'raw_intonation_type'", "STRING \"WH_QUESTION\""},
      {10, "feature: 'intonation_type'", "STRING \"NON_Q\""},
      {10, "feature: 'raw_intonation_type'", "STRING \"UNKNOWN\""},
      {4, "feature: 'language'", "STRING \"xx\""},
      {4, "feature: 'region'", "STRING \"YY\""},
      // A null specification: navigation left the stream.
      {4, "position: 100 feature: 'phrasing'", "STRING \"sil\""},
      {4, "position: 100 feature: 'phon_pos'", "STRING \"\""},
      {4, "position: 100 feature: 'phone_position'", "STRING \"\""},
      {4, "position: 100 feature: 'sonorant_pollution'", "STRING \"0\""},
      {4, "position: 100 feature: 'syntactic_linkage_to_left'", "STRING \"high\""},
      {4, "position: 100 feature: 'offset_from_nucleus'", "INT -1"},
      {4, "position: 100 feature: 'num_words_in_sentence'", "INT 3"},
      {4, "position: 100 feature: 'language'", "STRING \"xx\""},
  };
  CHECK_ROWS(kRows);
  Val val;
  // Starts before the call because the unknown name has to show in the log as well as in the
  // return value.
  SonelLogCapture capture;
  EXPECT_FALSE(features_.CalculateCustom(&utt_, "loudness", *utt_.Specification(4), &val));
  EXPECT_NE(capture.Text().find("Couldn't find definition for string feature: 'loudness'"),
            std::string::npos);
}

TEST_F(ModuleFeaturesTest, NavigationEdgeCases) {
  // The last row moves from specification 4 to 2, which is "i", and so reaches word 1. The row
  // with `dependency_parent: 2` asks for one step more than there are heads; the number is a
  // limit, so it still succeeds with word 4.
  const Row kRows[] = {
      // DIPHONE_LEFT on the first specification: index -1, phoneme 0 kept.
      {0, "diphone_direction: DIPHONE_LEFT feature: 'index'", "INT -1"},
      {0, "stream: 'phoneme' diphone_direction: DIPHONE_LEFT feature: 'index'", "INT 0"},
      {4, "diphone_direction: DIPHONE_LEFT feature: 'index'", "INT 3"},
      {4, "stream: 'phoneme' diphone_direction: DIPHONE_LEFT feature: 'name'", "STRING \"k\""},
      {4, "stream: 'phoneme' diphone_direction: DIPHONE_RIGHT feature: 'name'", "STRING \"a\""},
      // kalo's head is "to", whose head is unset: the climb stops there.
      {4, "stream: 'word' dependency_parent: 1 feature: 'id'", "STRING \"to\""},
      {4, "stream: 'word' dependency_parent: 2 feature: 'index'", "INT 4"},
      {4, "position: -2 stream: 'word' feature: 'index'", "INT 1"},
  };
  CHECK_ROWS(kRows);

  SonelLogCapture capture;
  // The words run from 0 to 5, so 6 is the first index past the end. A head outside the words
  // fails with a log line, unlike a parent link outside its level, which reads as no item.
  utt_.Word(2)->mutable_syntax()->mutable_dependency_data()->set_head(6);
  EXPECT_EQ(Value(4, "stream: 'word' dependency_parent: 1 feature: 'id'"), "FAILED");
  EXPECT_NE(capture.Text().find("Focused word position 6 is out of bounds."), std::string::npos);
  EXPECT_EQ(Value(4, "stream: 'paragraph' feature: 'id'"), "FAILED");
  EXPECT_NE(capture.Text().find("No such stream paragraph"), std::string::npos);

  // The third feature fails: the first two values stay.
  tts::FeatureSet set;
  // The failing feature stands third and a custom feature comes last, so the lists show both that
  // earlier values stay and that nothing after the failure runs.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "nf { feature: 'name' } nf { stream: 'syllable' feature: 'stress' } "
      "nf { stream: 'paragraph' feature: 'id' } custom: 'language'",
      &set));
  tts::FeatureData data;
  EXPECT_FALSE(features_.CalculateFeatureSet(&utt_, *utt_.Specification(4), set, &data));
  // Holds only the name "a". A size of 2 would mean that the custom feature 'language' was still
  // calculated.
  EXPECT_EQ(data.string_features_size(), 1);
  EXPECT_EQ(data.int_features_size(), 1);
}

// Links that lead outside their level read as absent items; an unset link
// reads 0.
TEST_F(ModuleFeaturesTest, LinksOutsideTheirLevel) {
  // 99 lies beyond the items of each level here. Specification 4 now has no phoneme, hence no
  // syllable, word or phrase either.
  utt_.Specification(4)->set_parent(99);
  // Cuts "l" off from its syllable while specification 5 still reaches the phoneme, so only what
  // lies above the phoneme is absent.
  utt_.Phoneme(5)->set_parent(99);
  // Syllable 5 is "to". Its name comes from its own phonemes and survives, but its word id is
  // empty and its prominence level 0.
  utt_.Syllable(5)->set_parent(99);
  // Unset is not the same as 99: the link reads 0, so specification 6 now leads to phoneme 0, the
  // first silence.
  utt_.Specification(6)->clear_parent();
  // The first row starts from a missing phoneme, index -1, and s_position 1 brings it to index 0,
  // which exists and reads "sil". An offset can thus lead back into the level.
  const Row kRows[] = {
      {4, "stream: 'phoneme' s_position: 1 feature: 'name'", "STRING \"sil\""},
      {4, "stream: 'syllable' feature: 'stress'", "INT -1"},
      {4, "stream: 'word' feature: 'id'", "STRING \"\""},
      {4, "stream: 'phrase' feature: 'num_words'", "INT 0"},
      {4, "feature: 'phrasing'", "STRING \"sil\""},
      {4, "feature: 'phon_pos'", "STRING \"\""},
      {4, "feature: 'sonorant_pollution'", "STRING \"0\""},
      {4, "feature: 'offset_from_nucleus'", "INT -1"},
      {5, "stream: 'phoneme' feature: 'num_preceding_phonemes_in_syllable'", "INT 0"},
      {5, "stream: 'phoneme' feature: 'onset'", "BOOL false"},
      {5, "stream: 'syllable' feature: 'name'", "STRING \"\""},
      {8, "stream: 'word' feature: 'id'", "STRING \"\""},
      {8, "stream: 'syllable' feature: 'name'", "STRING \"to\""},
      {8, "stream: 'syllable' feature: 'syllable_prominence_level'", "INT 0"},
      {6, "stream: 'phoneme' feature: 'name'", "STRING \"sil\""},
  };
  CHECK_ROWS(kRows);
}

// Edge cases that need small edits of the fixture.
TEST_F(ModuleFeaturesTest, EditedEdgeCases) {
  // kalo: ka (0) . lo (1), "to" with prominence on a stress-2 syllable,
  // kalo without lexical syntax and with a prominence level only.
  utt_.Syllable(2)->set_stress(0);
  // Moves the primary stress of the nucleus word from "ka" to "lo", so the offsets are counted
  // from syllable 3: "ka" gives 2 - 3 = -1 and "lo" gives 0.
  utt_.Syllable(3)->set_stress(1);
  // The word is now prominent, but its only syllable has stress 2, so the syllable's level still
  // reads 0.
  utt_.Word(4)->mutable_prominence()->set_prominence_level(tts::STRONG);
  // The row for "hi" still finds "kalo" one word ahead: a spoken word with no lexical syntax
  // counts as a content word in that search.
  utt_.Word(2)->clear_lexical_syntax();
  // The level stays ACCENT, which shows that 'prominence_type' falls back to "na" on the type
  // alone.
  utt_.Word(2)->mutable_prominence()->clear_prominence_type();
  // The word's own type comes before the WH_QUESTION on word 4, which specification 4 reported
  // until now.
  utt_.Word(2)->set_intonation_type(tts::YES_NO_QUESTION);
  const Row kRows[] = {
      // In the nucleus word, before its first primary-stressed syllable.
      {4, "feature: 'offset_from_nucleus'", "INT -1"},
      {6, "feature: 'offset_from_nucleus'", "INT 0"},
      {9, "stream: 'syllable' feature: 'syllable_prominence_level'", "INT 0"},
      {2, "stream: 'word' feature: 'num_words_to_next_content_word_in_phrase'", "INT 1"},
      {4, "stream: 'word' feature: 'prominence_type'", "STRING \"na\""},
      {4, "feature: 'intonation_type'", "STRING \"OTHER_Q\""},
      {4, "feature: 'raw_intonation_type'", "STRING \"YES_NO_QUESTION\""},
  };
  CHECK_ROWS(kRows);
  // A type that is not a question also ends the search: the result is NON_Q, although word 4 still
  // carries a question, and only the raw feature names the command.
  utt_.Word(2)->set_intonation_type(tts::COMMAND);
  EXPECT_EQ(Value(4, "feature: 'intonation_type'"), "STRING \"NON_Q\"");
  EXPECT_EQ(Value(4, "feature: 'raw_intonation_type'"), "STRING \"COMMAND\"");
  // A syllable without a vowel: no onset, and no phone position.
  utt_.Phoneme(4)->set_name("t");
  // "k" was an onset while "a" followed it. With no vowel in the syllable there is nothing for it
  // to precede.
  EXPECT_EQ(Value(3, "stream: 'phoneme' feature: 'onset'"), "BOOL false");
  SonelLogCapture capture;
  // Here the syllable exists but has no vowel, which is an error; an absent specification gives an
  // empty string instead.
  EXPECT_EQ(Value(3, "feature: 'phone_position'"), "FAILED");
  EXPECT_NE(capture.Text().find("Couldn't find vowel in phon_pos for word: "), std::string::npos);
}

TEST_F(ModuleFeaturesTest, Questions) {
  // All cases start at specification 4, the "a" of "ka". The LT case with BOOL values compares "a"
  // with phoneme 4 + 2 = 6, "o"; both are vowels, so they are equal and the answer is true. The LT
  // case with stresses compares 1 with syllable 2 + 3 = 5, "to", whose stress is 2. The two-part
  // questions have one true and one false part, so the default conjunction gives false and OR
  // gives true.
  const struct {
    const char* question;
    const char* expected;  // "true", "false" or the failure text
  } kCases[] = {
      // A BOOL question answers the value itself: bval is not consulted.
      {"nf { stream: 'phoneme' feature: 'vowel' } bval: false", "true"},
      {"nf { stream: 'phoneme' s_position: -1 feature: 'vowel' } bval: true", "false"},
      // With a right-hand side BOOL tests equality whatever comp says.
      {"nf { stream: 'phoneme' feature: 'vowel' } comp: LT "
       "rhs { stream: 'phoneme' s_position: 2 feature: 'vowel' }",
       "true"},
      {"nf { stream: 'syllable' feature: 'stress' } ival: 1", "true"},
      {"nf { stream: 'syllable' feature: 'stress' } ival: 1 comp: LT", "false"},
      {"nf { stream: 'syllable' feature: 'stress' } comp: LT "
       "rhs { stream: 'syllable' s_position: 3 feature: 'stress' }",
       "true"},
      {"nf { stream: 'word' feature: 'id' } sval: 'kalo'", "true"},
      {"nf { stream: 'word' s_position: -1 feature: 'dependency_boundary_strength_to_right' } "
       "fval: 0.8000002",
       "true"},
      {"nf { stream: 'word' s_position: -1 feature: 'dependency_boundary_strength_to_right' } "
       "fval: 0.8001",
       "false"},
      {"q { nf { stream: 'phoneme' feature: 'vowel' } } "
       "q { nf { stream: 'syllable' feature: 'stress' } ival: 0 }",
       "false"},
      {"conj: OR q { nf { stream: 'phoneme' feature: 'vowel' } } "
       "q { nf { stream: 'syllable' feature: 'stress' } ival: 0 }",
       "true"},
      {"nf { stream: 'word' feature: 'id' } sval: 'kalo' comp: LT",
       "Only EQ comparison is supported for string type."},
      {"nf { stream: 'word' feature: 'id' } rhs { stream: 'syllable' feature: 'stress' }",
       "Types of features specified in nf lhs (STRING)and rhs (INT) are different."},
      {"nf { stream: 'word' feature: 'id' } q { nf { feature: 'name' } }",
       "nf and q in Question are exclusive."},
      {"ival: 3", "Neither nf nor q is specified in the question."},
      {"nf { stream: 'word' feature: 'colour' }", "Question missing required LHS: "},
  };
  for (const auto& c : kCases) {
    tts::Question question;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.question, &question));
    // Made anew for each case, so a message logged by an earlier question cannot satisfy a later
    // one.
    SonelLogCapture capture;
    ::android_host::ScopedLogCapture compat_capture;
    // A false answer and a failure look alike in this variable, which is why the return value is
    // kept and checked separately.
    bool answer = false;
    const bool ok = features_.CalculateQuestion(&utt_, *utt_.Specification(4), question, &answer);
    const std::string expected = c.expected;
    // The expected text has two uses: "true" and "false" are answers, and anything else is part of
    // the message of a question that must fail.
    if (expected == "true" || expected == "false") {
      EXPECT_TRUE(ok) << c.question;
      EXPECT_EQ(answer, expected == "true") << c.question;
    } else {
      EXPECT_FALSE(ok) << c.question;
      // The message may arrive through either of the two loggers, so their texts are searched
      // together.
      EXPECT_NE((capture.Text() + compat_capture.Text()).find(expected), std::string::npos)
          << c.question << " logged " << capture.Text() << compat_capture.Text();
    }
  }
}

TEST(ModuleFeaturesRulesTest, FloatEqualityAndMaxValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The allowed difference grows with the size of the values: 0.0003 passes at 100, while 0.00001
  // is already too much at 1. Near zero it does not shrink to nothing, as 0 and 0.000003 count as
  // equal. NaN is not equal even to itself.
  const struct {
    float a, b;
    bool equal;
  } kFloats[] = {{1.0f, 1.000002f, true},    {100.0f, 100.0003f, true}, {1.0f, 1.00001f, false},
                 {100.0f, 100.0005f, false}, {0.0f, 3e-06f, true},      {nan, nan, false}};
  for (const auto& c : kFloats) {
    EXPECT_EQ(tts::FloatsNearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
  }
  // "stress" is not a phonology class: it gives 0 and an error line, and that line is the only
  // sign of the mistake, since the method has no other way to report it.
  const struct {
    const char* name;
    int max;
  } kMax[] = {{"poa", 11}, {"manner", 9}, {"height", 7}, {"position", 5}, {"length", 3},
              {"stress", 0}};
  SonelLogCapture capture;
  // MaxValue is static, so the maxima are available without an object or a Setup.
  for (const auto& c : kMax) EXPECT_EQ(LinguisticFeatures::MaxValue(c.name), c.max) << c.name;
  EXPECT_NE(capture.Text().find("Cannot find MAX for feature called: stress"), std::string::npos);
}

// Setup reports the phonology's verdict and still registers the custom
// features.
TEST(ModuleFeaturesSetupTest, ReturnsThePhonologyVerdict) {
  tts::PhonologyDefinitions definitions = tts::testing::TestPhonologyDefinitions();
  // The test definitions already contain "a", so the second entry makes the phonology refuse them.
  definitions.add_phoneme_def()->set_name("a");  // a duplicate
  LinguisticFeatures features;
  ::android_host::ScopedLogCapture capture;
  EXPECT_FALSE(features.Setup(definitions));
  // Runs on the same object, so a refused Setup must not block a later one, and custom names that
  // are already registered must not count as an error.
  EXPECT_TRUE(features.Setup(tts::testing::TestPhonologyDefinitions()));
}

// The pipeline's golden utterance: the engine-core calculator gives the
// pipeline calculator's feature data for every specification, in phone
// and diphone units, over every feature whose definition the two share.
// Only "tone" differs: an unset tone reads -1 in the pipeline and 0 here.
TEST(ModuleFeaturesGoldenTest, EqualsThePipelineFeatureData) {
  const tts::FeatureSet full = tts::testing::FullFeatureSet();
  // A full copy keeps the custom features and questions; only the navigation list is rebuilt
  // below. The kept features stay in their order, which fixes the order of the appended values.
  tts::FeatureSet feature_set = full;
  feature_set.clear_nf();
  for (const tts::NavigationFeature& nf : full.nf()) {
    if (nf.feature() != "tone") *feature_set.add_nf() = nf;
  }
  // Makes sure that the filter removed something. If no feature were called "tone", the exclusion
  // would have no effect and this would say so.
  ASSERT_LT(feature_set.nf_size(), full.nf_size());
  // The language-model scores need scores on every word.
  tts::Utterance golden = tt::MakeUtterance(
      {tt::Sil(), {"hi", {{1, {"h", "i"}}}}, {"kalo", {{1, {"k", "a"}}, {0, {"l", "o"}}}},
       tt::Sil()});
  golden.mutable_linguistic()->mutable_words(1)->set_lexical_syntax(
      tts::LexiconProto::Entry::FUNCTION);
  golden.mutable_linguistic()->mutable_words(2)->set_lexical_syntax(
      tts::LexiconProto::Entry::CONTENT);
  // Silence words get a score too: a present word without one fails, and a single failing feature
  // ends CalculateFeatureSet for that specification.
  for (tts::Word& word : *golden.mutable_linguistic()->mutable_words()) {
    word.mutable_lm_score()->set_unigram(-1.5f);
  }
  tts::Phonology phonology;
  ASSERT_TRUE(phonology.Setup(tt::TestPhonologyDefinitions()));
  LinguisticFeatures features;
  // Takes the definitions from the phonology that builds the pipeline data, so a difference in
  // values cannot come from different definitions.
  ASSERT_TRUE(features.Setup(phonology.definitions()));
  for (bool diphone : {false, true}) {
    tts::Utterance with_specs;
    UtteranceP proto;
    // With a real feature set the proto comes back with feature data in f() of each specification,
    // the values to compare against.
    ASSERT_TRUE(testing_util::ModuleUtterance(golden, phonology, feature_set, diphone,
                                              &with_specs, &proto));
    Utterance utt(proto);
    // Without specifications the loop below would compare nothing and the test would pass.
    ASSERT_GT(proto.specifications_size(), 3);
    for (int s = 0; s < proto.specifications_size(); ++s) {
      // Must be new for each specification, because CalculateFeatureSet appends and does not
      // clear.
      tts::FeatureData data;
      ASSERT_TRUE(features.CalculateFeatureSet(&utt, *utt.Specification(s), feature_set, &data))
          << "spec " << s;
      // Comparing the printed form covers all the lists and their order at once, and a mismatch
      // shows both texts.
      EXPECT_EQ(data.DebugString(), proto.specifications(s).f().DebugString())
          << (diphone ? "diphone" : "phone") << " spec " << s;
    }
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
