// Tokens per second of SequenceAnalyzer::Analyze on 30-token Russian and
// Polish sentences with the packs the build makes, beside the suffix-lexicon
// lookups alone for the same tokens (the lexicon's share of the work).
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "file/file.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/sequence_analyzer.h"

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {
namespace {

// Cuts at whitespace only, which is why the sentences below set commas and full stops off with
// spaces: "парку ," gives two tokens.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// `pack` must outlive `analyzer`, so it is declared first and destroyed after it. `ok` turns true
// only when the file was read, the pack loaded and the analyzer initialised; the benchmarks test
// it before they use anything else here.
struct Language {
  Language(const char* locale, const char* language, const char* text) {
    InstallIcuNormalizers();
    const char* dir = getenv("ENGINE_BINARY_DIR");
    const std::string path =
        std::string(dir != nullptr ? dir : ENGINE_BINARY_DIR_DEFAULT) + "/data/" + locale +
        "/morphology.pack";
    if (!file::ReadFileToString(path, &bytes)) return;
    resource.reset(new crfpp_tts::testing_util::BytesResource(bytes));
    // The `&&` keeps Init from running on a pack that failed to load.
    ok = pack.Load(resource.get()) && analyzer.Init(language, &pack);
    tokens = Split(text);
  }
  std::string bytes;
  std::unique_ptr<crfpp_tts::testing_util::BytesResource> resource;
  MorphologyPack pack;
  PortableSequenceAnalyzer analyzer;
  std::vector<std::string> tokens;
  bool ok = false;
};

// 30 tokens each.
Language& Russian() {
  // Built on the first call and kept for the life of the process. The benchmark library may enter
  // a benchmark function several times, so the pack loads once, and before the timed loop, since
  // the argument is evaluated first.
  static Language* l = new Language(
      "ru-RU", "ru",
      "Вчера вечером мы долго гуляли по старому парку , а потом зашли в маленькое кафе , "
      "где нам принесли горячий чай и вкусные пироги с яблоками и свежим медом .");
  return *l;
}

Language& Polish() {
  static Language* l = new Language(
      "pl-PL", "pl",
      "Wczoraj wieczorem długo spacerowaliśmy po starym parku , a potem weszliśmy do małej "
      "kawiarni , gdzie podano nam gorącą herbatę i bardzo smaczne ciasto z jabłkami i świeżym miodem .");
  return *l;
}

void Analyze(benchmark::State& state, Language& l) {
  if (!l.ok) {
    state.SkipWithError("the morphology packs are not built");
    return;
  }
  std::vector<AttributeMap> analyses;
  for (auto _ : state) {
    l.analyzer.Analyze(l.tokens, &analyses, nullptr);
    benchmark::DoNotOptimize(analyses.data());
  }
  // Counting tokens, not sentences, makes the reported rate tokens per second: 1000 iterations
  // over 30 tokens are 30000 items.
  state.SetItemsProcessed(state.iterations() * l.tokens.size());
}

void Lookups(benchmark::State& state, Language& l) {
  if (!l.ok) {
    state.SkipWithError("the morphology packs are not built");
    return;
  }
  std::vector<AttributeMap> analyses;
  for (auto _ : state) {
    // The raw tokens go straight to the lexicon, with no context features, models or
    // post-processing. The token list is the one Analyze times, so the two rates can be compared
    // directly.
    for (const std::string& t : l.tokens) l.pack.lexicon().Analyses(t, {}, &analyses);
    benchmark::DoNotOptimize(analyses.data());
  }
  state.SetItemsProcessed(state.iterations() * l.tokens.size());
}

void BM_AnalyzeRussian(benchmark::State& state) { Analyze(state, Russian()); }
void BM_LexiconLookupsRussian(benchmark::State& state) { Lookups(state, Russian()); }
void BM_AnalyzePolish(benchmark::State& state) { Analyze(state, Polish()); }
void BM_LexiconLookupsPolish(benchmark::State& state) { Lookups(state, Polish()); }

BENCHMARK(BM_AnalyzeRussian);
BENCHMARK(BM_LexiconLookupsRussian);
BENCHMARK(BM_AnalyzePolish);
BENCHMARK(BM_LexiconLookupsPolish);

}  // namespace
}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
