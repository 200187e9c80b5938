#include "tools/lstm_teacher_data/feature_set.h"

#include <set>
#include <string>

namespace lstm_teacher_data {
namespace {

using speech::tts::FeatureSet;
using speech::tts::NavigationFeature;
using speech::tts::PhonemeDefinition;
using speech::tts::Question;

NavigationFeature Nf(const std::string& stream, const std::string& feature, int s_position) {
  NavigationFeature nf;
  nf.set_stream(stream);
  nf.set_feature(feature);
  if (s_position != 0) nf.set_s_position(s_position);
  return nf;
}

}  // namespace

FeatureSet EnglishLstmFeatureSet(const speech::tts::PhonologyDefinitions& phonology) {
  FeatureSet set;
  set.set_unit_type(FeatureSet::PHONE);
  // The class values some phone has, per class feature, in value order.
  const char* kClasses[] = {"poa", "manner", "height", "position", "length"};
  std::set<int> values[5];
  for (const PhonemeDefinition& p : phonology.phoneme_def()) {
    const int v[5] = {p.poa(), p.manner(), p.height(), p.position(), p.length()};
    for (int k = 0; k < 5; ++k) {
      if (v[k] != 0) values[k].insert(v[k]);
    }
  }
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
  set.add_custom("num_words_in_sentence");
  set.add_custom("num_phrases_in_sentence");
  return set;
}

}  // namespace lstm_teacher_data
