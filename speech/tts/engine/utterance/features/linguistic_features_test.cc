/*
 * Runs LinguisticFeatures over small hand-built utterances and compares what it returns with
 * expected text. BuildFixture makes an utterance, WithSpecs adds the phone specifications, and
 * Feature or Answer parses a text-format message, evaluates it from one specification and turns
 * the result into a string, with "FAILED" for an error. Most tests are tables of such strings, so
 * a new case is usually one more row. Tests of failures open a log capture before the call and
 * then search the captured text. The last tests call CalculateFeatureSet, the intonation name
 * functions and the float comparison directly.
 */
#include "speech/tts/engine/utterance/features/linguistic_features.h"

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <android/host_log_sink.h>
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/features/add_specification.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"

namespace speech {
namespace tts {
namespace {

using testing::MakeUtterance;
using testing::Sil;
using Val = LinguisticFeatures::Val;

// The value as "<TYPE> <value>", strings quoted.
std::string Render(const Val& val) {
  // The type name stands in front of the value so that results with the same digits stay apart: an
  // integer zero gives "INT 0" and a float zero "FLOAT 0". A feature that changes its type
  // therefore fails its row even when the number is the same.
  std::ostringstream out;
  out << LinguisticFeatureValType_Name(val.type) << " ";
  // There is no default branch. A type without a case here would give only its name and a space,
  // so a new value type needs its own case before rows can check it.
  switch (val.type) {
    case BOOL:
      out << (val.bool_value ? "true" : "false");
      break;
    case INT:
      out << val.int_value;
      break;
    case STRING:
      // The quotes make the ends of the string visible in a failure message. The content isn't
      // escaped, so a quote inside the value would appear as it is.
      out << '"' << val.string_value << '"';
      break;
    case FLOAT:
      // A stream writes floats with six significant digits unless told otherwise, so -2.5 comes
      // out as "-2.5" and 0 as "0", without trailing zeros. Expected strings must use that form,
      // and differences after the sixth digit don't show.
      out << val.float_value;
      break;
  }
  return out.str();
}

// T has to be a protobuf message type; here it is NavigationFeature, Question or FeatureSet.
// Callers name it explicitly, because it can't be deduced from the text argument.
template <typename T>
T Parse(const std::string& text) {
  T message;
  // EXPECT is used since the ASSERT macros return without a value and so don't compile in a
  // function that returns a message. After bad text the test is marked as failed but goes on with
  // whatever the message holds, so later failures of the same row may only follow from this one.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message))
      << text;
  return message;
}

// The utterances the cases run on. Phone specifications: specification i
// hangs under phoneme i.
enum Fixture {
  // sil | hi: h i'1 (FUNCTION) | kato: k a'1 . t o'0 (CONTENT) | sil
  // phonemes: 0 sil, 1 h, 2 i, 3 k, 4 a, 5 t, 6 o, 7 sil
  kGolden,
  // sil | w1: a'1 | w2: i'0 | sil | w3: o'1 | sil (no lexical syntax; w2
  // has a syntax without dependency data)
  kPhrases,
  // sil | pataka: p a'0 . t a'1 . k a'0 . s a'2 | sil
  // phonemes: 0 sil, 1 p, 2 a, 3 t, 4 a, 5 k, 6 a, 7 s, 8 a, 9 sil
  kStress,
  // kStress with the word's prominence level ACCENT.
  kStressAccent,
  // sil | stop: s t o p'1 | sil
  kStop,
  // sil | alan: a'0 . l a n'1 | sil; phonemes 1 a, 2 l, 3 a, 4 n
  kSonorant,
  // sil | m: m'1 | e: e'0 | sil (a syllabic consonant the phonology marks
  // as vowel, and a schwa)
  kSyllabic,
  // sil | ta: t a'1 | nosa: n o'1 . s a'0 | ki: k i'1 | sil, every word
  // prominent (accented), so syllables 1 to 4 read accented, accented,
  // unaccented, accented; annotations in BuildFixture.
  // phonemes: 0 sil, 1 t, 2 a, 3 n, 4 o, 5 s, 6 a, 7 k, 8 i, 9 sil
  kAnnotated,
  // pataka: p a'0 . t a'1 . k a'0 . s a'2 | sil, without a leading silence
  // phonemes: 0 p, 1 a, 2 t, 3 a, 4 k, 5 a, 6 s, 7 a, 8 sil
  kNoLeadingSilence,
  // sil | kai: k a i'1 | sil, two vowels in one syllable
  // phonemes: 0 sil, 1 k, 2 a, 3 i, 4 sil
  kTwoVowels,
  // sil | tapa: t a'2 . p a'1 (the nucleus word, prominence ACCENT) | sil
  // phonemes: 0 sil, 1 t, 2 a, 3 p, 4 a, 5 sil
  kSecondaryFirst,
};

// Annotations are set by position in the lists that MakeUtterance fills from the words given to
// it. Where the list starts with Sil(), index 0 is the silence and the first spoken word is index
// 1. Inserting a word or a phoneme shifts these indices, and with them the specification numbers
// used in the tables, so it is easier to add a fixture than to change one.
Utterance BuildFixture(Fixture fixture) {
  switch (fixture) {
    case kGolden: {
      // The words are 0 sil, 1 hi, 2 kato, 3 sil, and the syllables 0 sil, 1 hi, 2 ka, 3 to, 4
      // sil. Specification 5, the t, therefore reads syllable index 3 and word index 2.
      Utterance utt = MakeUtterance(
          {Sil(), {"hi", {{1, {"h", "i"}}}},
           {"kato", {{1, {"k", "a"}}, {0, {"t", "o"}}}}, Sil()});
      LinguisticStructure* s = utt.mutable_linguistic();
      Word* hi = s->mutable_words(1);
      Word* kato = s->mutable_words(2);
      hi->set_lexical_syntax(LexiconProto::Entry::FUNCTION);
      kato->set_lexical_syntax(LexiconProto::Entry::CONTENT);
      // Head 0 points at the leading silence and ends a dependency walk. From hi a request for
      // five parents still gives "hi", so the walk stays on the word and never steps onto the
      // silence.
      hi->mutable_syntax()->mutable_dependency_data()->set_head(0);
      // This one value is read from both sides of the gap between the words: from the i of hi
      // looking right and from the k of kato looking left. Both give the linkage "low", so 0.5
      // still belongs to the lowest class.
      hi->mutable_syntax()
          ->mutable_dependency_data()
          ->set_boundary_strength_to_right(0.5f);
      // The nucleus is the primary stressed syllable of the marked word, here ka. The offset is 0
      // from specification 3 inside it, 1 from specification 5 in the syllable after it, and -1
      // from specification 1 in the word before.
      kato->mutable_syntax()->set_contains_nucleus(true);
      kato->mutable_syntax()->set_category("noun");
      // With head 1 here and head 0 on hi, a walk of two parents from kato goes to hi and stops
      // there, so it gives the same id as a walk of one.
      kato->mutable_syntax()->mutable_dependency_data()->set_head(1);
      kato->mutable_syntax()->mutable_dependency_data()->set_label("obj");
      kato->mutable_syntax()->mutable_dependency_data()->set_depth(2);
      // Only kato gets a score. The cases that expect a failure for a word without scores depend
      // on hi having no lm_score at all, so adding one to hi would break them. A position with no
      // word is different: it reads 0.
      kato->mutable_lm_score()->set_bigram(-2.5f);
      // Only the type is set, not the level. The type then reads "c1" while the level still reads
      // 0, so the two fields are read independently of each other.
      kato->mutable_prominence()->set_prominence_type(CONTRASTIVE_FIRST);
      // The search for a marked word starts at the unit's own word and goes right. Both hi and
      // kato find this mark, while specification 7, the final silence, lies behind it and reads
      // the values for no mark.
      kato->set_intonation_type(WH_QUESTION);
      return utt;
    }
    // Every word has a single phoneme, so phoneme, syllable, word and specification indices are
    // the same number here. The silence at index 3 splits the sentence into a phrase with w1 and
    // w2 and a phrase with w3, which gives word counts of 2 and 1, and in the whole sentence 2
    // phrases, 3 words and 3 syllables.
    case kPhrases: {
      Utterance utt =
          MakeUtterance({Sil(), {"w1", {{1, {"a"}}}}, {"w2", {{0, {"i"}}}},
                         Sil(), {"w3", {{1, {"o"}}}}, Sil()});
      // Calling the mutable accessor is what makes the syntax message present. w2 thus has a
      // syntax with a tag but no dependency data, and its depth must read 0 instead of failing. w1
      // has no syntax message at all, so the two levels of absence are both covered.
      Syntax* syntax = utt.mutable_linguistic()->mutable_words(2)->mutable_syntax();
      syntax->set_category("adv");
      syntax->set_tag("RB");
      // A boundary after the inner silence, which the linkage never reads.
      utt.mutable_linguistic()
          ->mutable_words(3)
          ->mutable_syntax()
          ->mutable_dependency_data()
          ->set_boundary_strength_to_right(0.5f);
      return utt;
    }
    // The stresses are 0, 1, 0, 2, and each syllable has two phonemes, so specifications 1, 3, 5
    // and 7 start syllables 1 to 4. From the third syllable there is one stressed syllable on each
    // side, because stress 2 counts as stressed. Accents are stricter: with ACCENT only the second
    // syllable counts, so the same place reads "LEFT".
    case kStress:
    case kStressAccent: {
      Utterance utt = MakeUtterance(
          {Sil(),
           {"pataka",
            {{0, {"p", "a"}}, {1, {"t", "a"}}, {0, {"k", "a"}}, {2, {"s", "a"}}}},
           Sil()});
      // The nucleus word: its primary syllable is the second.
      utt.mutable_linguistic()
          ->mutable_words(1)
          ->mutable_syntax()
          ->set_contains_nucleus(true);
      // The prominence level alone separates the two fixtures. With ACCENT the distance from the
      // first syllable to the next accented one is 1; with NONE no syllable is accented and the
      // distance is 0. Any other annotation should stay common to both, or a difference in results
      // could no longer be put down to the level.
      if (fixture == kStressAccent) {
        utt.mutable_linguistic()
            ->mutable_words(1)
            ->mutable_prominence()
            ->set_prominence_level(ACCENT);
      } else {
        utt.mutable_linguistic()
            ->mutable_words(1)
            ->mutable_prominence()
            ->set_prominence_level(NONE);
      }
      return utt;
    }
    // The phonemes are 0 sil, 1 s, 2 t, 3 o, 4 p, 5 sil. In the position codes the first digit is
    // the place within the consonants on that side of the vowel and the second is their number: s
    // is the first of two, "#i12", t the second of two, "i22", and p the only one after the vowel,
    // "f11#".
    case kStop:
      return MakeUtterance({Sil(), {"stop", {{1, {"s", "t", "o", "p"}}}}, Sil()});
    // Each unit is judged together with the phoneme after it. The first a stands before l and
    // gives "l", the l stands before a vowel and gives "v", and the second a stands before n and
    // gives "n". The n itself gives "0", so a nasal counts on the right side but not on the left.
    case kSonorant:
      return MakeUtterance(
          {Sil(), {"alan", {{0, {"a"}}, {1, {"l", "a", "n"}}}}, Sil()});
    // The phonemes are 0 sil, 1 m, 2 e, 3 sil. The m shows that the phoneme feature and the search
    // for the vowel of a syllable follow different rules, since the first says it is no vowel and
    // the second returns it.
    case kSyllabic:
      return MakeUtterance(
          {Sil(), {"m", {{1, {"m"}}}}, {"e", {{0, {"e"}}}}, Sil()});
    // The stress 2 syllable comes before the stress 1 syllable, which shows that the nucleus is
    // tied to primary stress and not to the first stressed syllable. Specification 2, in ta, reads
    // an offset of -1 and a syllable prominence level of 0. Specification 4, in pa, reads the
    // word's level ACCENT as 1.
    case kSecondaryFirst: {
      Utterance utt = MakeUtterance(
          {Sil(), {"tapa", {{2, {"t", "a"}}, {1, {"p", "a"}}}}, Sil()});
      Word* tapa = utt.mutable_linguistic()->mutable_words(1);
      tapa->mutable_syntax()->set_contains_nucleus(true);
      tapa->mutable_prominence()->set_prominence_level(ACCENT);
      return utt;
    }
    // With two vowels it matters which one counts. The position codes take the last: k is "#i12",
    // a is "i22" and i is "v#". The vowel of the syllable and the onset flag take the first, so
    // there the vowel is a, and the a is no longer part of the onset.
    case kTwoVowels:
      return MakeUtterance({Sil(), {"kai", {{1, {"k", "a", "i"}}}}, Sil()});
    // Here pataka is word 0, and its syllables are 0 to 3. Specification 4, the k, lies in
    // syllable 2, which has two syllables before it, yet the expected count is 1 because counting
    // stops before index 0.
    case kNoLeadingSilence:
      return MakeUtterance(
          {{"pataka",
            {{0, {"p", "a"}}, {1, {"t", "a"}}, {0, {"k", "a"}}, {2, {"s", "a"}}}},
           Sil()});
    // The words are 0 sil, 1 ta, 2 nosa, 3 ki, 4 sil, and the syllables 0 sil, 1 ta, 2 no, 3 sa, 4
    // ki, 5 sil. Specifications 1, 3, 5 and 7 start syllables 1 to 4.
    case kAnnotated: {
      Utterance utt = MakeUtterance({Sil(),
                                     {"ta", {{1, {"t", "a"}}}},
                                     {"nosa", {{1, {"n", "o"}}, {0, {"s", "a"}}}},
                                     {"ki", {{1, {"k", "i"}}}},
                                     Sil()});
      LinguisticStructure* s = utt.mutable_linguistic();
      Word* ta = s->mutable_words(1);
      Word* nosa = s->mutable_words(2);
      Word* ki = s->mutable_words(3);
      // The mix of one function word and two content words drives the content word counts. From ta
      // the next content word is 1 away; from nosa there is none before it, since ta is a function
      // word; from ki only nosa counts, which gives 1. A NAME is treated as a content word.
      ta->set_lexical_syntax(LexiconProto::Entry::FUNCTION);
      nosa->set_lexical_syntax(LexiconProto::Entry::CONTENT);
      ki->set_lexical_syntax(LexiconProto::Entry::NAME);
      ta->mutable_prominence()->set_prominence_level(ACCENT);
      ta->mutable_prominence()->set_prominence_type(STANDARD);
      // The level reads as 2 here, against 1 for ACCENT. It does not mark the nucleus for the
      // offset feature, which looks for contains_nucleus, and no word in this fixture has that.
      // Specification 3 in the stressed syllable of this word therefore reads 1, from the pause
      // after it, and not 0.
      nosa->mutable_prominence()->set_prominence_level(NUCLEUS);
      nosa->mutable_prominence()->set_prominence_type(CONTRASTIVE_SECOND);
      ki->mutable_prominence()->set_prominence_level(ACCENT);
      // A type that is set to UNDEFINED has to read "na", the same as a word with no prominence
      // message. The level is a separate field and stays ACCENT, so ki still counts as accented.
      ki->mutable_prominence()->set_prominence_type(UNDEFINED);
      ta->set_variant("v2");
      ta->set_pitch_accent(3);
      ta->set_pitch_accent_phrase_start(true);
      ta->mutable_lm_score()->set_unigram(-1.5f);
      ta->mutable_lm_score()->set_bigram(-2.0f);
      ta->mutable_lm_score()->set_trigram(-3.25f);
      // The pointer refers to data inside the word, so the setters change the utterance directly.
      // The integer fields all get different numbers, and so do the float fields, so a feature
      // that reads the wrong field shows up as a wrong value. Keep them distinct when adding a
      // field.
      DependencyData* d = ta->mutable_syntax()->mutable_dependency_data();
      d->set_offset_from_head(-2);
      d->set_size_to_left_lower_bound(1);
      d->set_size_to_left_upper_bound(2);
      d->set_size_to_right_lower_bound(3);
      d->set_size_to_right_upper_bound(4);
      d->set_crossing_links_to_right(5);
      d->set_weighted_crossing_links_to_right(0.75f);
      // Together with the other boundaries this pins the linkage classes: 1.1 is "high", 0.6 after
      // nosa is "medium", and 0.5 in kGolden is "low". The step from low to medium thus lies
      // between 0.5 and 0.6, and the step from medium to high between 0.6 and 1.1.
      d->set_boundary_strength_to_right(1.1f);
      d->set_weighted_boundary_strength_to_right(1.25f);
      d->set_link_steps_to_right(6);
      // The strength is stored on the left word of a gap. Specification 6, the end of nosa, finds
      // it by looking right at its own word's value, and specification 7, the start of ki, finds
      // the same value by looking left at the word before.
      nosa->mutable_syntax()
          ->mutable_dependency_data()
          ->set_boundary_strength_to_right(0.6f);
      // Heads: ki -> nosa -> ta -> 0.
      ki->mutable_syntax()->mutable_dependency_data()->set_head(2);
      nosa->mutable_syntax()->mutable_dependency_data()->set_head(1);
      // Syllable 2 is no, the first syllable of nosa. Specification 3 reads the tone as 1, while a
      // syllable without a tone reads -1 and not 0.
      s->mutable_syllables(2)->set_tone(HIGH_TONE);
      // Pauses seen only through the tokens: nosa's token is a silence, ki's
      // token has a pause.
      s->mutable_tokens(2)->set_name("sil");
      // From ta the offset is 1 because of the token of nosa, and from nosa it is 1 because of
      // this pause. The phrase features don't take part in this: no word itself is a silence
      // between ta and ki, so the sentence still counts as one phrase.
      s->mutable_tokens(3)->set_pause_length(Token::PAUSE_SHORT);
      return utt;
    }
  }
  // Every enumerator of Fixture returns inside the switch, so this is only for the compiler and
  // for values outside the enum. Leaving out a default branch lets the compiler warn when a new
  // enumerator has no case.
  return Utterance();
}

// GoogleTest builds a new object of this class for every test and calls SetUp before the body, so
// no state passes from one test to the next. The helpers take the utterance as an argument, and
// the only member they share is features_.
class LinguisticFeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The feature object needs the phoneme definitions before any value is asked for, because
    // features such as vowel, manner and height come from them. A phoneme without a definition,
    // such as sil, is not an error: its vowel flag reads false.
    features_.Setup(testing::TestPhonologyDefinitions());
  }

