// Look-ahead composition against plain composition on one lexicon-like rule
// of the shape grammar rules have where they insert markup: 5000 words of 4
// to 8 letters over 60 letters, each entered by an arc that reads nothing and
// writes the word's output label, closed under concatenation (about 40000
// arcs). The input is 30 words: plain composition follows all 5000 entering
// arcs at every word start, look-ahead only those that can read the next
// letter. The look-ahead runs include relabelling the input, as every
// request does; the counter "states" is the size of the composition.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

#include "grammar/compact/grammar_compact_fst.h"
#include "grammar/compact/lookahead_grammar_fst.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace {

constexpr int kWords = 5000;
constexpr int kLetters = 60;
constexpr int kInputWords = 30;
constexpr char kType[] = "compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead";

struct Fixture {
  VectorFst<StdArc> rule;
  VectorFst<StdArc> input;
  std::unique_ptr<Fst<StdArc>> const_rule;
  std::unique_ptr<Fst<StdArc>> lookahead;
  std::unique_ptr<Fst<StdArc>> expanded;
  size_t arcs = 0;
};

const Fixture& GetFixture() {
  static const Fixture* const fixture = [] {
    auto* f = new Fixture;
    std::mt19937 random(5);
    std::vector<std::vector<int>> words(kWords);
    const auto start = f->rule.AddState();
    f->rule.SetStart(start);
    f->rule.SetFinal(start, 0);
    std::set<int> ialphabet = {0}, oalphabet = {0};
    for (int w = 0; w < kWords; ++w) {
      const int length = 4 + random() % 5;
      // The word's output label first, on an arc that reads nothing.
      auto state = f->rule.AddState();
      f->rule.AddArc(start, StdArc(0, 1000 + w, 0.5, state));
      oalphabet.insert(1000 + w);
      for (int i = 0; i < length; ++i) {
        const int letter = 1 + random() % kLetters;
        words[w].push_back(letter);
        ialphabet.insert(letter);
        const auto next = f->rule.AddState();
        f->rule.AddArc(state, StdArc(letter, 0, 0, next));
        state = next;
      }
      f->rule.AddArc(state, StdArc(0, 0, 0, start));
    }
    ArcSort(&f->rule, ILabelCompare<StdArc>());
    for (int s = 0; s < f->rule.NumStates(); ++s) f->arcs += f->rule.NumArcs(s);
    f->input.SetStart(f->input.AddState());
    for (int i = 0; i < kInputWords; ++i) {
      for (int letter : words[random() % kWords]) {
        const auto next = f->input.AddState();
        f->input.AddArc(next - 1, StdArc(letter, letter, 0, next));
      }
    }
    f->input.SetFinal(f->input.NumStates() - 1, 0);
    f->const_rule.reset(new ConstFst<StdArc>(f->rule));
    f->lookahead.reset(grm_utils::CreateLookAheadFst(kType, f->rule, ialphabet, oalphabet));
    if (f->lookahead == nullptr) std::abort();
    f->expanded.reset(grm_utils::ExpandKnownLookAheadFstTypes(*f->lookahead));
    return f;
  }();
  return *fixture;
}

void BM_PlainCompose(benchmark::State& state) {
  const Fixture& f = GetFixture();
  size_t states = 0;
  for (auto _ : state) {
    VectorFst<StdArc> composed;
    Compose(f.input, *f.const_rule, &composed);
    states = composed.NumStates();
  }
  state.counters["states"] = states;
  state.counters["rule_arcs"] = f.arcs;
}
BENCHMARK(BM_PlainCompose)->Unit(benchmark::kMicrosecond);

void LookAheadCompose(benchmark::State& state, const Fst<StdArc>& rule) {
  const Fixture& f = GetFixture();
  size_t states = 0;
  for (auto _ : state) {
    VectorFst<StdArc> input(f.input);
    grm_utils::RelabelKnownLookAheadFstTypes(rule, &input);
    VectorFst<StdArc> composed;
    Compose(input, rule, &composed);
    states = composed.NumStates();
  }
  state.counters["states"] = states;
}

void BM_LookAheadComposeExpanded(benchmark::State& state) {
  LookAheadCompose(state, *GetFixture().expanded);
}
BENCHMARK(BM_LookAheadComposeExpanded)->Unit(benchmark::kMicrosecond);

void BM_LookAheadComposeCompact(benchmark::State& state) {
  LookAheadCompose(state, *GetFixture().lookahead);
}
BENCHMARK(BM_LookAheadComposeCompact)->Unit(benchmark::kMicrosecond);

// The one-time expansion of the stored rule at grammar set-up.
void BM_Expand(benchmark::State& state) {
  const Fixture& f = GetFixture();
  for (auto _ : state) {
    std::unique_ptr<Fst<StdArc>> expanded(grm_utils::ExpandKnownLookAheadFstTypes(*f.lookahead));
    benchmark::DoNotOptimize(expanded.get());
  }
}
BENCHMARK(BM_Expand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nlp_fst
