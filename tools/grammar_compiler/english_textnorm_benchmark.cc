// Throughput of English text normalization over build/data/en-US/textnorm.far
// (run with ENGINE_BINARY_DIR set to the build directory): 1,000 sentences
// tokenized, parsed, and their semiotic tokens serialized and verbalized as
// the normalization algorithms do it, beside the baseline of plain OpenFst
// composition and shortest path over the same two rules (the sentence
// through the tokenizer, one rendering of each token through "ALL").
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/pipeline/textnorm/testing/english_textnorm_testing.h"

namespace speech {
namespace tts {
namespace {

using english_testing::BestPath;
using english_testing::Chain;
using english_testing::EnglishNormalizer;

const EnglishNormalizer* Normalizer() {
  static EnglishNormalizer* normalizer = [] {
    auto* n = new EnglishNormalizer;
    return n->Load() ? n : nullptr;
  }();
  return normalizer;
}

void BM_NormalizeSentences(benchmark::State& state) {
  const EnglishNormalizer* normalizer = Normalizer();
  if (normalizer == nullptr) {
    state.SkipWithError("build/data/en-US/textnorm.far not found (set ENGINE_BINARY_DIR)");
    return;
  }
  const std::vector<std::string> sentences = english_testing::BenchmarkSentences();
  for (auto _ : state) {
    for (const std::string& sentence : sentences) {
      benchmark::DoNotOptimize(normalizer->Read(sentence));
    }
  }
  state.SetItemsProcessed(state.iterations() * sentences.size());
  state.SetLabel("sentences");
}
BENCHMARK(BM_NormalizeSentences)->Unit(benchmark::kMillisecond);

// Baseline: the same rules, composition and shortest path only.
void BM_ComposeShortestPathBaseline(benchmark::State& state) {
  const EnglishNormalizer* normalizer = Normalizer();
  if (normalizer == nullptr) {
    state.SkipWithError("build/data/en-US/textnorm.far not found (set ENGINE_BINARY_DIR)");
    return;
  }
  const std::vector<std::string> sentences = english_testing::BenchmarkSentences();
  const auto& tokenizer = *normalizer->manager().GetFst("TOKENIZE_AND_CLASSIFY");
  const auto& verbalizer = *normalizer->manager().GetFst("ALL");
  // The one rendering of each semiotic token that "ALL" reads, found once.
  std::vector<std::vector<std::string>> renderings;
  for (const std::string& sentence : sentences) {
    Utterance utterance;
    normalizer->Tokenize(sentence, &utterance);
    renderings.emplace_back();
    for (const Token& token : utterance.linguistic().tokens()) {
      if (token.type() != Token::SEMIOTIC_CLASS) continue;
      std::string rendering;
      normalizer->Verbalize(token, &rendering);
      renderings.back().push_back(rendering);
    }
  }
  for (auto _ : state) {
    for (size_t i = 0; i < sentences.size(); ++i) {
      benchmark::DoNotOptimize(BestPath(Chain(sentences[i]), tokenizer));
      for (const std::string& text : renderings[i]) {
        benchmark::DoNotOptimize(BestPath(Chain(text), verbalizer));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * sentences.size());
  state.SetLabel("sentences");
}
BENCHMARK(BM_ComposeShortestPathBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
