// The unit-selection search on fixture voices built in code, each beside a
// baseline in the same run:
//   SearchLattice over 100 columns of 100 candidates (unit scoring), sets D
//   and DI, random units and units that join naturally along 100 chains,
//   beside the same number (10^6) of plain float additions and compares;
//   one join cost per set beside a 13-float Euclidean distance;
//   the Manhattan target cost of an item with 500 models and 1000
//   phone-position weight records beside a linear scan of the records for
//   every model;
//   the phone-position cost of one target against 500 candidates of 12
//   distinct pairs, over 1000 records of differing weights: PhonPos for
//   each (arg 0) beside PhonPosOfTarget (arg 1).
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/unit_selection/cost_functions/global_cost_functions.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"
#include "speech/sonel/engine/unit_selection/search/join_costs.h"
#include "speech/sonel/engine/unit_selection/search/search_testing.h"

namespace speech {
namespace sonel {
namespace {

// Times the search, one join cost and the target costs on generated data, with the fixtures built
// before each timed loop so that only the measured call and its loop are counted. LatticeVoice
// makes the units and ScoreLattice the scores that name them; both rely on the numbering c *
// kCandidates + k and must change together. Config and PhonPosConfig are built once and shared by
// the voices and the objects that read them. Generators start from fixed seeds, so repeated runs
// of one binary see the same data.
constexpr int kColumns = 100;
// Equal to the default of "num_search_units". A larger value would let hard pruning drop the extra
// candidates unless the configuration raises that limit too.
constexpr int kCandidates = 100;
// The index is taken as c % 6 in LatticeVoice and ScoreLattice, so a change in the number of
// phones needs a change there too.
const char* const kPhones[] = {"a", "t", "n", "s", "e", "k"};

const TreeMap& Config() {
  // Allocated once and never deleted, so the pointers that voices and searches keep to it stay
  // valid until the process ends.
  static TreeMap* config = [] {
    auto* c = new TreeMap;
    testing_util::ParseParams(testing_util::SearchConfigText() + "unit_scoring true ;", c);
    return c;
  }();
  return *config;
}

// Unit k of column c is unit c * kCandidates + k; with `natural`, it was
// recorded right after unit k of column c - 1.
testing_util::FixtureVoiceBuilder LatticeVoice(bool natural) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> mfc(-20, 20), f0(80, 160);
  testing_util::FixtureVoiceBuilder b;
  for (int c = 0; c < kColumns; ++c) {
    b.AddModel(b.AddBaseType(kPhones[c % 6] + std::to_string(c)));
    for (int k = 0; k < kCandidates; ++k) {
      testing_util::FixtureUnit u;
      // A natural join needs both the same file and a matching previous unit. With natural, column
      // 2, k = 5 is unit 205 in file 5 with previous unit 105, which is k = 5 of column 1 in the
      // same file. Otherwise every unit has a file of its own, so no two can join naturally.
      u.file = natural ? k : c * kCandidates + k;
      u.prev = natural && c > 0 ? (c - 1) * kCandidates + k : -1;
      // The features are drawn in both modes and in the same order, so natural and random voices
      // differ only in file and previous unit.
      for (float& x : u.mfc_first) x = std::round(mfc(rng));
      for (float& x : u.mfc_last) x = std::round(mfc(rng));
      u.f0_first = std::round(f0(rng));
      u.f0_last = std::round(f0(rng));
      b.AddUnit(u);
    }
  }
  return b;
}

void ScoreLattice(LinguisticUtterance* utterance) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> cost(0, 5);
  std::vector<std::string> names;
  for (int c = 0; c < kColumns; ++c) names.push_back(kPhones[c % 6]);
  testing_util::AppendSpecifications(names, utterance);
  int c = 0;
  for (LinguisticItem* item = utterance->specifications()->head(); item != nullptr;
       item = item->next(), ++c) {
    std::vector<ItemScore> scores;
    // Unit scoring takes candidates by these numbers, so column c must list exactly the units
    // LatticeVoice added for it: column 3 gets 300 to 399. The costs are in no order; the lattice
    // sorts them.
    for (int k = 0; k < kCandidates; ++k) scores.push_back({c * kCandidates + k, cost(rng)});
    SetItemScores("unit_scores", scores, &item->features());
  }
}

template <typename Traits, typename Join>
void BM_SearchLattice(benchmark::State& state) {
  const bool natural = state.range(0) != 0;
  auto voice = LatticeVoice(natural).Build<Traits>(Config());
  if (voice == nullptr) {
    state.SkipWithError("no voice");
    return;
  }
  LinguisticUtterance utterance;
  ScoreLattice(&utterance);
  // The search keeps the plain pointer, so the voice is declared first and thus destroyed after
  // it.
  Join search(voice.get(), &Config(), false);
  for (auto _ : state) {
    // Each iteration builds the lattice again, because a search leaves it empty, so the time
    // covers filling the columns as well as the Viterbi pass. The scores on the items stay, and
    // "path_0" is written anew each time.
    if (!search.SearchLattice(&utterance, -1)) state.SkipWithError("no path");
  }
  state.SetItemsProcessed(state.iterations() * kColumns * kCandidates * kCandidates);
  state.SetLabel(natural ? "natural joins" : "random");
}
BENCHMARK_TEMPLATE(BM_SearchLattice, DVoiceTraits, JoinCostD)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SearchLattice, DIVoiceTraits, JoinCostDI)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Baseline: for every column pair, the 10^4 additions and compares of a
// plain minimum over the previous column.
void BM_FloatAddCompare(benchmark::State& state) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> cost(0, 5);
  std::vector<float> previous(kCandidates), current(kCandidates), joins(kCandidates);
  for (float& x : previous) x = cost(rng);
  for (float& x : joins) x = cost(rng);
  for (auto _ : state) {
    for (int c = 1; c < kColumns; ++c) {
      for (int s = 0; s < kCandidates; ++s) {
        float best = 3.4e38f;
        for (int q = 0; q < kCandidates; ++q) {
          // Shifting by s pairs each candidate with the previous scores differently: for s = 3, q
          // = 98 takes joins[1]. Without the shift all 100 minima would be the same.
          const float e = previous[q] + joins[(q + s) % kCandidates];
          if (e < best) best = e;
        }
        current[s] = best;
      }
      // Nothing reads current, so this keeps the compiler from removing the loops. The result is
      // not fed back into previous, so the scores do not grow from column to column.
      benchmark::DoNotOptimize(current.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * (kColumns - 1) * kCandidates * kCandidates);
}
BENCHMARK(BM_FloatAddCompare)->Unit(benchmark::kMillisecond);

template <typename Traits, typename Join>
void BM_UnitJoinCost(benchmark::State& state) {
  auto voice = LatticeVoice(false).Build<Traits>(Config());
  LinguisticUtterance utterance;
  testing_util::AppendSpecifications({"a", "t", "a", "n"}, &utterance);
  Join join(voice.get(), &Config(), false);
  // Init sets up the per-utterance state and has to come before the first UnitJoinCost, which is
  // called here directly, without the natural-join shortcut of CandidateJoinCost.
  join.Init(utterance);
  const auto& units = voice->records().units();
  const uint32_t n = units.size();
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(join.UnitJoinCost(units.at(i), units.at(i + 1), 2, nullptr));
    // Walks the neighbouring pairs and wraps before i + 1 leaves the table: with n = 10000 the
    // last pair is 9998 and 9999, then i returns to 0.
    i = i + 2 < n ? i + 1 : 0;
  }
}
BENCHMARK_TEMPLATE(BM_UnitJoinCost, DVoiceTraits, JoinCostD);
BENCHMARK_TEMPLATE(BM_UnitJoinCost, DIVoiceTraits, JoinCostDI);

