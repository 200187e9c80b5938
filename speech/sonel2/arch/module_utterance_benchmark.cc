// Token edits in a module-system utterance of 200 tokens (one word, one
// syllable and one phoneme each): 200 inserts of empty tokens between the
// others, then the removal of the 200 original tokens with everything below
// them, every edit renumbering the links around it. The baseline makes the
// same inserts and removals at the same positions in a std::vector of
// tokens (held by value, and by pointer as the utterance holds them),
// without any renumbering. CheckIntegrity is measured on the
// 200-token utterance.
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "speech/sonel2/arch/utterance.h"

namespace speech {
namespace sonel {
namespace {

constexpr int kTokens = 200;

UtteranceP MakeUtterance() {
  UtteranceP proto;
  for (int i = 0; i < kTokens; ++i) {
    Token* token = proto.add_tokens();
    token->set_name("t");
    token->set_first_daughter(i);
    token->set_last_daughter(i);
    Word* word = proto.add_words();
    word->set_parent(i);
    word->set_first_daughter(i);
    word->set_last_daughter(i);
    Syllable* syllable = proto.add_syllables();
    syllable->set_parent(i);
    syllable->set_first_daughter(i);
    syllable->set_last_daughter(i);
    Phoneme* phoneme = proto.add_phonemes();
    phoneme->set_parent(i);
    phoneme->set_name("a");
  }
  return proto;
}

// Inserts go before every original token (positions 0, 2, 4, ...); the
// original token then stands at 1, 2, 3, ... as the ones before it go.
void BM_UtteranceTokenInsertsAndRemovals(benchmark::State& state) {
  const UtteranceP proto = MakeUtterance();
  for (auto _ : state) {
    state.PauseTiming();
    Utterance utterance(proto);
    state.ResumeTiming();
    for (int k = 0; k < kTokens; ++k) benchmark::DoNotOptimize(utterance.InsertToken(2 * k));
    for (int k = 0; k < kTokens; ++k) {
      if (!utterance.RemoveToken(k + 1)) state.SkipWithError("removal failed");
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UtteranceTokenInsertsAndRemovals);

// The baseline over token messages held by value and, as the utterance's
// arrays hold them, by pointer.
template <typename Element>
void BM_VectorTokenInsertsAndRemovals(benchmark::State& state) {
  const UtteranceP proto = MakeUtterance();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Element> edited;
    for (const Token& token : proto.tokens()) {
      if constexpr (std::is_same_v<Element, Token>) {
        edited.push_back(token);
      } else {
        edited.push_back(std::make_unique<Token>(token));
      }
    }
    state.ResumeTiming();
    for (int k = 0; k < kTokens; ++k) edited.emplace(edited.begin() + 2 * k);
    for (int k = 0; k < kTokens; ++k) edited.erase(edited.begin() + k + 1);
    benchmark::DoNotOptimize(edited.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK_TEMPLATE(BM_VectorTokenInsertsAndRemovals, Token);
BENCHMARK_TEMPLATE(BM_VectorTokenInsertsAndRemovals, std::unique_ptr<Token>);

void BM_CheckIntegrity(benchmark::State& state) {
  const Utterance utterance(MakeUtterance());
  for (auto _ : state) benchmark::DoNotOptimize(utterance.CheckIntegrity());
}
BENCHMARK(BM_CheckIntegrity);

}  // namespace
}  // namespace sonel
}  // namespace speech
