// Letter-sequence classification of one unknown token of 3 to 15
// characters (2n candidates scored over a model of 2^18 random weights),
// beside the baseline of the same token's plain "ABSTRACTIFY" rewrite:
// string compilation, composition with the rule and the shortest path.
// The classifier makes the abstraction once per token (not once per
// candidate), so the ratio is the cost of the features and their hashes.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/lseq/lseq_classifier.h"

namespace speech {
namespace tts {
namespace {

// A minimal phonology with one vowel. The classifier takes just the language from it, to build its
// case converter.
const char kPhonology[] = R"(
  language: "en" region: "US" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "@" phoneme_def { name: "@" vowel: true }
  stress_def { stress: 1 vowels: "@" }
)";

// Everything both benchmarks share, built once. `ok` turns true only when each step of the
// constructor has succeeded, and the benchmarks skip with an error otherwise.
struct Fixture {
  // Declared before the classifier, which borrows it, so that it is destroyed after it.
  GrmManager grm;
  Phonology phonology;
  LseqClassifier classifier;
  bool ok = false;

  Fixture() {
    std::vector<std::pair<char, char>> changes;
    // Maps each lower-case letter to the same class 'c'.
    for (char c = 'a'; c <= 'z'; ++c) changes.push_back({c, 'c'});
    const std::string path = "/tmp/lseq_benchmark_" + std::to_string(getpid()) + ".far";
    {
      // The inner scope ends the writer's life before the archive is opened again for reading.
      std::unique_ptr<FileResource> out(SimpleFileResource::Open(path, FileResource::WRITE));
      const std::string bytes = grammar_testing::STTableBytes(
          {{"ABSTRACTIFY", grammar_testing::FstBytes(grammar_testing::ByteRule(changes))}});
      if (out == nullptr || out->write(bytes.data(), 1, bytes.size()) != int64_t(bytes.size())) {
        return;
      }
    }
    std::unique_ptr<FileResource> in(SimpleFileResource::Open(path, FileResource::READ));
    const bool loaded = in != nullptr && grm.LoadArchive(in.get());
    // Removed whether or not loading worked, since the grammar is in memory by now.
    std::remove(path.c_str());
    if (!loaded || !phonology.Setup(std::string(kPhonology))) return;
    CompactRankerModel model;
    model.set_hash_function("FarmHash32");
    // A fixed seed, so repeated runs score with the same weights.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> weight(-1.0f, 1.0f);
    for (int i = 0; i < (1 << 18); ++i) model.add_weight(weight(random));
    // No lexicon is given, so the lookups that depend on one are not part of the timing.
    ok = classifier.Setup(model, phonology, nullptr, &grm);
  }
};

const Fixture& Shared() {
  // Built on the first call and deliberately not deleted.
  static const Fixture* fixture = new Fixture;
  return *fixture;
}

std::string TokenOf(int length) {
  std::string token;
  // A step of 7 shares no factor with 26, so no letter repeats within 26 characters: length 5
  // gives "ahovc".
  for (int i = 0; i < length; ++i) token += static_cast<char>('a' + (i * 7) % 26);
  return token;
}

void BM_ClassifyToken(benchmark::State& state) {
  const Fixture& fixture = Shared();
  if (!fixture.ok) {
    state.SkipWithError("fixture");
    return;
  }
  Utterance input;
  Token* token = input.mutable_linguistic()->add_tokens();
  token->set_name(TokenOf(state.range(0)));
  token->set_spelling(token->name());
  // Run scores a token outside telephone numbers only if it has this type and a spelling.
  token->set_type(Token::EXL);
  for (auto _ : state) {
    // Run rewrites its argument, so each pass needs a fresh copy; the copy is part of the measured
    // time.
    Utterance utterance = input;
    fixture.classifier.Run(&utterance, false);
    benchmark::DoNotOptimize(utterance.linguistic().tokens_size());
  }
}
// Lengths 3, 7, 11 and 15, the same as for the baseline so that rows can be compared.
BENCHMARK(BM_ClassifyToken)->DenseRange(3, 15, 4);

void BM_AbstractifyBaseline(benchmark::State& state) {
  const Fixture& fixture = Shared();
  if (!fixture.ok) {
    state.SkipWithError("fixture");
    return;
  }
  const std::string text = TokenOf(state.range(0));
  // Looked up outside the loop, which leaves compilation, composition and shortest path as the
  // timed work.
  const nlp_fst::StdFst* rule = fixture.grm.GetFst("ABSTRACTIFY");
  nlp_fst::StringCompiler<nlp_fst::StdArc> compiler(nlp_fst::TokenType::BYTE);
  for (auto _ : state) {
    nlp_fst::StdVectorFst input, composed, path;
    compiler(text, &input);
    nlp_fst::Compose(input, *rule, &composed);
    nlp_fst::ShortestPath(composed, &path);
    benchmark::DoNotOptimize(path.NumStates());
  }
}
BENCHMARK(BM_AbstractifyBaseline)->DenseRange(3, 15, 4);

}  // namespace
}  // namespace tts
}  // namespace speech
