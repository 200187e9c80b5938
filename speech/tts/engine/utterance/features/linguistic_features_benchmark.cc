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
    f->feature_set = testing::FullFeatureSet();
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
