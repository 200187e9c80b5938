// The full feature set (every catalogue feature, the neighbouring phoneme
// names, every custom feature and a few questions) for each phone unit of a
// 50-word utterance, against the same loop over the units that only writes
// the values computed beforehand.
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/utterance/features/add_specification.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

constexpr Specification::Type kType = Specification::PARAMETRIC_SYNTHESIS;
constexpr int kWords = 50;

const char* const kPhonemeFeatures[] = {
    "name", "index", "poa", "manner", "height", "position", "length", "vowel",
    "rounded", "voiced", "num_preceding_phonemes_in_syllable",
    "num_succeeding_phonemes_in_syllable", "num_preceding_phonemes_in_word",
    "num_succeeding_phonemes_in_word", "closed_syllable", "schwa", "onset"};
const char* const kSyllableFeatures[] = {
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
const char* const kWordFeatures[] = {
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
const char* const kCustomFeatures[] = {
    "phrasing", "phon_pos", "phone_position", "sonorant_pollution",
    "num_phrases_in_sentence", "num_words_in_sentence",
    "num_syllables_in_sentence", "syntactic_linkage_to_left",
    "syntactic_linkage_to_right", "offset_from_nucleus", "intonation_type",
    "raw_intonation_type", "language", "region"};

void AddNf(FeatureSet* set, const char* stream, const char* feature,
           int s_position = 0) {
  NavigationFeature* nf = set->add_nf();
  nf->set_stream(stream);
  nf->set_feature(feature);
  if (s_position != 0) nf->set_s_position(s_position);
}

FeatureSet FullFeatureSet() {
  FeatureSet set;
  for (int s = -2; s <= 2; ++s) AddNf(&set, "phoneme", "name", s);
  for (const char* f : kPhonemeFeatures) AddNf(&set, "phoneme", f);
  for (const char* f : kSyllableFeatures) AddNf(&set, "syllable", f);
  for (int s = -1; s <= 1; s += 2) AddNf(&set, "syllable", "stress", s);
  for (const char* f : kWordFeatures) AddNf(&set, "word", f);
  for (int s = -1; s <= 1; s += 2) AddNf(&set, "word", "word_type", s);
  for (int s = -1; s <= 1; ++s) {
    AddNf(&set, "phrase", "num_syllables", s);
    AddNf(&set, "phrase", "num_words", s);
  }
  AddNf(&set, "", "name");
  AddNf(&set, "", "index");
  for (const char* f : kCustomFeatures) set.add_custom(f);
  for (const char* f : {"vowel", "voiced", "onset"}) {
    Question* q = set.add_question();
    q->mutable_nf()->set_stream("phoneme");
    q->mutable_nf()->set_feature(f);
  }
  Question* stressed = set.add_question();
  stressed->mutable_nf()->set_stream("syllable");
  stressed->mutable_nf()->set_feature("stress");
  stressed->set_ival(1);
  Question* both = set.add_question();
  both->set_conj(Question::OR);
  *both->add_q() = *stressed;
  both->add_q()->mutable_nf()->set_feature("index");
  both->mutable_q(1)->set_ival(3);
  both->mutable_q(1)->set_comp(Question::LT);
  return set;
}

// 50 words of one to three syllables in phrases of eight words, with
// silences around and between the phrases; every word has LM scores and
// dependency data.
Utterance FiftyWords() {
  const std::vector<testing::TestSyllable> kSyllables = {
      {1, {"k", "a"}}, {0, {"t", "o", "n"}}, {2, {"s", "i"}}, {0, {"l", "e"}},
      {1, {"p", "r", "a"}}};
  std::vector<testing::TestWord> words = {testing::Sil()};
  for (int w = 0; w < kWords; ++w) {
    testing::TestWord word{"w" + std::to_string(w), {}};
    for (int s = 0; s <= w % 3; ++s) {
      word.syllables.push_back(kSyllables[(w + s) % kSyllables.size()]);
    }
    words.push_back(word);
    if (w % 8 == 7 && w + 1 < kWords) words.push_back(testing::Sil());
  }
  words.push_back(testing::Sil());
  Utterance utt = testing::MakeUtterance(words);
  for (Word& word : *utt.mutable_linguistic()->mutable_words()) {
    word.mutable_lm_score()->set_unigram(-3.0f);
    word.mutable_syntax()->mutable_dependency_data()->set_head(0);
    word.mutable_syntax()->mutable_dependency_data()
        ->set_boundary_strength_to_right(0.8f);
  }
  utt.mutable_linguistic()->mutable_words(3)->set_intonation_type(
      FULL_STATEMENT);
  return utt;
}

struct Fixture {
  Phonology phonology;
  FeatureSet feature_set;
  AddSpecification maker;
  Utterance utt;           // With the stream, features not yet computed.
  Utterance precomputed;   // The same with every feature computed.
};

const Fixture& GetFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    if (!f->phonology.Setup(testing::TestPhonologyDefinitions())) abort();
    f->feature_set = FullFeatureSet();
    f->maker.Setup(f->phonology, f->feature_set);
    f->utt = FiftyWords();
    if (!f->maker.AddSpecificationStream(&f->utt, kType, false)) abort();
    f->precomputed = f->utt;
    const int size = SpecificationHelper(f->utt, kType).Size();
    for (int i = 0; i < size; ++i) {
      if (!f->maker.CalculateFeatures(&f->precomputed, kType, i)) abort();
    }
    return f;
  }();
  return *fixture;
}

void SetCounters(benchmark::State& state, const Fixture& f) {
  const SpecificationHelper helper(f.precomputed, kType);
  const FeatureData& data = helper.Get(0).feature_data();
  state.counters["units"] = helper.Size();
  state.counters["values_per_unit"] =
      data.bool_features_size() + data.int_features_size() +
      data.float_features_size() + data.string_features_size();
}

void BM_CalculateFeatureSet(benchmark::State& state) {
  const Fixture& f = GetFixture();
  Utterance utt = f.utt;
  const int size = SpecificationHelper(utt, kType).Size();
  for (auto _ : state) {
    SpecificationHelper helper(&utt, kType);
    for (int i = 0; i < size; ++i) {
      helper.GetMutable(i)->clear_feature_data();
      if (!f.maker.CalculateFeatures(&utt, kType, i)) {
        state.SkipWithError("feature calculation failed");
        return;
      }
    }
    benchmark::DoNotOptimize(utt);
  }
  SetCounters(state, f);
}
BENCHMARK(BM_CalculateFeatureSet);

// Baseline: the same loop, appending the values computed beforehand one by
// one.
void BM_WritePrecomputedValues(benchmark::State& state) {
  const Fixture& f = GetFixture();
  Utterance utt = f.utt;
  const SpecificationHelper source(f.precomputed, kType);
  const int size = source.Size();
  for (auto _ : state) {
    SpecificationHelper helper(&utt, kType);
    for (int i = 0; i < size; ++i) {
      const FeatureData& values = source.Get(i).feature_data();
      FeatureData* data = helper.GetMutable(i)->mutable_feature_data();
      data->Clear();
      for (bool b : values.bool_features()) data->add_bool_features(b);
      for (int32_t v : values.int_features()) data->add_int_features(v);
      for (float v : values.float_features()) data->add_float_features(v);
      for (const std::string& s : values.string_features()) {
        data->add_string_features(s);
      }
    }
    benchmark::DoNotOptimize(utt);
  }
  SetCounters(state, f);
}
BENCHMARK(BM_WritePrecomputedValues);

}  // namespace
}  // namespace tts
}  // namespace speech