  // The fixture with phone specifications in the parametric stream.
  Utterance WithSpecs(Fixture fixture) {
    Utterance utt = BuildFixture(fixture);
    // No Setup with a phonology or a feature set is made here, since only the stream of
    // specifications is wanted. The values are computed later through features_, so the stored
    // specifications need no feature data for these tests.
    AddSpecification maker;
    EXPECT_TRUE(maker.AddSpecificationStream(
        &utt, Specification::PARAMETRIC_SYNTHESIS, false));
    return utt;
  }

  // Navigates from specification `spec` with the navigation feature
  // `nf_text`; "FAILED" when navigation fails.
  std::string Feature(const Utterance& utt, int spec,
                      const std::string& nf_text) {
    // The helper has to use the same specification type as WithSpecs, as that is the stream it
    // fills. The index spec must exist in it: cases that look past the end start from the last
    // specification and move on with position in the navigation text, not with a larger spec.
    const SpecificationHelper helper(utt, Specification::PARAMETRIC_SYNTHESIS);
    Val val;
    // The value is rendered only when the call succeeds; after a failure nothing is read from val.
    // A missing item usually isn't a failure, it gives a default value, so "FAILED" stands for an
    // unknown name, a missing score or broken data.
    if (!features_.GetValue(utt, helper, helper.Get(spec),
                            Parse<NavigationFeature>(nf_text), &val)) {
      return "FAILED";
    }
    return Render(val);
  }

