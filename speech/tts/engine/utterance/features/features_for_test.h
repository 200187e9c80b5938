// Test and benchmark helpers of the feature calculation: a small phonology,
// utterances built word by word the way the pronunciation stages leave them
// (one token per word, every link set) and a feature set asking for every
// feature.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURES_FOR_TEST_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURES_FOR_TEST_H_

#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace testing {

// Vowels a e i o (e a schwa, o rounded and closed-syllable), the syllabic
// consonant m marked as vowel, consonants h k t s p (voiceless) and n l r
// (voiced nasal, lateral, approximant).
constexpr char kPhonologyText[] = R"pb(
  language: "xx"
  region: "YY"
  wordid_definition: "[a-z_0-9]+"
  spelling_definition: "[a-z]+"
  legalizing_vowel: "a"
  phoneme_def { name: "a" vowel: true height: OPEN position: CENTRAL length: SHORT }
  phoneme_def { name: "e" vowel: true schwa: true height: MID position: CENTRAL }
  phoneme_def { name: "i" vowel: true height: CLOSE position: FRONT length: LONG }
  phoneme_def { name: "o" vowel: true rounded: true closed_syllable: true height: CLOSEMID position: BACK }
  phoneme_def { name: "m" vowel: true syllabic_consonant: true manner: NASAL poa: LABIAL voiced: true }
  phoneme_def { name: "h" manner: FRICATIVE poa: GLOTTAL voiced: false }
  phoneme_def { name: "k" manner: STOP poa: VELAR voiced: false }
  phoneme_def { name: "t" manner: STOP poa: ALVEOLAR voiced: false }
  phoneme_def { name: "s" manner: FRICATIVE poa: ALVEOLAR voiced: false }
  phoneme_def { name: "p" manner: STOP poa: LABIAL voiced: false }
  phoneme_def { name: "n" manner: NASAL poa: ALVEOLAR voiced: true }
  phoneme_def { name: "l" manner: LATERAL poa: ALVEOLAR voiced: true }
  phoneme_def { name: "r" manner: APPROXIMANT poa: ALVEOLAR voiced: true }
  stress_def { stress: 0 vowels: "a e i o m" }
  stress_def { stress: 1 vowels: "a i o m" }
)pb";

// Parses the text anew on each call, so a caller may change its copy without affecting other
// tests.
inline PhonologyDefinitions TestPhonologyDefinitions() {
  PhonologyDefinitions definitions;
  google::protobuf::TextFormat::ParseFromString(kPhonologyText, &definitions);
  return definitions;
}

// The phonemes are in spoken order; joined together they give the syllable its name, so h and i
// make "hi".
struct TestSyllable {
  int stress;  // -1 (UNSPECIFIED_STRESS) for a silence syllable.
  std::vector<std::string> phonemes;
};

// The id serves both as the word's id and as its token's name. {"hi", {{1, {"h", "i"}}}} is a word
// with one syllable of stress 1 and two phonemes.
struct TestWord {
  std::string id;
  std::vector<TestSyllable> syllables;
};

// The silence word: id "sil", one silence syllable with the phoneme "sil".
inline TestWord Sil() { return {"sil", {{-1, {"sil"}}}}; }

