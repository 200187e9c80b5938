// Chunk classification of a 50-token utterance (groups "12 : 30 7 word":
// one three-token chunk, one single token after two rejected windows, and
// an unknown word after three rejected windows), against the baseline of
// plain OpenFst work on the same chunks in the same run: compiling each
// chunk, composing it with the rule and taking the shortest path.
#include <set>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/textnorm/classify_grm.h"

namespace speech {
namespace tts {
namespace {

const int kTokens = 50;
const char* const kGroup[] = {"12", ":", "30", "7", "word"};
const std::set<std::string> kAccepted = {"12 : 30 ", "7 "};

nlp_fst::StdVectorFst MakeRule() {
  return grammar_testing::StringMapRule({{"12 : 30 ", "cardinal { integer: \"1230\" }"},
                                         {"7 ", "cardinal { integer: \"7\" }"}},
                                        false);
}

Utterance MakeUtterance() {
  Utterance utterance;
  for (int i = 0; i < kTokens; ++i) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    token->set_name(kGroup[i % 5]);
    token->set_next_space(true);
  }
  return utterance;
}

// The chunks the classifier compiles, in its order.
std::vector<std::string> ChunksTried() {
  std::vector<std::string> chunks;
  int t = 0;
  while (t < kTokens) {
    int next = t + 1;
    for (int end = std::min(t + kMaxWindowForGlomming, kTokens); end > t; --end) {
      std::string chunk;
      for (int k = t; k < end; ++k) chunk += std::string(kGroup[k % 5]) + " ";
      chunks.push_back(chunk);
      if (kAccepted.count(chunk) > 0) {
        next = end;
        break;
      }
    }
    t = next;
  }
  return chunks;
}

void BM_ClassifyChunks(benchmark::State& state) {
  GrmManager grm;
  grm.AddFst("CLASSIFY", new nlp_fst::StdVectorFst(MakeRule()));
  ClassifyGrm classify;
  classify.InitGrm(&grm, nullptr, nullptr);
  const Utterance input = MakeUtterance();
  for (auto _ : state) {
    state.PauseTiming();
    Utterance utterance = input;
    state.ResumeTiming();
    classify.Run(&utterance, false);
    benchmark::DoNotOptimize(utterance);
  }
}
BENCHMARK(BM_ClassifyChunks);

void BM_ClassifyChunksBaseline(benchmark::State& state) {
  const nlp_fst::StdVectorFst rule = MakeRule();
  const std::vector<std::string> chunks = ChunksTried();
  state.counters["chunks"] = chunks.size();
  for (auto _ : state) {
    for (const std::string& chunk : chunks) {
      nlp_fst::StdVectorFst input;
      input.SetStart(input.AddState());
      nlp_fst::StdArc::StateId last = input.Start();
      for (unsigned char c : chunk) {
        const nlp_fst::StdArc::StateId next = input.AddState();
        input.AddArc(last, nlp_fst::StdArc(c, c, nlp_fst::StdArc::Weight::One(), next));
        last = next;
      }
      input.SetFinal(last, nlp_fst::StdArc::Weight::One());
      nlp_fst::StdVectorFst composed;
      nlp_fst::Compose(input, rule, &composed);
      nlp_fst::StdVectorFst path;
      nlp_fst::ShortestPath(composed, &path, 1);
      benchmark::DoNotOptimize(path);
    }
  }
}
BENCHMARK(BM_ClassifyChunksBaseline);

}  // namespace
}  // namespace tts
}  // namespace speech
