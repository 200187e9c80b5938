// Inserting and removing 1,000 words at random positions of a 200-word
// utterance through the helper (which renumbers every later link), against
// the same edits on a plain vector of link structs that nobody renumbers.
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/structure_for_test.h"

namespace speech {
namespace tts {
namespace {

constexpr int kWords = 200;
constexpr int kEdits = 1000;

// 100 tokens of two words, each word two syllables of three phonemes.
LinguisticStructure TwoHundredWords() {
  testing::Shape shape(kWords / 2, std::vector<std::vector<int>>(2, {3, 3}));
  return testing::BuildStructure(shape);
}

// Insert positions and removal positions, the same for both benchmarks.
struct Edits {
  std::vector<int> insert_after;
  std::vector<int> remove;
};

const Edits& RandomEdits() {
  static const Edits* edits = [] {
    auto* e = new Edits;
    std::mt19937 rng(42);
    for (int i = 0; i < kEdits; ++i) {
      // Before each insert there are kWords words, kWords + 1 after it.
      e->insert_after.push_back(std::uniform_int_distribution<int>(0, kWords - 1)(rng));
      e->remove.push_back(std::uniform_int_distribution<int>(0, kWords)(rng));
    }
    return e;
  }();
  return *edits;
}

void BM_HelperInsertAndRemoveWords(benchmark::State& state) {
  const LinguisticStructure original = TwoHundredWords();
  const Edits& edits = RandomEdits();
  for (auto _ : state) {
    state.PauseTiming();
    LinguisticStructure structure = original;
    state.ResumeTiming();
    LinguisticStructureHelper helper(&structure);
    for (int i = 0; i < kEdits; ++i) {
      benchmark::DoNotOptimize(helper.InsertWordAfter(edits.insert_after[i]));
      benchmark::DoNotOptimize(helper.RemoveWord(edits.remove[i]));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kEdits);
}
BENCHMARK(BM_HelperInsertAndRemoveWords)->Unit(benchmark::kMicrosecond);

// The baseline: the same positions on a vector of plain structs.
struct PlainWord {
  int own_index;
  int parent;
  int first_child;
  int last_child;
  std::string id;
};

void BM_PlainVectorInsertAndRemoveWords(benchmark::State& state) {
  std::vector<PlainWord> original;
  for (int i = 0; i < kWords; ++i) {
    original.push_back({i, i / 2, 2 * i, 2 * i + 1, "w" + std::to_string(i)});
  }
  const Edits& edits = RandomEdits();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<PlainWord> words = original;
    state.ResumeTiming();
    for (int i = 0; i < kEdits; ++i) {
      const int p = edits.insert_after[i] + 1;
      words.insert(words.begin() + p, PlainWord{p, words[p - 1].parent, -1, -1, ""});
      words.erase(words.begin() + edits.remove[i]);
    }
    benchmark::DoNotOptimize(words.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kEdits);
}
BENCHMARK(BM_PlainVectorInsertAndRemoveWords)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tts
}  // namespace speech