// One token per word, named after it; syllables named after their phonemes.
inline Utterance MakeUtterance(const std::vector<TestWord>& words) {
  Utterance utt;
  LinguisticStructure* structure = utt.mutable_linguistic();
  // The helper works on utt's own structure, so whatever it appends is part of the returned
  // message.
  LinguisticStructureHelper helper(structure);
  for (const TestWord& test_word : words) {
    // This pointer, like those for word, syllable and phoneme below, is used only until the next
    // element of its own kind is appended.
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_name(test_word.id);
    Word* word = helper.AppendWordWithoutLinks();
    word->set_id(test_word.id);
    // Parent and child links are both set by hand here and must agree, because AddSpecification
    // refuses an utterance whose links contradict each other.
    SetParent(word, GetOwnIndex(*token));
    // A token holds exactly one word, so its first and last child are the same.
    token->mutable_links()->set_first_child(GetOwnIndex(*word));
    token->mutable_links()->set_last_child(GetOwnIndex(*word));
    for (const TestSyllable& test_syllable : test_word.syllables) {
      Syllable* syllable = helper.AppendSyllableWithoutLinks();
      syllable->set_stress(static_cast<Stress>(test_syllable.stress));
      SetParent(syllable, GetOwnIndex(*word));
      // The first child is set once and the last child moves along with every syllable, so a word
      // with syllables 1 and 2 ends with first 1 and last 2. A word without syllables gets neither
      // link.
      if (!word->links().has_first_child()) {
        word->mutable_links()->set_first_child(GetOwnIndex(*syllable));
      }
      word->mutable_links()->set_last_child(GetOwnIndex(*syllable));
      std::string name;
      for (const std::string& phoneme_name : test_syllable.phonemes) {
        Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
        phoneme->set_name(phoneme_name);
        SetParent(phoneme, GetOwnIndex(*syllable));
        // Same scheme one level down. Indexes count through the whole utterance and do not restart
        // per word: in sil, hi, sil the syllable "hi" has first child 1 and last child 2.
        if (!syllable->links().has_first_child()) {
          syllable->mutable_links()->set_first_child(GetOwnIndex(*phoneme));
        }
        syllable->mutable_links()->set_last_child(GetOwnIndex(*phoneme));
        name += phoneme_name;
      }
      syllable->set_name(name);
    }
  }
  return utt;
}

// Names for the "phoneme" stream. FullFeatureSet asks for them in this order, and a new phoneme
// feature is covered by it only once it is listed here.
constexpr const char* kAllPhonemeFeatures[] = {
    "name", "index", "poa", "manner", "height", "position", "length", "vowel",
    "rounded", "voiced", "num_preceding_phonemes_in_syllable",
    "num_succeeding_phonemes_in_syllable", "num_preceding_phonemes_in_word",
    "num_succeeding_phonemes_in_word", "closed_syllable", "schwa", "onset"};
// Names for the "syllable" stream. Distances and counts come in pairs, previous with next and
// preceding with succeeding, so that both directions are exercised.
constexpr const char* kAllSyllableFeatures[] = {
    "name", "index", "stress", "tone", "num_phonemes", "vowel_of_syllable",
    "num_syllables_to_previous_stressed_syllable_in_phrase",
    "num_syllables_to_next_stressed_syllable_in_phrase",
    "num_syllables_to_previous_accented_syllable_in_phrase",
    "num_syllables_to_next_accented_syllable_in_phrase",
    "neighboring_accented_syllables", "num_preceding_syllables_in_phrase",
    "num_succeeding_syllables_in_phrase",
    "num_preceding_stressed_syllables_in_phrase",
    "num_succeeding_stressed_syllables_in_phrase",
    "num_preceding_accented_syllables_in_phrase",
    "num_succeeding_accented_syllables_in_phrase",
    "syllable_prominence_level"};
// Names for the "word" stream. A word is identified by "id", where phonemes and syllables use
// "name".
constexpr const char* kAllWordFeatures[] = {
    "id", "index", "variant", "lexical_syntax", "word_type", "id_word_type",
    "prominence_level", "prominence_type", "num_syllables",
    "num_words_to_previous_content_word_in_phrase",
    "num_words_to_next_content_word_in_phrase",
    "num_preceding_content_words_in_phrase",
    "num_succeeding_content_words_in_phrase", "num_preceding_words_in_phrase",
    "num_succeeding_words_in_phrase", "num_preceding_silences_in_sentence",
    "num_succeeding_silences_in_sentence", "syntax_category", "syntax_tag",
    "dependency_depth", "dependency_label", "dependency_offset_from_head",
    "dependency_size_to_left_lower_bound",
    "dependency_size_to_left_upper_bound",
    "dependency_size_to_right_lower_bound",
    "dependency_size_to_right_upper_bound",
    "dependency_crossing_links_to_right",
    "dependency_weighted_crossing_links_to_right",
    "dependency_boundary_strength_to_right",
    "dependency_weighted_boundary_strength_to_right",
    "dependency_link_steps_to_right", "word_lm_score_unigram",
    "word_lm_score_bigram", "word_lm_score_trigram", "word_pitch_accent",
    "pitch_accent_phrase_start"};
