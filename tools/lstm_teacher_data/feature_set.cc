/*
 * Turns a lexicon into sets of function-word ids, and a phonology plus those sets into the list of
 * inputs for each phone. The word sets are built first and handed to the second function, which
 * appends to two lists of one FeatureSet: plain features, and questions that compare a feature
 * with a value. Entries land in the order the loops run, so moving a loop or a table row shifts
 * the entries after it. Values, classes and ids are kept in ordered containers, so the same input
 * gives the same order on each run.
 */
#include "tools/lstm_teacher_data/feature_set.h"

#include <initializer_list>
#include <vector>

#include "speech/sonel/engine/hmm/english_labels/english_labels.h"

namespace lstm_teacher_data {
namespace {

using speech::tts::FeatureSet;
using speech::tts::NavigationFeature;
using speech::tts::PhonemeDefinition;
using speech::tts::Question;

// `stream` empty: a custom feature of the specification.
NavigationFeature Nf(const std::string& stream, const std::string& feature, int s_position) {
  NavigationFeature nf;
  if (!stream.empty()) nf.set_stream(stream);
  nf.set_feature(feature);
  // Position 0, the current unit, is left unset rather than written as 0.
  if (s_position != 0) nf.set_s_position(s_position);
  return nf;
}

// A count of the current unit (or of a neighbour) and the thresholds k of
// its "count < k" questions.
struct Thermometer {
  const char* stream;
  const char* feature;
  // An initializer_list does not own its numbers. They live as long as the table because its
  // entries are brace-initialised in place; an entry built inside a function and returned would
  // refer to numbers already gone.
  std::initializer_list<int> s_positions;
  std::initializer_list<int> thresholds;
};
// Each threshold becomes one question per position, so the phrase's num_syllables gives 12 x 3 =
// 36. Gaps between thresholds merge counts: with 1, 2, 3, 4, 5, 6, 8, 10, counts of 6 and 7 both
// answer yes to just "< 8" and "< 10".
const Thermometer kThermometers[] = {
    {"syllable", "num_preceding_syllables_in_phrase", {0}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 17, 20}},
    {"syllable", "num_succeeding_syllables_in_phrase", {0}, {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 17, 20}},
    {"word", "num_preceding_words_in_phrase", {0}, {1, 2, 3, 4, 5, 6, 8, 10}},
    {"word", "num_succeeding_words_in_phrase", {0}, {1, 2, 3, 4, 5, 6, 8, 10}},
    {"phrase", "num_syllables", {-1, 0, 1}, {2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 17, 20}},
    {"phrase", "num_words", {-1, 0, 1}, {2, 3, 4, 5, 6, 8, 10}},
    {"syllable", "num_preceding_stressed_syllables_in_phrase", {0}, {1, 2, 3, 4, 5, 6}},
    {"syllable", "num_succeeding_stressed_syllables_in_phrase", {0}, {1, 2, 3, 4, 5, 6}},
    {"syllable", "num_syllables_to_previous_stressed_syllable_in_phrase", {0}, {1, 2, 3, 4, 5}},
    {"syllable", "num_syllables_to_next_stressed_syllable_in_phrase", {0}, {1, 2, 3, 4, 5}},
    {"word", "num_preceding_silences_in_sentence", {0}, {1, 2, 3}},
    {"word", "num_succeeding_silences_in_sentence", {0}, {1, 2, 3}},
    {"", "num_syllables_in_sentence", {0}, {6, 8, 10, 12, 14, 16, 18, 20, 23, 26, 30, 35}},
    {"", "num_words_in_sentence", {0}, {4, 5, 6, 7, 8, 9, 10, 12, 15}},
    {"", "num_phrases_in_sentence", {0}, {2, 3, 4}},
};

}  // namespace

// The class is looked up by spelling but the id is stored, since the questions later compare word
// ids. An entry "that_dt" spelled "that" thus puts "that_dt" in its class. An entry with several
// spellings may join several classes, and the set absorbs repeats within one.
FunctionWords EnglishFunctionWords(const speech::tts::LexiconProto& lexicon) {
  FunctionWords words;
  for (const speech::tts::LexiconProto::Entry& entry : lexicon.w()) {
    std::vector<std::string> spellings;
    for (const auto& s : entry.s()) spellings.push_back(s.v());
    if (spellings.empty()) spellings.push_back(entry.id());
    for (const std::string& spelling : spellings) {
      const std::string word_class = speech::sonel::hmm::EnglishWordClass(spelling);
      // The index creates a class on its first word, so a class that no word falls into is absent
      // from the map.
      if (word_class != "content") words[word_class].insert(entry.id());
    }
  }
  return words;
}