// Baseline: the Euclidean distance of two 13-float vectors.
void BM_EuclideanDistance13(benchmark::State& state) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> mfc(-20, 20);
  std::vector<float> values(13 * 1024);
  for (float& x : values) x = mfc(rng);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        global_cost_functions::EuclideanDist_MFC(&values[13 * i], &values[13 * (i + 1)]));
    // The last start is i = 1022, whose second vector is number 1023 and ends exactly at the end
    // of values.
    i = i + 2 < 1024 ? i + 1 : 0;
  }
}
BENCHMARK(BM_EuclideanDistance13);

// 1000 distinct phone-position keys "L1-R1%L2-R2".
std::vector<std::string> PhonPosKeys() {
  std::vector<std::string> texts;
  for (int type = 1; type <= 4; ++type) {
    for (int number = 1; number <= 10; ++number) {
      PhonPos p;
      p.phone_type = static_cast<uint8_t>(type);
      p.phone_pos_number = static_cast<uint8_t>(number);
      texts.push_back(p.Generate());
    }
  }
  std::set<std::string> keys;
  const size_t n = texts.size();
  for (size_t i = 0; keys.size() < 1000; ++i) {
    // The first two parts run through 40 * 40 = 1600 different pairs before repeating, so with 40
    // distinct texts the set reaches 1000 keys at i = 999 and the loop ends. For example, i = 85
    // joins texts 5, 2, 12 and 15.
    keys.insert(texts[i % n] + "-" + texts[(i / n) % n] + "%" + texts[(i / 7) % n] + "-" +
                texts[(i * 3) % n]);
  }
  return std::vector<std::string>(keys.begin(), keys.end());
}