// These go into the set's custom list as bare names, without a stream or a position.
constexpr const char* kAllCustomFeatures[] = {
    "phrasing", "phon_pos", "phone_position", "sonorant_pollution",
    "num_phrases_in_sentence", "num_words_in_sentence",
    "num_syllables_in_sentence", "syntactic_linkage_to_left",
    "syntactic_linkage_to_right", "offset_from_nucleus", "intonation_type",
    "raw_intonation_type", "language", "region"};

// A position of 0 leaves s_position unset, so the set looks like one that never mentions a
// position.
inline void AddNf(FeatureSet* set, const char* stream, const char* feature,
           int s_position = 0) {
  NavigationFeature* nf = set->add_nf();
  nf->set_stream(stream);
  nf->set_feature(feature);
  if (s_position != 0) nf->set_s_position(s_position);
}

// Every catalogue feature, the neighbouring phoneme names, every custom
// feature and a few questions.
inline FeatureSet FullFeatureSet() {
  FeatureSet set;
  // Position 0 is included, so the unit's own phoneme name is asked for twice: here and through
  // kAllPhonemeFeatures.
  for (int s = -2; s <= 2; ++s) AddNf(&set, "phoneme", "name", s);
  for (const char* f : kAllPhonemeFeatures) AddNf(&set, "phoneme", f);
  for (const char* f : kAllSyllableFeatures) AddNf(&set, "syllable", f);
  // The step of 2 visits -1 and 1 and skips 0, because the syllable's own stress is already in the
  // list above. The word_type loop below does the same.
  for (int s = -1; s <= 1; s += 2) AddNf(&set, "syllable", "stress", s);
  for (const char* f : kAllWordFeatures) AddNf(&set, "word", f);
  for (int s = -1; s <= 1; s += 2) AddNf(&set, "word", "word_type", s);
  // There is no list of phrase features, so position 0 has to be part of this loop. It adds six
  // features, two for each of three positions.
  for (int s = -1; s <= 1; ++s) {
    AddNf(&set, "phrase", "num_syllables", s);
    AddNf(&set, "phrase", "num_words", s);
  }
  AddNf(&set, "", "name");
  AddNf(&set, "", "index");
  for (const char* f : kAllCustomFeatures) set.add_custom(f);
  // No value to compare with is set: for a BOOL feature without a right-hand side AnswerQuestion
  // returns the feature itself.
  for (const char* f : {"vowel", "voiced", "onset"}) {
    Question* q = set.add_question();
    q->mutable_nf()->set_stream("phoneme");
    q->mutable_nf()->set_feature(f);
  }
  Question* stressed = set.add_question();
  stressed->mutable_nf()->set_stream("syllable");
  stressed->mutable_nf()->set_feature("stress");
  // Without an rhs feature, ival is what an INT value on the left is compared with.
  stressed->set_ival(1);
  // Adding this question does not invalidate the pointer to the previous one, since protobuf keeps
  // the messages of a repeated field at fixed addresses, so it can still be copied below.
  Question* both = set.add_question();
  // Having no nf of its own, this question takes the conjunction branch: stress 1, or an index
  // below 3. An unstressed syllable passes with index 2 and fails with index 3.
  both->set_conj(Question::OR);
  *both->add_q() = *stressed;
  both->add_q()->mutable_nf()->set_feature("index");
  // mutable_q(1) is the sub-question added just above; number 0 is the copy of the stress
  // question.
  both->mutable_q(1)->set_ival(3);
  both->mutable_q(1)->set_comp(Question::LT);
  return set;
}

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_FEATURES_FOR_TEST_H_
