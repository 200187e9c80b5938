// PhonPosCost and the table-driven phon_pos cost with "sub" tables of 50
// and 500 entries, against one lookup in a pre-parsed std::unordered_map.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"

namespace speech {
namespace sonel {
namespace {

// Distinct diphone descriptor pairs, "<left>-<right>".
std::vector<std::string> Pairs(int count) {
  // Two marks on each side make four forms of each body. With 14 bodies that is 56 descriptors and
  // at most 56 * 56 = 3136 pairs, well above the 1000 that the 500-entry table asks for.
  const char* const kMarks[] = {"", "#"};
  std::vector<std::string> bodies = {"v", "sil"};
  for (int k = 1; k <= 3; ++k) {
    for (int n = k; n <= 3; ++n) {
      bodies.push_back("i" + std::to_string(k) + std::to_string(n));
      bodies.push_back("f" + std::to_string(k) + std::to_string(n));
    }
  }
  std::vector<std::string> descriptors;
  for (const std::string& body : bodies) {
    for (const char* left : kMarks) {
      for (const char* right : kMarks) descriptors.push_back(left + body + right);
    }
  }
  std::vector<std::string> pairs;
  // The right half varies fastest, so the first 56 pairs all begin with "v-". A count above 3136
  // would return fewer pairs than asked.
  for (size_t i = 0; i < descriptors.size() && static_cast<int>(pairs.size()) < count; ++i) {
    for (size_t j = 0; j < descriptors.size() && static_cast<int>(pairs.size()) < count; ++j) {
      pairs.push_back(descriptors[i] + "-" + descriptors[j]);
    }
  }
  return pairs;
}

struct Fixture {
  explicit Fixture(int entries) : pairs(Pairs(64)) {
    TreeMap* sub = weights.add("sub");
    const std::vector<std::string> keys = Pairs(2 * entries);
    for (int e = 0; e < entries; ++e) {
      // Each entry consumes two neighbouring pairs, hence the 2 * entries keys. The text must have
      // the "a%b" form that phon_pos builds for its exact lookup.
      const std::string key = keys[2 * e] + "%" + keys[2 * e + 1];
      const float value = static_cast<float>(e % 17);
      Val* val = new Val;
      val->SetFloat(value);
      sub->set_val(key, val);
      parsed[key] = value;
    }
  }
  TreeMap weights;
  std::unordered_map<std::string, float> parsed;
  std::vector<std::string> pairs;  // Queries, mostly without an entry of their own.
};

void BM_PhonPosCost(benchmark::State& state) {
  std::vector<std::string> descriptors;
  // Descriptors contain no '-' of their own, so the first one is the separator.
  for (const std::string& pair : Pairs(64)) descriptors.push_back(pair.substr(pair.find('-') + 1));
  size_t k = 0;
  for (auto _ : state) {
    // The two indices differ by 6k + 3 modulo 64, which is odd, so the arguments are never the
    // same text and the early return for equal descriptors is not what gets timed.
    benchmark::DoNotOptimize(LinguisticAttributes::PhonPosCost(descriptors[k & 63],
                                                               descriptors[(k * 7 + 3) & 63]));
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhonPosCost);

void BM_PhonPosTable(benchmark::State& state) {
  Fixture f(state.range(0));
  size_t k = 0;
  for (auto _ : state) {
    // No query equals a table key: that would need 7k + 3 = k + 1 modulo 64 with k even, but only
    // k = 21 and 53 solve it. Each call therefore scans the whole table for the nearest entry, and
    // its time grows with the argument.
    benchmark::DoNotOptimize(LinguisticAttributes::phon_pos(f.pairs[k & 63],
                                                            f.pairs[(k * 7 + 3) & 63], f.weights));
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhonPosTable)->Arg(50)->Arg(500);

void BM_UnorderedMapLookup(benchmark::State& state) {
  Fixture f(state.range(0));
  size_t k = 0;
  for (auto _ : state) {
    // Building the joined key is part of the timed work, as it is inside phon_pos. The queries are
    // the same ones and miss here too.
    const auto found = f.parsed.find(f.pairs[k & 63] + "%" + f.pairs[(k * 7 + 3) & 63]);
    benchmark::DoNotOptimize(found == f.parsed.end() ? 0.0f : found->second);
    ++k;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(50)->Arg(500);

}  // namespace
}  // namespace sonel
}  // namespace speech