FeatureSet EnglishLstmFeatureSet(const speech::tts::PhonologyDefinitions& phonology,
                                 const FunctionWords& function_words) {
  FeatureSet set;
  set.set_unit_type(FeatureSet::PHONE);
  // The class values some phone has, per class feature, in value order.
  const char* kClasses[] = {"poa", "manner", "height", "position", "length"};
  // One set per entry of kClasses, at the same index. The sets drop repeats, so a value shared by
  // many phones is asked about once per position.
  std::set<int> values[5];
  for (const PhonemeDefinition& p : phonology.phoneme_def()) {
    // The order must match kClasses, because the index alone ties a value to its feature name. A
    // value of 0 counts as not having the class and gets no question.
    const int v[5] = {p.poa(), p.manner(), p.height(), p.position(), p.length()};
    for (int k = 0; k < 5; ++k) {
      if (v[k] != 0) values[k].insert(v[k]);
    }
  }
  // Position is the outer loop, so all questions about one neighbour stand together: names, flags,
  // then class values. With 40 phones in the phonology there are 42 name questions per position,
  // 210 over the five.
  for (int position = -2; position <= 2; ++position) {
    std::vector<std::string> names = {"sil", "pau"};
    for (const PhonemeDefinition& p : phonology.phoneme_def()) names.push_back(p.name());
    for (const std::string& name : names) {
      Question* q = set.add_question();
      *q->mutable_nf() = Nf("phoneme", "name", position);
      q->set_sval(name);
    }
    for (const char* flag : {"vowel", "voiced", "rounded", "schwa"}) {
      *set.add_question()->mutable_nf() = Nf("phoneme", flag, position);
    }
    for (int k = 0; k < 5; ++k) {
      for (int v : values[k]) {
        Question* q = set.add_question();
        *q->mutable_nf() = Nf("phoneme", kClasses[k], position);
        q->set_ival(v);
      }
    }
  }
  // From here plain features are added, not questions. They come to 18: three stresses, nine
  // counts of the current units, two outer stresses and four counts of neighbours.
  for (int position = -1; position <= 1; ++position) {
    *set.add_nf() = Nf("syllable", "stress", position);
  }
  const char* kCounts[][2] = {
      {"phoneme", "num_preceding_phonemes_in_syllable"},
      {"phoneme", "num_succeeding_phonemes_in_syllable"},
      {"syllable", "num_phonemes"},
      {"syllable", "num_preceding_syllables_in_phrase"},
      {"syllable", "num_succeeding_syllables_in_phrase"},
      {"word", "num_syllables"},
      {"word", "num_preceding_words_in_phrase"},
      {"word", "num_succeeding_words_in_phrase"},
      {"phrase", "num_words"},
  };
  for (const auto& count : kCounts) *set.add_nf() = Nf(count[0], count[1], 0);
  // The outer stresses come after the counts, apart from positions -1 to 1 above. Joining the two
  // loops would change the order of the features.
  for (int position : {-2, 2}) *set.add_nf() = Nf("syllable", "stress", position);
  for (int position : {-1, 1}) {
    *set.add_nf() = Nf("syllable", "num_phonemes", position);
    *set.add_nf() = Nf("word", "num_syllables", position);
  }
  // The sentence's word and phrase counts only as the thermometers below:
  // as integers they grow with a request of many sentences (one sentence to
  // the features) far beyond the training sentences' 20 words, and the
  // durations and frames followed them off their range (12 % too short for
  // 30 sentences).
  for (const Thermometer& t : kThermometers) {
    for (int position : t.s_positions) {
      for (int k : t.thresholds) {
        Question* q = set.add_question();
        *q->mutable_nf() = Nf(t.stream, t.feature, position);
        q->set_ival(k);
        // LT makes the question "count < k". A count of 3 with thresholds 1 to 5 gives 0, 0, 0, 1,
        // 1.
        q->set_comp(Question::LT);
      }
    }
  }
  // Each class gives one question per position, however many ids it holds: three classes make nine
  // questions. Classes come in the map's alphabetical order.
  for (int position = -1; position <= 1; ++position) {
    for (const auto& [word_class, ids] : function_words) {
      // Skipped so that no OR without alternatives is added; an empty class yields the same set as
      // an absent one.
      if (ids.empty()) continue;
      Question* q = set.add_question();
      q->set_conj(Question::OR);
      for (const std::string& id : ids) {
        // The outer question has no feature of its own. Each id is a nested question on the same
        // word position, and OR joins them.
        Question* is = q->add_q();
        *is->mutable_nf() = Nf("word", "id", position);
        is->set_sval(id);
      }
    }
  }
  return set;
}

}  // namespace lstm_teacher_data
