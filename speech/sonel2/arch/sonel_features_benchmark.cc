// The module-system feature calculator against the pipeline calculator on
// the same utterance in the same run: CalculateFeatureSet for each of 150
// phone specifications with a 200-feature set (navigation and custom
// features) and 20 questions.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel2/arch/linguistic_features.h"
#include "speech/sonel2/arch/linguistic_features_test_util.h"
#include "speech/tts/engine/utterance/features/features_for_test.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace sonel {
namespace {

namespace tt = tts::testing;
// Both timed loops index specifications 0 to kUnits - 1, so the utterance has to come out at
// exactly this size; GetFixture aborts otherwise.
constexpr int kUnits = 150;
constexpr int kFeatures = 200;
constexpr int kQuestions = 20;

// Words of one to three syllables in phrases of eight words, with silences
// around and between the phrases, until the utterance has 150 phonemes.
tts::Utterance Utterance150() {
  const std::vector<tt::TestSyllable> kSyllables = {
      {1, {"k", "a"}}, {0, {"t", "o", "n"}}, {2, {"s", "i"}}, {0, {"l", "e"}}, {1, {"p", "r", "a"}}};
  std::vector<tt::TestWord> words = {tt::Sil()};
  // Counted from the start so that the closing silence, added after the loop, still fits: words
  // and inner silences share the other 148.
  int phonemes = 2;  // the edge silences
  for (int w = 0; phonemes < kUnits; ++w) {
    tt::TestWord word{"w" + std::to_string(w), {}};
    // Words cycle through one, two and three syllables (w % 3 + 1); the second condition cuts a
    // word short when the count reaches 150 inside it.
    for (int s = 0; s <= w % 3 && phonemes < kUnits; ++s) {
      const tt::TestSyllable& syllable = kSyllables[(w + s) % kSyllables.size()];
      // A one-vowel syllable where a longer one would overshoot.
      const bool fits = phonemes + static_cast<int>(syllable.phonemes.size()) <= kUnits;
      // The short syllable adds one phoneme, so the count climbs to 150 without passing it: at 148
      // a three-phoneme syllable is replaced by "a", giving 149.
      word.syllables.push_back(fits ? syllable : tt::TestSyllable{0, {"a"}});
      phonemes += static_cast<int>(word.syllables.back().phonemes.size());
    }
    words.push_back(word);
    // Needs room for the silence and at least one more phoneme. At 149 a silence here would end
    // the loop and stand right next to the closing one.
    if (w % 8 == 7 && phonemes < kUnits - 1) {
      words.push_back(tt::Sil());
      ++phonemes;
    }
  }
  words.push_back(tt::Sil());
  tts::Utterance utt = tt::MakeUtterance(words);
  for (tts::Word& word : *utt.mutable_linguistic()->mutable_words()) {
    word.mutable_lm_score()->set_unigram(-3.0f);
    word.mutable_syntax()->mutable_dependency_data()->set_boundary_strength_to_right(0.8f);
  }
  return utt;
}

// The full catalogue, widened with neighbouring items to 200 navigation
// and custom features, and 20 questions.
tts::FeatureSet Features200() {
  tts::FeatureSet set = tt::FullFeatureSet();
  const char* const kWide[][2] = {{"phoneme", "name"},       {"phoneme", "vowel"},
                                  {"phoneme", "manner"},     {"syllable", "stress"},
                                  {"syllable", "num_phonemes"}, {"word", "num_syllables"}};
  // The offsets alternate outwards from s = 3: 1, -2, 2, -3, 3 and so on, with up to six features
  // per offset. The test in the inner loop can stop in the middle of a group, so the widening
  // doesn't go past 200.
  for (int s = 3; set.nf_size() + set.custom_size() < kFeatures; ++s) {
    for (const auto& f : kWide) {
      if (set.nf_size() + set.custom_size() == kFeatures) break;
      tt::AddNf(&set, f[0], f[1], (s % 2 ? 1 : -1) * (s / 2));
    }
  }
  // Tops up whatever questions the set already has. Positions cycle through -1, 0, 1 and values
  // through 0, 1, so the pairs repeat after six questions.
  for (int q = 0; set.question_size() < kQuestions; ++q) {
    tts::Question* question = set.add_question();
    question->mutable_nf()->set_stream("syllable");
    question->mutable_nf()->set_feature("stress");
    question->mutable_nf()->set_s_position(q % 3 - 1);
    question->set_ival(q % 2);
  }
  return set;
}

struct Fixture {
  tts::Phonology phonology;
  tts::FeatureSet feature_set;
  tts::LinguisticFeatures pipeline_features;
  LinguisticFeatures module_features;
  tts::Utterance pipeline_utt;
  Utterance module_utt;
};

const Fixture& GetFixture() {
  // Built on the first call and never freed, so both benchmarks share one instance, and its setup
  // happens before their timed loops.
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    if (!f->phonology.Setup(tt::TestPhonologyDefinitions())) abort();
    f->feature_set = Features200();
    f->pipeline_features.Setup(f->phonology.definitions());
    if (!f->module_features.Setup(f->phonology.definitions())) abort();
    UtteranceP proto;
    // The empty feature set leaves the feature calculation to the timed loops; this step makes the
    // specifications, one per phoneme as diphone mode is off.
    if (!testing_util::ModuleUtterance(Utterance150(), f->phonology, tts::FeatureSet(), false,
                                       &f->pipeline_utt, &proto)) {
      abort();
    }
    // Specification(s) gives null past the end and the module benchmark dereferences it, so too
    // small a count must stop here.
    if (proto.specifications_size() != kUnits) {
      fprintf(stderr, "%d units\n", proto.specifications_size());
      abort();
    }
    f->module_utt.mutable_utterance_proto()->CopyFrom(proto);
    return f;
  }();
  return *fixture;
}

void SetCounters(benchmark::State& state, const Fixture& f) {
  state.counters["units"] = kUnits;
  state.counters["features"] = f.feature_set.nf_size() + f.feature_set.custom_size();
  state.counters["questions"] = f.feature_set.question_size();
}

void BM_ModuleCalculateFeatureSet(benchmark::State& state) {
  const Fixture& f = GetFixture();
  for (auto _ : state) {
    // One iteration covers all 150 units, so the time of a single call is the reported time
    // divided by 150.
    for (int s = 0; s < kUnits; ++s) {
      tts::FeatureData data;
      if (!f.module_features.CalculateFeatureSet(&f.module_utt, *f.module_utt.Specification(s),
                                                 f.feature_set, &data)) {
        state.SkipWithError("feature calculation failed");
        return;
      }
      benchmark::DoNotOptimize(data);
    }
  }
  SetCounters(state, f);
}
BENCHMARK(BM_ModuleCalculateFeatureSet);

// Baseline: the pipeline twin on the same utterance and feature set.
void BM_PipelineCalculateFeatureSet(benchmark::State& state) {
  const Fixture& f = GetFixture();
  // Built once outside the timed loop, so only the lookups through it are measured.
  const tts::SpecificationHelper helper(f.pipeline_utt, testing_util::kSpecType);
  for (auto _ : state) {
    for (int s = 0; s < kUnits; ++s) {
      tts::FeatureData data;
      if (!f.pipeline_features.CalculateFeatureSet(&f.pipeline_utt, helper, helper.Get(s),
                                                   f.feature_set, &data)) {
        state.SkipWithError("feature calculation failed");
        return;
      }
      benchmark::DoNotOptimize(data);
    }
  }
  SetCounters(state, f);
}
BENCHMARK(BM_PipelineCalculateFeatureSet);

}  // namespace
}  // namespace sonel
}  // namespace speech