  // The answer to the question `text`, or "FAILED".
  std::string Answer(const Utterance& utt, int spec, const std::string& text) {
    const SpecificationHelper helper(utt, Specification::PARAMETRIC_SYNTHESIS);
    // The answer and the success of the call are kept apart: the return value says whether the
    // question could be evaluated, and only then is the answer used. That gives three outcomes, so
    // a question that fails can't pass for one answered with false.
    bool answer = false;
    if (!features_.CalculateQuestion(&utt, helper, helper.Get(spec),
                                     Parse<Question>(text), &answer)) {
      return "FAILED";
    }
    return answer ? "true" : "false";
  }

  // The object under test, set up once per test in SetUp and then used by Feature, Answer and the
  // tests that call CalculateFeatureSet.
  LinguisticFeatures features_;
};

// One row: spec is the specification where the navigation starts, nf is a NavigationFeature in
// text format, and expected has the form that Render gives, such as INT 2 or STRING "h". The field
// what only labels a failure. The pointers refer to string literals, so the rows own nothing.
struct FeatureCase {
  const char* what;
  Fixture fixture;
  int spec;
  const char* nf;
  const char* expected;
};

// A row can move in two ways: position steps along the specifications, s_position steps along the
// items of the named stream after that. From specification 7 of kGolden, position 1 leaves the
// stream and the phoneme index becomes -1; s_position 2 then leads to -1 + 2 = 1, which is "h".
// Syllables and words differ here: once absent they stay absent for any s_position.
TEST_F(LinguisticFeaturesTest, CatalogueValues) {
  const FeatureCase kCases[] = {
      // Phonemes.
      {"phoneme name", kGolden, 1, R"(stream: "phoneme" feature: "name")",
       R"(STRING "h")"},
      {"previous phoneme", kGolden, 1,
       R"(stream: "phoneme" s_position: -1 feature: "name")", R"(STRING "sil")"},
      {"phoneme before the first is absent", kGolden, 0,
       R"(stream: "phoneme" s_position: -1 feature: "name")", R"(STRING "")"},
      {"absent phoneme keeps its index", kGolden, 0,
       R"(stream: "phoneme" s_position: -1 feature: "index")", "INT -1"},
      {"manner of t", kGolden, 5, R"(stream: "phoneme" feature: "manner")",
       "INT 5"},
      {"place of k", kGolden, 3, R"(stream: "phoneme" feature: "poa")", "INT 6"},
      {"height of i", kGolden, 2, R"(stream: "phoneme" feature: "height")",
       "INT 1"},
      {"length of i", kGolden, 2, R"(stream: "phoneme" feature: "length")",
       "INT 2"},
      {"position of o", kGolden, 6, R"(stream: "phoneme" feature: "position")",
       "INT 5"},
      {"rounded o", kGolden, 6, R"(stream: "phoneme" feature: "rounded")",
       "BOOL true"},
      {"closed-syllable o", kGolden, 6,
       R"(stream: "phoneme" feature: "closed_syllable")", "BOOL true"},
      {"schwa e", kSyllabic, 2, R"(stream: "phoneme" feature: "schwa")",
       "BOOL true"},
      {"vowel without voiced field is voiced", kGolden, 4,
       R"(stream: "phoneme" feature: "voiced")", "BOOL true"},
      {"h is voiceless", kGolden, 1, R"(stream: "phoneme" feature: "voiced")",
       "BOOL false"},
      {"sil has no definition", kGolden, 0,
       R"(stream: "phoneme" feature: "vowel")", "BOOL false"},
      {"syllabic consonant marked vowel is no vowel", kSyllabic, 1,
       R"(stream: "phoneme" feature: "vowel")", "BOOL false"},
      {"yet it is the vowel of its syllable", kSyllabic, 1,
       R"(stream: "syllable" feature: "vowel_of_syllable")", R"(STRING "m")"},
      {"onset consonant", kStop, 1, R"(stream: "phoneme" feature: "onset")",
       "BOOL true"},
      {"the vowel is no onset", kStop, 3,
       R"(stream: "phoneme" feature: "onset")", "BOOL false"},
      {"coda is no onset", kStop, 4, R"(stream: "phoneme" feature: "onset")",
       "BOOL false"},
      {"phonemes before o in its syllable", kStop, 3,
       R"(stream: "phoneme" feature: "num_preceding_phonemes_in_syllable")",
       "INT 2"},
      {"phonemes after t in its syllable", kStop, 2,
       R"(stream: "phoneme" feature: "num_succeeding_phonemes_in_syllable")",
       "INT 2"},
      {"phonemes before t in kato", kGolden, 5,
       R"(stream: "phoneme" feature: "num_preceding_phonemes_in_word")",
       "INT 2"},
      {"phonemes after k in kato", kGolden, 3,
       R"(stream: "phoneme" feature: "num_succeeding_phonemes_in_word")",
       "INT 3"},
      // Syllables.
      {"syllable stress", kStress, 7, R"(stream: "syllable" feature: "stress")",
       "INT 2"},
      {"silence syllable stress", kStress, 0,
       R"(stream: "syllable" feature: "stress")", "INT -1"},
      {"tone unset", kStress, 1, R"(stream: "syllable" feature: "tone")",
       "INT -1"},
      {"syllable name", kGolden, 3, R"(stream: "syllable" feature: "name")",
       R"(STRING "ka")"},
      {"next syllable", kGolden, 3,
       R"(stream: "syllable" s_position: 1 feature: "name")", R"(STRING "to")"},
      {"num_phonemes", kStress, 1,
       R"(stream: "syllable" feature: "num_phonemes")", "INT 2"},
      {"stress 0 1 0 2: next stressed from the first", kStress, 1,
       R"(stream: "syllable" feature: "num_syllables_to_next_stressed_syllable_in_phrase")",
       "INT 1"},
      {"previous stressed from the third", kStress, 5,
       R"(stream: "syllable" feature: "num_syllables_to_previous_stressed_syllable_in_phrase")",
       "INT 1"},
      {"preceding stressed of the third", kStress, 5,
       R"(stream: "syllable" feature: "num_preceding_stressed_syllables_in_phrase")",
       "INT 1"},
      {"succeeding stressed of the third", kStress, 5,
       R"(stream: "syllable" feature: "num_succeeding_stressed_syllables_in_phrase")",
       "INT 1"},
      {"primary without prominence is not accented", kStress, 1,
       R"(stream: "syllable" feature: "num_syllables_to_next_accented_syllable_in_phrase")",
       "INT 0"},
      {"primary with ACCENT is accented", kStressAccent, 1,
       R"(stream: "syllable" feature: "num_syllables_to_next_accented_syllable_in_phrase")",
       "INT 1"},
      {"secondary stress is never accented", kStressAccent, 1,
       R"(stream: "syllable" feature: "num_succeeding_accented_syllables_in_phrase")",
       "INT 1"},
      {"accented on the left only", kStressAccent, 5,
       R"(stream: "syllable" feature: "neighboring_accented_syllables")",
       R"(STRING "LEFT")"},
      {"no accent around", kStress, 5,
       R"(stream: "syllable" feature: "neighboring_accented_syllables")",
       R"(STRING "NEITHER")"},
      {"prominence level of a primary syllable", kStressAccent, 3,
       R"(stream: "syllable" feature: "syllable_prominence_level")", "INT 1"},
      {"prominence level of an unstressed syllable", kStressAccent, 1,
       R"(stream: "syllable" feature: "syllable_prominence_level")", "INT 0"},
      {"syllables before in the phrase", kStress, 7,
       R"(stream: "syllable" feature: "num_preceding_syllables_in_phrase")",
       "INT 3"},
      {"an inner silence counts no stressed syllables", kPhrases, 3,
       R"(stream: "syllable" feature: "num_preceding_stressed_syllables_in_phrase")",
       "INT 0"},
      {"an inner silence counts no content words", kPhrases, 3,
       R"(stream: "word" feature: "num_preceding_content_words_in_phrase")",
       "INT 0"},
      {"silence syllable has no phrase", kStress, 9,
       R"(stream: "syllable" feature: "num_preceding_syllables_in_phrase")",
       "INT 0"},
      // Words.
      {"w2: one word before it in the phrase", kPhrases, 2,
       R"(stream: "word" feature: "num_preceding_words_in_phrase")", "INT 1"},
      {"w2: none after it", kPhrases, 2,
       R"(stream: "word" feature: "num_succeeding_words_in_phrase")", "INT 0"},
      {"w3: the inner silence counts", kPhrases, 4,
       R"(stream: "word" feature: "num_preceding_silences_in_sentence")",
       "INT 1"},
      {"w3: the final silence does not", kPhrases, 4,
       R"(stream: "word" feature: "num_succeeding_silences_in_sentence")",
       "INT 0"},
      {"word type of a function word", kGolden, 1,
       R"(stream: "word" feature: "word_type")", R"(STRING "FUNCTION")"},
      {"word type of a content word", kGolden, 3,
       R"(stream: "word" feature: "word_type")", R"(STRING "CONTENT")"},
      {"unset syntax reads SILENCE", kPhrases, 1,
       R"(stream: "word" feature: "word_type")", R"(STRING "SILENCE")"},
      {"unset syntax in id_word_type", kPhrases, 1,
       R"(stream: "word" feature: "id_word_type")", R"(STRING "SILENCE")"},
      {"yet it counts as content for neighbours", kPhrases, 2,
       R"(stream: "word" feature: "num_words_to_previous_content_word_in_phrase")",
       "INT 1"},
      {"id_word_type of a function word", kGolden, 1,
       R"(stream: "word" feature: "id_word_type")", R"(STRING "hi")"},
      {"lexical syntax name", kGolden, 1,
       R"(stream: "word" feature: "lexical_syntax")", R"(STRING "FUNCTION")"},
      {"content words after hi", kGolden, 1,
       R"(stream: "word" feature: "num_succeeding_content_words_in_phrase")",
       "INT 1"},
      {"num_syllables", kGolden, 3, R"(stream: "word" feature: "num_syllables")",
       "INT 2"},
      {"prominence type without prominence", kGolden, 1,
       R"(stream: "word" feature: "prominence_type")", R"(STRING "na")"},
      {"prominence type c1", kGolden, 3,
       R"(stream: "word" feature: "prominence_type")", R"(STRING "c1")"},
      {"prominence level unset", kGolden, 3,
       R"(stream: "word" feature: "prominence_level")", "INT 0"},
      {"syntax category", kGolden, 3,
       R"(stream: "word" feature: "syntax_category")", R"(STRING "noun")"},
      {"syntax tag unset", kGolden, 3, R"(stream: "word" feature: "syntax_tag")",
       R"(STRING "")"},
      {"dependency label", kGolden, 3,
       R"(stream: "word" feature: "dependency_label")", R"(STRING "obj")"},
      {"dependency depth", kGolden, 3,
       R"(stream: "word" feature: "dependency_depth")", "INT 2"},
      {"no dependency data", kPhrases, 1,
       R"(stream: "word" feature: "dependency_boundary_strength_to_right")",
       "FLOAT 0"},
      {"syntax without dependency data: tag", kPhrases, 2,
       R"(stream: "word" feature: "syntax_tag")", R"(STRING "RB")"},
      {"syntax without dependency data: depth", kPhrases, 2,
       R"(stream: "word" feature: "dependency_depth")", "INT 0"},
      {"syntax without dependency data: label", kPhrases, 2,
       R"(stream: "word" feature: "dependency_label")", R"(STRING "")"},
      {"boundary strength", kGolden, 1,
       R"(stream: "word" feature: "dependency_boundary_strength_to_right")",
       "FLOAT 0.5"},
      {"LM score", kGolden, 3,
       R"(stream: "word" feature: "word_lm_score_bigram")", "FLOAT -2.5"},
      {"LM score beyond the words", kGolden, 7,
       R"(stream: "word" position: 1 feature: "word_lm_score_bigram")",
       "FLOAT 0"},
      {"LM score of a word without scores", kGolden, 1,
       R"(stream: "word" feature: "word_lm_score_bigram")", "FAILED"},
      {"pitch accent unset", kGolden, 1,
       R"(stream: "word" feature: "word_pitch_accent")", "INT 0"},
      {"dependency walk up two heads", kGolden, 3,
       R"(stream: "word" dependency_parent: 2 feature: "id")",
       R"(STRING "hi")"},
      {"dependency walk up one head", kAnnotated, 7,
       R"(stream: "word" dependency_parent: 1 feature: "id")",
       R"(STRING "nosa")"},
      {"dependency walk up two heads in a chain", kAnnotated, 7,
       R"(stream: "word" dependency_parent: 2 feature: "id")",
       R"(STRING "ta")"},
      {"a head of 0 ends the walk", kGolden, 1,
       R"(stream: "word" dependency_parent: 5 feature: "id")",
       R"(STRING "hi")"},
      // Phrases.
      {"phrase of w1 has two words", kPhrases, 1,
       R"(stream: "phrase" feature: "num_words")", "INT 2"},
      {"phrase of w1 has two syllables", kPhrases, 1,
       R"(stream: "phrase" feature: "num_syllables")", "INT 2"},
      {"phrase of a silence word is the silence", kPhrases, 3,
       R"(stream: "phrase" feature: "num_words")", "INT 0"},
      {"previous phrase of w3", kPhrases, 4,
       R"(stream: "phrase" s_position: -1 feature: "num_words")", "INT 2"},
      {"next phrase of w1", kPhrases, 1,
       R"(stream: "phrase" s_position: 1 feature: "num_words")", "INT 1"},
      {"no phrase after the last", kPhrases, 4,
       R"(stream: "phrase" s_position: 1 feature: "num_words")", "INT 0"},
      // Navigation past the specification stream.
      {"past the last specification: no name", kGolden, 7,
       R"(position: 1 feature: "name")", R"(STRING "")"},
      {"past the last specification: index -1", kGolden, 7,
       R"(position: 1 feature: "index")", "INT -1"},
      {"past the last specification: no syllable", kGolden, 7,
       R"(stream: "syllable" position: 1 feature: "index")", "INT -1"},
      {"past the last specification: no word", kGolden, 7,
       R"(stream: "word" position: 1 feature: "index")", "INT -1"},
      {"past the last specification: no syllable at any s_position", kGolden,
       7, R"(stream: "syllable" position: 1 s_position: 2 feature: "index")",
       "INT -1"},
      {"past the last specification: no word at any s_position", kGolden, 7,
       R"(stream: "word" position: 1 s_position: 2 feature: "index")",
       "INT -1"},
      {"past the last specification: phoneme s_position - 1", kGolden, 7,
       R"(stream: "phoneme" position: 1 s_position: 2 feature: "name")",
       R"(STRING "h")"},
      // Offsets at the ends of the 32-bit range lead outside every list
      // (and never wrap around into it).
      {"huge position: no specification", kGolden, 7,
       R"(position: 2147483647 feature: "index")", "INT -1"},
      {"huge s_position: no phoneme, index saturated", kGolden, 7,
       R"(stream: "phoneme" s_position: 2147483647 feature: "index")",
       "INT 2147483647"},
      {"lowest s_position: no syllable", kGolden, 7,
       R"(stream: "syllable" s_position: -2147483648 feature: "name")",
       R"(STRING "")"},
      {"lowest s_position: no phrase", kGolden, 7,
       R"(stream: "phrase" s_position: -2147483648 feature: "num_words")",
       "INT 0"},
      {"diphone left of specification 0 is absent", kGolden, 0,
       R"(diphone_direction: DIPHONE_LEFT feature: "index")", "INT -1"},
      {"diphone left of phoneme 0 is phoneme 0", kGolden, 0,
       R"(stream: "phoneme" diphone_direction: DIPHONE_LEFT feature: "name")",
       R"(STRING "sil")"},
      {"diphone left of specification 2", kGolden, 2,
       R"(stream: "phoneme" diphone_direction: DIPHONE_LEFT feature: "name")",
       R"(STRING "h")"},
      {"diphone right changes nothing", kGolden, 2,
       R"(diphone_direction: DIPHONE_RIGHT feature: "index")", "INT 2"},
      // Custom features reached by navigation.
      {"phrasing mid", kStress, 1, R"(feature: "phrasing")", R"(STRING "mid")"},
      {"phrasing before the final silence", kStress, 7,
       R"(feature: "phrasing")", R"(STRING "s-final")"},
      {"phrasing before an inner silence", kPhrases, 2,
       R"(feature: "phrasing")", R"(STRING "p-final")"},
      {"phrasing of the final silence", kStress, 9, R"(feature: "phrasing")",
       R"(STRING "sil")"},
      {"phrasing without a specification", kGolden, 7,
       R"(position: 1 feature: "phrasing")", R"(STRING "sil")"},
      {"position code s", kStop, 1, R"(feature: "phone_position")",
       R"(STRING "#i12")"},
      {"position code t", kStop, 2, R"(feature: "phone_position")",
       R"(STRING "i22")"},
      {"position code o", kStop, 3, R"(feature: "phone_position")",
       R"(STRING "v")"},
      {"position code p", kStop, 4, R"(feature: "phone_position")",
       R"(STRING "f11#")"},
      {"two vowels: codes count to the last", kTwoVowels, 1,
       R"(feature: "phone_position")", R"(STRING "#i12")"},
      {"two vowels: the first is before the vowel", kTwoVowels, 2,
       R"(feature: "phone_position")", R"(STRING "i22")"},
      {"two vowels: the last is the vowel", kTwoVowels, 3,
       R"(feature: "phone_position")", R"(STRING "v#")"},
      {"two vowels: the vowel of the syllable is the first", kTwoVowels, 3,
       R"(stream: "syllable" feature: "vowel_of_syllable")", R"(STRING "a")"},
      {"two vowels: the onset ends at the first", kTwoVowels, 2,
       R"(stream: "phoneme" feature: "onset")", "BOOL false"},
      {"position code of silence", kStop, 0, R"(feature: "phone_position")",
       R"(STRING "sil")"},
      {"paired position code", kStop, 1, R"(feature: "phon_pos")",
       R"(STRING "sil-#i12")"},
      {"diphone_position is phon_pos", kStop, 4,
       R"(feature: "diphone_position")", R"(STRING "v-f11#")"},
      {"paired code clamps at phoneme 0", kStop, 0, R"(feature: "phon_pos")",
       R"(STRING "sil-sil")"},
      {"sonorant: vowel before lateral", kSonorant, 1,
       R"(feature: "sonorant_pollution")", R"(STRING "l")"},
      {"sonorant: lateral before vowel", kSonorant, 2,
       R"(feature: "sonorant_pollution")", R"(STRING "v")"},
      {"sonorant: vowel before nasal", kSonorant, 3,
       R"(feature: "sonorant_pollution")", R"(STRING "n")"},
      {"sonorant: nasal is no sonorant on the left", kSonorant, 4,
       R"(feature: "sonorant_pollution")", R"(STRING "0")"},
      {"sonorant: the final unit", kSonorant, 5,
       R"(feature: "sonorant_pollution")", R"(STRING "0")"},
      {"phrases in the sentence", kPhrases, 0,
       R"(feature: "num_phrases_in_sentence")", "INT 2"},
      {"words in the sentence", kPhrases, 0,
       R"(feature: "num_words_in_sentence")", "INT 3"},
      {"syllables in the sentence", kPhrases, 0,
       R"(feature: "num_syllables_in_sentence")", "INT 3"},
      {"linkage to the right from the end of hi", kGolden, 2,
       R"(feature: "syntactic_linkage_to_right")", R"(STRING "low")"},
      {"linkage to the left from the start of kato", kGolden, 3,
       R"(feature: "syntactic_linkage_to_left")", R"(STRING "low")"},
      {"linkage inside a word", kGolden, 4,
       R"(feature: "syntactic_linkage_to_right")", R"(STRING "high")"},
      {"linkage toward the silence", kGolden, 1,
       R"(feature: "syntactic_linkage_to_left")", R"(STRING "high")"},
      {"no linkage to a silence neighbour", kPhrases, 4,
       R"(feature: "syntactic_linkage_to_left")", R"(STRING "high")"},
      {"on the nucleus syllable", kGolden, 3,
       R"(feature: "offset_from_nucleus")", "INT 0"},
      {"after the nucleus syllable", kGolden, 5,
       R"(feature: "offset_from_nucleus")", "INT 1"},
      {"a secondary stress before the primary is before the nucleus",
       kSecondaryFirst, 2, R"(feature: "offset_from_nucleus")", "INT -1"},
      {"prominence level of a secondary syllable", kSecondaryFirst, 2,
       R"(stream: "syllable" feature: "syllable_prominence_level")", "INT 0"},
      {"prominence level of the primary syllable", kSecondaryFirst, 4,
       R"(stream: "syllable" feature: "syllable_prominence_level")", "INT 1"},
      {"before a nucleus word", kGolden, 1, R"(feature: "offset_from_nucleus")",
       "INT -1"},
      {"before a silence", kPhrases, 1, R"(feature: "offset_from_nucleus")",
       "INT 1"},
      {"intonation of the next marked word", kGolden, 1,
       R"(feature: "intonation_type")", R"(STRING "WH_Q")"},
      {"intonation of the unit's own word", kGolden, 3,
       R"(feature: "intonation_type")", R"(STRING "WH_Q")"},
      {"raw intonation", kGolden, 1, R"(feature: "raw_intonation_type")",
       R"(STRING "WH_QUESTION")"},
      {"no marked word to the right", kGolden, 7,
       R"(feature: "intonation_type")", R"(STRING "NON_Q")"},
      {"raw without a marked word", kGolden, 7,
       R"(feature: "raw_intonation_type")", R"(STRING "UNKNOWN")"},
      {"intonation without a specification", kGolden, 7,
       R"(position: 1 feature: "intonation_type")", R"(STRING "NON_Q")"},
      {"before the primary syllable of the nucleus word", kStress, 1,
       R"(feature: "offset_from_nucleus")", "INT -1"},
      {"pause: the next word's token is a silence", kAnnotated, 1,
       R"(feature: "offset_from_nucleus")", "INT 1"},
      {"pause: the next word's token has a pause length", kAnnotated, 3,
       R"(feature: "offset_from_nucleus")", "INT 1"},
      {"no nucleus and no pause up to the end", kAnnotated, 7,
       R"(feature: "offset_from_nucleus")", "INT -1"},
      {"linkage: boundary strength 1.1 is high", kAnnotated, 2,
       R"(feature: "syntactic_linkage_to_right")", R"(STRING "high")"},
      {"linkage: boundary strength 0.6 is medium", kAnnotated, 6,
       R"(feature: "syntactic_linkage_to_right")", R"(STRING "medium")"},
      {"linkage to the left reads the left word", kAnnotated, 7,
       R"(feature: "syntactic_linkage_to_left")", R"(STRING "medium")"},
      {"one phrase without inner silences", kAnnotated, 0,
       R"(feature: "num_phrases_in_sentence")", "INT 1"},
      // Annotated words and syllables.
      {"tone", kAnnotated, 3, R"(stream: "syllable" feature: "tone")", "INT 1"},
      {"accented on the right only", kAnnotated, 1,
       R"(stream: "syllable" feature: "neighboring_accented_syllables")",
       R"(STRING "RIGHT")"},
      {"accented on both sides", kAnnotated, 5,
       R"(stream: "syllable" feature: "neighboring_accented_syllables")",
       R"(STRING "BOTH")"},
      {"previous accented two back", kAnnotated, 7,
       R"(stream: "syllable" feature: "num_syllables_to_previous_accented_syllable_in_phrase")",
       "INT 2"},
      {"accented syllables before the last", kAnnotated, 7,
       R"(stream: "syllable" feature: "num_preceding_accented_syllables_in_phrase")",
       "INT 2"},
      {"no accented syllable after the last", kAnnotated, 7,
       R"(stream: "syllable" feature: "num_syllables_to_next_accented_syllable_in_phrase")",
       "INT 0"},
      {"syllables after the first in the phrase", kAnnotated, 1,
       R"(stream: "syllable" feature: "num_succeeding_syllables_in_phrase")",
       "INT 3"},
      {"prominence level NUCLEUS of a primary syllable", kAnnotated, 3,
       R"(stream: "syllable" feature: "syllable_prominence_level")", "INT 2"},
      {"word prominence level", kAnnotated, 3,
       R"(stream: "word" feature: "prominence_level")", "INT 2"},
      {"prominence type st", kAnnotated, 1,
       R"(stream: "word" feature: "prominence_type")", R"(STRING "st")"},
      {"prominence type c2", kAnnotated, 3,
       R"(stream: "word" feature: "prominence_type")", R"(STRING "c2")"},
      {"prominence type UNDEFINED", kAnnotated, 7,
       R"(stream: "word" feature: "prominence_type")", R"(STRING "na")"},
      {"variant", kAnnotated, 1, R"(stream: "word" feature: "variant")",
       R"(STRING "v2")"},
      {"variant unset", kAnnotated, 3, R"(stream: "word" feature: "variant")",
       R"(STRING "")"},
      {"lexical syntax NAME", kAnnotated, 7,
       R"(stream: "word" feature: "lexical_syntax")", R"(STRING "NAME")"},
      {"a name is a content word", kAnnotated, 7,
       R"(stream: "word" feature: "word_type")", R"(STRING "CONTENT")"},
      {"id_word_type of a content word", kAnnotated, 7,
       R"(stream: "word" feature: "id_word_type")", R"(STRING "CONTENT")"},
      {"unset lexical syntax reads SILENCE", kPhrases, 1,
       R"(stream: "word" feature: "lexical_syntax")", R"(STRING "SILENCE")"},
      {"next content word", kAnnotated, 1,
       R"(stream: "word" feature: "num_words_to_next_content_word_in_phrase")",
       "INT 1"},
      {"no content word before", kAnnotated, 3,
       R"(stream: "word" feature: "num_words_to_previous_content_word_in_phrase")",
       "INT 0"},
      {"content words before ki", kAnnotated, 7,
       R"(stream: "word" feature: "num_preceding_content_words_in_phrase")",
       "INT 1"},
      {"dependency offset from head", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_offset_from_head")", "INT -2"},
      {"dependency size to left lower bound", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_size_to_left_lower_bound")",
       "INT 1"},
      {"dependency size to left upper bound", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_size_to_left_upper_bound")",
       "INT 2"},
      {"dependency size to right lower bound", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_size_to_right_lower_bound")",
       "INT 3"},
      {"dependency size to right upper bound", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_size_to_right_upper_bound")",
       "INT 4"},
      {"dependency crossing links", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_crossing_links_to_right")",
       "INT 5"},
      {"dependency weighted crossing links", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_weighted_crossing_links_to_right")",
       "FLOAT 0.75"},
      {"dependency weighted boundary strength", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_weighted_boundary_strength_to_right")",
       "FLOAT 1.25"},
      {"dependency link steps", kAnnotated, 1,
       R"(stream: "word" feature: "dependency_link_steps_to_right")", "INT 6"},
      {"LM unigram", kAnnotated, 1,
       R"(stream: "word" feature: "word_lm_score_unigram")", "FLOAT -1.5"},
      {"LM trigram", kAnnotated, 1,
       R"(stream: "word" feature: "word_lm_score_trigram")", "FLOAT -3.25"},
      {"pitch accent", kAnnotated, 1,
       R"(stream: "word" feature: "word_pitch_accent")", "INT 3"},
      {"pitch accent phrase start", kAnnotated, 1,
       R"(stream: "word" feature: "pitch_accent_phrase_start")", "BOOL true"},
      {"pitch accent phrase start unset", kAnnotated, 3,
       R"(stream: "word" feature: "pitch_accent_phrase_start")", "BOOL false"},
      // Item 0 of each level is taken for the leading silence even when it is
      // none: distances to stressed syllables are 0 in word 0, counts never
      // examine syllable 0, and the paired code clamps at phoneme 0.
      {"no previous stressed distance in word 0", kNoLeadingSilence, 4,
       R"(stream: "syllable" feature: "num_syllables_to_previous_stressed_syllable_in_phrase")",
       "INT 0"},
      {"no next stressed distance in word 0", kNoLeadingSilence, 4,
       R"(stream: "syllable" feature: "num_syllables_to_next_stressed_syllable_in_phrase")",
       "INT 0"},
      {"stressed syllables before, syllable 0 not examined", kNoLeadingSilence,
       4,
       R"(stream: "syllable" feature: "num_preceding_stressed_syllables_in_phrase")",
       "INT 1"},
      {"syllables before, syllable 0 not examined", kNoLeadingSilence, 4,
       R"(stream: "syllable" feature: "num_preceding_syllables_in_phrase")",
       "INT 1"},
      {"paired code of phoneme 0 repeats it", kNoLeadingSilence, 0,
       R"(feature: "phon_pos")", R"(STRING "#i11-#i11")"},
      // Offsets within the other streams and the left phoneme of a diphone.
      {"syllable index", kGolden, 5, R"(stream: "syllable" feature: "index")",
       "INT 3"},
      {"word index", kGolden, 5, R"(stream: "word" feature: "index")", "INT 2"},
      {"next word", kGolden, 1, R"(stream: "word" s_position: 1 feature: "id")",
       R"(STRING "kato")"},
      {"diphone left: syllable of the phoneme before", kGolden, 3,
       R"(stream: "syllable" diphone_direction: DIPHONE_LEFT feature: "name")",
       R"(STRING "hi")"},
      {"diphone left: word of the phoneme before", kGolden, 3,
       R"(stream: "word" diphone_direction: DIPHONE_LEFT feature: "id")",
       R"(STRING "hi")"},
      {"previous phrase from a silence word", kPhrases, 3,
       R"(stream: "phrase" s_position: -1 feature: "num_words")", "INT 2"},
      {"language", kGolden, 0, R"(feature: "language")", R"(STRING "xx")"},
      {"region", kGolden, 0, R"(feature: "region")", R"(STRING "YY")"},
  };
  for (const FeatureCase& c : kCases) {
    // Each row gets its own utterance, so rows can be added, removed or reordered without touching
    // one another.
    const Utterance utt = WithSpecs(c.fixture);
    // A mismatch is reported with the row's label and the loop goes on, so one run shows all rows
    // that fail.
    EXPECT_EQ(Feature(utt, c.spec, c.nf), c.expected) << c.what;
  }
}

// Every feature read from beyond the end of the specification stream: no
// specification, phoneme -1 and no syllable, word or phrase.
TEST_F(LinguisticFeaturesTest, AbsentItemsReadTheirDefaults) {
  // The expected defaults differ by feature: an index, stress or tone reads -1, while most counts
  // read 0. The sentence counts still describe kGolden, with silences left out: hi and kato are 2
  // words, and hi, ka and to are 3 syllables.
  const struct {
    const char* stream;
    const char* feature;
    const char* expected;
  } kCases[] = {
      {"", "name", R"(STRING "")"},
      {"", "index", "INT -1"},
      {"", "phrasing", R"(STRING "sil")"},
      {"", "phon_pos", R"(STRING "")"},
      {"", "diphone_position", R"(STRING "")"},
      {"", "phone_position", R"(STRING "")"},
      {"", "sonorant_pollution", R"(STRING "0")"},
      {"", "syntactic_linkage_to_left", R"(STRING "high")"},
      {"", "syntactic_linkage_to_right", R"(STRING "high")"},
      {"", "offset_from_nucleus", "INT -1"},
      {"", "intonation_type", R"(STRING "NON_Q")"},
      {"", "raw_intonation_type", R"(STRING "UNKNOWN")"},
      // Sentence-wide counts do not depend on the specification.
      {"", "num_phrases_in_sentence", "INT 1"},
      {"", "num_words_in_sentence", "INT 2"},
      {"", "num_syllables_in_sentence", "INT 3"},
      {"", "region", R"(STRING "YY")"},
      {"phoneme", "name", R"(STRING "")"},
      {"phoneme", "index", "INT -1"},
      {"phoneme", "poa", "INT 0"},
      {"phoneme", "manner", "INT 0"},
      {"phoneme", "height", "INT 0"},
      {"phoneme", "position", "INT 0"},
      {"phoneme", "length", "INT 0"},
      {"phoneme", "vowel", "BOOL false"},
      {"phoneme", "rounded", "BOOL false"},
      {"phoneme", "voiced", "BOOL false"},
      {"phoneme", "num_preceding_phonemes_in_syllable", "INT 0"},
      {"phoneme", "num_succeeding_phonemes_in_syllable", "INT 0"},
      {"phoneme", "num_preceding_phonemes_in_word", "INT 0"},
      {"phoneme", "num_succeeding_phonemes_in_word", "INT 0"},
      {"phoneme", "closed_syllable", "BOOL false"},
      {"phoneme", "schwa", "BOOL false"},
      {"phoneme", "onset", "BOOL false"},
      {"syllable", "name", R"(STRING "")"},
      {"syllable", "index", "INT -1"},
      {"syllable", "stress", "INT -1"},
      {"syllable", "tone", "INT -1"},
      {"syllable", "num_phonemes", "INT 0"},
      {"syllable", "vowel_of_syllable", R"(STRING "")"},
      {"syllable", "num_syllables_to_previous_stressed_syllable_in_phrase",
       "INT 0"},
      {"syllable", "num_syllables_to_next_stressed_syllable_in_phrase", "INT 0"},
      {"syllable", "num_syllables_to_previous_accented_syllable_in_phrase",
       "INT 0"},
      {"syllable", "num_syllables_to_next_accented_syllable_in_phrase", "INT 0"},
      {"syllable", "neighboring_accented_syllables", R"(STRING "NEITHER")"},
      {"syllable", "num_preceding_syllables_in_phrase", "INT 0"},
      {"syllable", "num_succeeding_syllables_in_phrase", "INT 0"},
      {"syllable", "num_preceding_stressed_syllables_in_phrase", "INT 0"},
      {"syllable", "num_succeeding_stressed_syllables_in_phrase", "INT 0"},
      {"syllable", "num_preceding_accented_syllables_in_phrase", "INT 0"},
      {"syllable", "num_succeeding_accented_syllables_in_phrase", "INT 0"},
      {"syllable", "syllable_prominence_level", "INT 0"},
      {"word", "id", R"(STRING "")"},
      {"word", "index", "INT -1"},
      {"word", "variant", R"(STRING "")"},
      {"word", "lexical_syntax", R"(STRING "SILENCE")"},
      {"word", "word_type", R"(STRING "SILENCE")"},
      {"word", "id_word_type", R"(STRING "SILENCE")"},
      {"word", "prominence_level", "INT 0"},
      {"word", "prominence_type", R"(STRING "na")"},
      {"word", "num_syllables", "INT 0"},
      {"word", "num_words_to_previous_content_word_in_phrase", "INT 0"},
      {"word", "num_words_to_next_content_word_in_phrase", "INT 0"},
      {"word", "num_preceding_content_words_in_phrase", "INT 0"},
      {"word", "num_succeeding_content_words_in_phrase", "INT 0"},
      {"word", "num_preceding_words_in_phrase", "INT 0"},
      {"word", "num_succeeding_words_in_phrase", "INT 0"},
      {"word", "num_preceding_silences_in_sentence", "INT 0"},
      {"word", "num_succeeding_silences_in_sentence", "INT 0"},
      {"word", "syntax_category", R"(STRING "")"},
      {"word", "syntax_tag", R"(STRING "")"},
      {"word", "dependency_depth", "INT 0"},
      {"word", "dependency_label", R"(STRING "")"},
      {"word", "dependency_offset_from_head", "INT 0"},
      {"word", "dependency_size_to_left_lower_bound", "INT 0"},
      {"word", "dependency_size_to_left_upper_bound", "INT 0"},
      {"word", "dependency_size_to_right_lower_bound", "INT 0"},
      {"word", "dependency_size_to_right_upper_bound", "INT 0"},
      {"word", "dependency_crossing_links_to_right", "INT 0"},
      {"word", "dependency_weighted_crossing_links_to_right", "FLOAT 0"},
      {"word", "dependency_boundary_strength_to_right", "FLOAT 0"},
      {"word", "dependency_weighted_boundary_strength_to_right", "FLOAT 0"},
      {"word", "dependency_link_steps_to_right", "INT 0"},
      {"word", "word_lm_score_unigram", "FLOAT 0"},
      {"word", "word_lm_score_bigram", "FLOAT 0"},
      {"word", "word_lm_score_trigram", "FLOAT 0"},
      {"word", "word_pitch_accent", "INT 0"},
      {"word", "pitch_accent_phrase_start", "BOOL false"},
      {"phrase", "num_syllables", "INT 0"},
      {"phrase", "num_words", "INT 0"},
  };
  // One utterance serves all rows because it is const and the features only read it.
  const Utterance utt = WithSpecs(kGolden);
  for (const auto& c : kCases) {
    // kGolden has specifications 0 to 7. Starting at 7, a position of 1 asks for number 8, which
    // doesn't exist, so the syllable, word and phrase reached through it are absent as well.
    const std::string nf = std::string("stream: \"") + c.stream +
                           "\" position: 1 feature: \"" + c.feature + "\"";
    // These rows have no label, so the navigation text itself identifies the row in a failure
    // message.
    EXPECT_EQ(Feature(utt, 7, nf), c.expected) << nf;
  }
}

// Like FeatureCase, but a row here expects no value. The field error is a piece of the text that
// must be logged, not the whole log, so whatever surrounds the message doesn't matter.
struct FailureCase {
  const char* what;
  Fixture fixture;
  int spec;
  const char* nf;
  const char* error;
};

TEST_F(LinguisticFeaturesTest, FailuresAreLogged) {
  const FailureCase kCases[] = {
      {"unknown phoneme feature", kGolden, 1,
       R"(stream: "phoneme" feature: "colour")",
       "ERROR: Phoneme does not have a feature called: colour"},
      {"unknown syllable feature", kGolden, 1,
       R"(stream: "syllable" feature: "colour")",
       "ERROR: Syllable does not have any features called: colour"},
      {"unknown word feature", kGolden, 1, R"(stream: "word" feature: "colour")",
       "ERROR: Word does not have a feature called: colour"},
      {"unknown phrase feature", kGolden, 1,
       R"(stream: "phrase" feature: "colour")",
       "ERROR: Phrase does not have a feature called: colour"},
      {"unknown specification feature", kGolden, 1, R"(feature: "colour")",
       "ERROR: Specification does not have a feature called: colour"},
      {"unknown stream", kGolden, 1, R"(stream: "clause" feature: "name")",
       "ERROR: No such stream: clause"},
      {"missing LM score", kGolden, 1,
       R"(stream: "word" feature: "word_lm_score_unigram")",
       "ERROR: Error: w && !w->has_lm_score()"},
      {"syllable without a vowel", kGolden, 1, R"(feature: "phone_position")",
       "ERROR: Couldn't find vowel in phon_pos for word: "},
  };
  for (const FailureCase& c : kCases) {
    // The utterance is not const, unlike in the tables of values, because one row changes it
    // before the call.
    Utterance utt = WithSpecs(c.fixture);
    // The row that needs a damaged utterance is recognised by its label. If that label is changed
    // in the table it has to be changed here too, otherwise the phoneme keeps its name, the
    // feature succeeds and the row fails.
    if (std::string(c.what) == "syllable without a vowel") {
      // Phoneme 2 is the i, the only vowel in hi. With the name "t" the syllable becomes h t and
      // no vowel can be found in it. The change comes after the specifications were added, so
      // their links to the phonemes stay as they were.
      utt.mutable_linguistic()->mutable_phonemes(2)->set_name("t");
    }
    // The capture has to exist before the call whose messages it is to hold. As it is declared
    // inside the loop, each row is checked against its own messages and can't pass on the error
    // text of an earlier row.
    android_host::ScopedLogCapture capture;
    // Both sides of a failure are checked: the call must report it to the caller, and the log must
    // say why.
    EXPECT_EQ(Feature(utt, c.spec, c.nf), "FAILED") << c.what;
    EXPECT_NE(capture.Text().find(c.error), std::string::npos)
        << c.what << ": " << capture.Text();
  }
}

TEST_F(LinguisticFeaturesTest, MissingVowelNamesTheWord) {
  Utterance utt = WithSpecs(kStop);
  // Phoneme 3 is the o, the only vowel in stop, so s t k p is left without one. Here the failure
  // is reached through the paired code, which has to pass on the error from the single position
  // code.
  utt.mutable_linguistic()->mutable_phonemes(3)->set_name("k");
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(Feature(utt, 1, R"(feature: "phon_pos")"), "FAILED");
  const std::string text = capture.Text();
  // The log must contain the word in protobuf text form, so that someone reading it can find the
  // entry with the bad pronunciation.
  EXPECT_NE(text.find("id: \"stop\""), std::string::npos) << text;
  // The newline at the start is part of the expected text: the hint follows the printed word on a
  // line of its own.
  EXPECT_NE(text.find("\nProbable cause is an illegal or corrupt pronunciation "
                      "for this word"),
            std::string::npos)
      << text;
}

TEST_F(LinguisticFeaturesTest, HeadOutsideTheWordsFails) {
  Utterance utt = WithSpecs(kGolden);
  // kGolden has words 0 to 3, so a head of 9 points at nothing. It is set on kato, the word of
  // specification 3, where the walk starts. Unlike a head of 0, which ends the walk quietly, a
  // head outside the list makes the navigation fail, and the message gives the number.
  utt.mutable_linguistic()
      ->mutable_words(2)
      ->mutable_syntax()
      ->mutable_dependency_data()
      ->set_head(9);
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(Feature(utt, 3, R"(stream: "word" dependency_parent: 1 feature: "id")"),
            "FAILED");
  EXPECT_NE(capture.Text().find("Focused word position 9 is out of bounds."),
            std::string::npos)
      << capture.Text();
}

// There is no fixture field because all questions run on kGolden, so spec counts its phonemes: 0
// sil, 1 h, 2 i, 3 k. The field question holds a Question message in text format.
struct QuestionCase {
  const char* what;
  int spec;
  const char* question;
  const char* expected;  // "true", "false" or "FAILED".
  const char* error;     // Logged text on failure.
};

TEST_F(LinguisticFeaturesTest, Questions) {
  // Without a right side a boolean question gives the feature itself: i is a vowel, so the answer
  // is true even with bval false. With a right side the two are compared: h and the k two places
  // on are both no vowels, so they are equal and the answer is true. For integers, the silence has
  // stress -1, and -1 < 1 is true.
  const QuestionCase kCases[] = {
      {"a boolean question answers the feature, bval aside", 2,
       R"(nf { stream: "phoneme" feature: "vowel" } bval: false)", "true", ""},
      {"boolean LT compares like EQ", 1,
       R"(nf { stream: "phoneme" feature: "vowel" } comp: LT)", "false", ""},
      {"string equality", 1, R"(nf { stream: "phoneme" feature: "name" } sval: "h")",
       "true", ""},
      {"int less than", 0,
       R"(nf { stream: "syllable" feature: "stress" } ival: 1 comp: LT)",
       "true", ""},
      {"int equality", 1,
       R"(nf { stream: "syllable" feature: "stress" } ival: 1)", "true", ""},
      {"float equality with tolerance", 3,
       R"(nf { stream: "word" feature: "word_lm_score_bigram" } fval: -2.500005)",
       "true", ""},
      {"two features compared", 1,
       R"(nf { stream: "phoneme" feature: "name" } rhs { stream: "phoneme" s_position: 1 feature: "name" })",
       "false", ""},
      {"two booleans compared", 1,
       R"(nf { stream: "phoneme" feature: "vowel" } rhs { stream: "phoneme" s_position: 2 feature: "vowel" })",
       "true", ""},
      {"OR of two false answers", 1,
       R"(conj: OR q { nf { stream: "phoneme" feature: "vowel" } } q { nf { stream: "phoneme" feature: "name" } sval: "x" })",
       "false", ""},
      {"AND of true answers", 2,
       R"(q { nf { stream: "phoneme" feature: "vowel" } } q { nf { stream: "phoneme" feature: "name" } sval: "i" })",
       "true", ""},
      {"string LT", 1, R"(nf { stream: "phoneme" feature: "name" } comp: LT)",
       "FAILED", "ERROR: Only EQ comparison is supported for string type."},
      {"neither nf nor q", 1, R"(conj: AND)", "FAILED",
       "ERROR: Neither nf nor q is specified in the question."},
      {"nf and q", 1,
       R"(nf { feature: "index" } q { nf { feature: "index" } })", "FAILED",
       "ERROR: nf and q in Question are exclusive."},
      {"types differ", 1,
       R"(nf { stream: "phoneme" feature: "name" } rhs { stream: "phoneme" feature: "index" })",
       "FAILED",
       "ERROR: Types of features specified in nf lhs (STRING) and rhs (INT) are "
       "different."},
      {"left side fails", 1, R"(nf { stream: "phoneme" feature: "colour" })",
       "FAILED",
       "ERROR: Question missing required LHS: nf { stream: \"phoneme\" "
       "feature: \"colour\" }"},
      {"a failing sub-question fails the question", 1,
       R"(q { nf { stream: "phoneme" feature: "vowel" } } q { })", "FAILED",
       "ERROR: Neither nf nor q is specified in the question."},
  };
  const Utterance utt = WithSpecs(kGolden);
  for (const QuestionCase& c : kCases) {
    // A new capture per row keeps the error of one question from satisfying the check of another.
    android_host::ScopedLogCapture capture;
    // A failure outweighs the answers around it. In the last row the first part is simply false,
    // as h is no vowel, but the second part is invalid and the whole question has to fail instead
    // of answering false.
    EXPECT_EQ(Answer(utt, c.spec, c.question), c.expected) << c.what;
    EXPECT_NE(capture.Text().find(c.error), std::string::npos)
        << c.what << ": " << capture.Text();
  }
}

TEST_F(LinguisticFeaturesTest, FeatureDataLayout) {
  // Regular features, custom features and questions are separate repeated fields, so the order in
  // which the three kinds are written relative to each other is not kept by the message. Only the
  // order within one kind carries meaning.
  const FeatureSet feature_set = Parse<FeatureSet>(R"pb(
    nf { stream: "phoneme" feature: "index" }
    nf { stream: "syllable" feature: "stress" }
    custom: "phrasing"
    question { nf { stream: "phoneme" feature: "vowel" } }
    question { nf { stream: "phoneme" feature: "name" } sval: "h" }
    question { nf { stream: "syllable" feature: "stress" } ival: 1 comp: LT }
  )pb");
  const Utterance utt = WithSpecs(kGolden);
  const SpecificationHelper helper(utt, Specification::PARAMETRIC_SYNTHESIS);
  FeatureData data;
  // The value put in beforehand must still be the first boolean afterwards. Code that reuses a
  // FeatureData for another unit therefore has to clear it first, or the old values stay in front
  // of the new ones.
  data.add_bool_features(true);  // Values are appended to what is there.
  // ASSERT stops the test here on failure, since comparing a partly filled message would only add
  // noise.
  ASSERT_TRUE(features_.CalculateFeatureSet(&utt, helper, helper.Get(1),
                                            feature_set, &data));
  // Values are sorted into one list per type, and answers to questions join the booleans. For h,
  // specification 1, the booleans after the first are: no vowel, false; name is "h", true; stress
  // 1 < 1, false. The integers are the index 1 and the stress 1, and the phrasing "mid" is the
  // only string. A reader has to know the feature set to tell which value is which.
  EXPECT_EQ(data.ShortDebugString(),
            "bool_features: true bool_features: false bool_features: true "
            "bool_features: false int_features: 1 int_features: 1 "
            "string_features: \"mid\"");
}

TEST_F(LinguisticFeaturesTest, FailingFeatureStopsTheSetAndKeepsEarlierValues) {
  // The unknown custom name stands between two regular features in the text, but it belongs to
  // another field. Both regular features are computed before the custom ones, so the failure comes
  // last.
  const FeatureSet feature_set = Parse<FeatureSet>(R"pb(
    nf { stream: "phoneme" feature: "index" }
    custom: "nope"
    nf { stream: "phoneme" feature: "name" }
  )pb");
  const Utterance utt = WithSpecs(kGolden);
  const SpecificationHelper helper(utt, Specification::PARAMETRIC_SYNTHESIS);
  FeatureData data;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(features_.CalculateFeatureSet(&utt, helper, helper.Get(1),
                                             feature_set, &data));
  // Values written before the failure are not taken back: the index 1 and the name "h" are both
  // there although the call returned false. A caller must look at the return value, because the
  // data alone looks like a shorter but valid result.
  EXPECT_EQ(data.ShortDebugString(), "int_features: 1 string_features: \"h\"");
  EXPECT_NE(capture.Text().find(
                "ERROR: Couldn't find definition for string feature: 'nope'"),
            std::string::npos)
      << capture.Text();
}

// These functions need only the enum value and no phonology, so the test doesn't use the fixture
// class.
TEST(IntonationNamesTest, BroadClassesAndNames) {
  // The broad classes don't follow the names in every case. NON_FINAL falls into OTHER_Q although
  // it is not named a question, while UNKNOWN falls into NON_Q. A number without an enumerator,
  // here 99, also gets OTHER_Q, so the class functions must cope with values that the enum doesn't
  // list.
  const struct {
    IntonationType type;
    const char* name;
    const char* broad;
  } kCases[] = {
      {UNKNOWN, "UNKNOWN", "NON_Q"},
      {NON_FINAL, "NON_FINAL", "OTHER_Q"},
      {FULL_STATEMENT, "FULL_STATEMENT", "NON_Q"},
      {ELLIPTICAL_STATEMENT, "ELLIPTICAL_STATEMENT", "NON_Q"},
      {COMMAND, "COMMAND", "NON_Q"},
      {YES_NO_QUESTION, "YES_NO_QUESTION", "OTHER_Q"},
      {WH_QUESTION, "WH_QUESTION", "WH_Q"},
      {TAG_QUESTION, "TAG_QUESTION", "OTHER_Q"},
      {static_cast<IntonationType>(99), "", "OTHER_Q"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IntonationTypeToString(c.type), c.name) << c.type;
    EXPECT_EQ(IntonationTypeToStringBroadClass(c.type), c.broad) << c.type;
  }
}

TEST(FloatsNearlyEqualTest, RelativeTolerance) {
  // Infinity needs care in a comparison by difference: inf - inf is NaN, and every ordered
  // comparison with NaN is false, yet inf must equal itself. Against 1 the opposite danger exists,
  // since a tolerance scaled by infinity would accept anything.
  const float inf = std::numeric_limits<float>::infinity();
  // NaN must not be equal even to itself, the same as with the built-in comparison.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The limit grows with the size of the numbers. Near 1 a difference of 0.000003 is accepted and
  // 0.00001 is not; near 1000 the same proportions are 0.003 and 0.01. Around zero a purely
  // relative limit would shrink to nothing, so small absolute differences are accepted as well,
  // even across the sign: 0.000003 and -0.000003 are 0.000006 apart and count as equal.
  const struct {
    float a, b;
    bool equal;
  } kCases[] = {
      {1.0f, 1.000003f, true},  {1.0f, 1.00001f, false},
      {0.0f, 0.000003f, true},  {1000.0f, 1000.003f, true},
      {1000.0f, 1000.01f, false}, {inf, inf, true},
      {inf, 1.0f, false},       {nan, nan, false},
      {-2.5f, -2.500005f, true}, {0.000003f, -0.000003f, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FloatsNearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