const TreeMap& PhonPosConfig() {
  static TreeMap* config = [] {
    auto* c = new TreeMap;
    std::string text = testing_util::SearchConfigText();
    for (const std::string& key : PhonPosKeys()) {
      // Every key gets the same weight here; BM_PhonPosOfTarget500 makes its own parameters
      // because it needs weights that differ.
      text += "target_function.model.joint+segment+this+phon_pos.sub." + key + " 2 ;\n";
    }
    testing_util::ParseParams(text, c);
    return c;
  }();
  return *config;
}

void BM_ManhattanTargetCost500Models(benchmark::State& state) {
  testing_util::FixtureVoiceBuilder b;
  const int a = b.AddBaseType("a");
  for (int m = 0; m < 500; ++m) {
    // All models belong to the one base type "a", so the single item is scored against all 500;
    // their second argument alternates between "0" and "1".
    b.AddModel(a, m % 2 == 0 ? "0" : "1");
    b.AddChain(1, m);
  }
  auto voice = b.Build<DVoiceTraits>(PhonPosConfig());
  if (voice == nullptr) {
    state.SkipWithError("no voice");
    return;
  }
  state.counters["records"] =
      voice->records().voice_data().weights().model.phon_pos.records().size();
  LinguisticUtterance utterance;
  testing_util::AppendSpecifications({"a"}, &utterance);
  // Has to precede TargetCost and is paired with DefastifyUtterance after the loop; both stay
  // outside the timing.
  voice->FastifyUtterance(&utterance, nullptr);
  ManhattanTargetCost<DVoiceTraits> cost(voice.get(), &PhonPosConfig(), false);
  for (auto _ : state) {
    if (!cost.TargetCost(&utterance)) state.SkipWithError("target cost failed");
  }
  voice->DefastifyUtterance(&utterance);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ManhattanTargetCost500Models)->Unit(benchmark::kMicrosecond);

// Baseline: for each of the 500 models, a scan of the 1000 records
// comparing the four descriptors.
void BM_PhonPosLinearScan500(benchmark::State& state) {
  PhonPosWeights weights;
  const TreeMap* params =
      PhonPosConfig().dot_val("target_function.model.joint+segment+this+phon_pos")->feats();
  weights.Populate(*params);
  const auto& records = weights.records();
  PhonPos target[4] = {};
  for (auto _ : state) {
    float sum = 0;
    for (int m = 0; m < 500; ++m) {
      target[0].phone_boundary_before = static_cast<uint8_t>(m & 1);
      for (const PhonPosWeightRecord& r : records) {
        // Compares all four descriptors as raw bytes and does not stop at a match, so 1000 records
        // cost 500 * 1000 = 500000 comparisons per iteration.
        if (memcmp(r.descriptors, target, sizeof(target)) == 0) sum += r.weight;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records"] = records.size();
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_PhonPosLinearScan500)->Unit(benchmark::kMicrosecond);

void BM_PhonPosOfTarget500(benchmark::State& state) {
  // The same keys with weights that differ, so that the match decides.
  TreeMap params;
  std::string text = "scale 2 ;\n";
  int k = 0;
  for (const std::string& key : PhonPosKeys()) {
    // Weights cycle through 0 to 6. Populate gets the subtree itself here, so the keys start at
    // "sub." without the long path used in PhonPosConfig.
    text += "sub." + key + " " + std::to_string(k++ % 7) + " ;\n";
  }
  testing_util::ParseParams(text, &params);
  PhonPosWeights weights;
  if (!weights.Populate(params) || weights.one_weight()) {
    state.SkipWithError("no weights that differ");
    return;
  }
  const char* texts[] = {"#i12", "v", "f11#", "c13", "#v#", "i11"};
  PhonPosPair target;
  target.left.Parse("f12");
  target.right.Parse("v");
  std::vector<PhonPosPair> candidates(500);
  for (size_t m = 0; m < candidates.size(); ++m) {
    candidates[m].left.Parse(texts[m % 6]);
    // The right side changes every six candidates, giving 6 * 2 = 12 pairs that repeat from m = 12
    // on. For m = 8 the pair is "f11#" and "v".
    candidates[m].right.Parse(texts[(m / 6) % 2]);
  }
  const bool of_target = state.range(0) == 1;
  for (auto _ : state) {
    float sum = 0;
    if (of_target) {
      // Constructed inside the timed loop, once per pass over the candidates, so its set-up counts
      // towards the result and is spread over 500 costs.
      global_cost_functions::PhonPosOfTarget cost(target, weights);
      for (const PhonPosPair& c : candidates) sum += cost.Cost(c);
    } else {
      for (const PhonPosPair& c : candidates) {
        sum += global_cost_functions::PhonPos(target, c, weights);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records"] = weights.records().size();
  state.SetItemsProcessed(state.iterations() * candidates.size());
}
BENCHMARK(BM_PhonPosOfTarget500)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sonel
}  // namespace speech
