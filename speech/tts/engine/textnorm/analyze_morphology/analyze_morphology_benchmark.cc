// The morphology stage's algorithm on a 30-token Russian utterance (every
// tenth token a cardinal) with the pack and attribute map the build makes,
// beside SequenceAnalyzer::Analyze alone on the same words in the same run
// (the analyzer's share of the stage).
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
#include "speech/tts/engine/textnorm/analyze_morphology/analyze_morphology.h"

namespace speech {
namespace tts {
namespace {

// Loads everything in the constructor and leaves ok false when a file or a load step fails, which
// the benchmarks check before use. stage keeps the addresses of analyzer and map, so an object of
// this type must stay where it was built.
struct Russian {
  Russian() {
    InstallIcuNormalizers();
    // The environment variable, when set, overrides the directory compiled in.
    const char* env = getenv("ENGINE_BINARY_DIR");
    const std::string dir =
        std::string(env != nullptr ? env : ENGINE_BINARY_DIR_DEFAULT) + "/data/ru-RU/";
    std::string map_bytes;
    if (!file::ReadFileToString(dir + "morphology.pack", &bytes) ||
        !file::ReadFileToString(dir + "attribute_map.pb", &map_bytes)) {
      return;
    }
    resource.reset(new crfpp_tts::testing_util::BytesResource(bytes));
    crfpp_tts::testing_util::BytesResource map_resource(map_bytes);
    // The && order matters: the analyzer gets the pack only after the pack has loaded, and a
    // failure at any step skips the rest.
    ok = pack.Load(resource.get()) && analyzer.Init("ru", &pack) && map.Load(&map_resource);
    // Only stores two addresses and the mark, so it can run even when ok is false.
    stage.Init(analyzer, map, "'");
    std::istringstream in(
        "Вчера в 7 часов мы гуляли по старому парку , а потом с 2 друзьями зашли в "
        "кафе , где нам принесли 3 чашки чая и пироги с яблоками .");
    // Punctuation stands between spaces in the sentence, so >> yields "," and "." as words of
    // their own.
    std::string word;
    while (in >> word) words.push_back(word);
    for (size_t i = 0; i < words.size(); ++i) {
      Token* token = utterance.mutable_linguistic()->add_tokens();
      token->set_name(words[i]);
      // Looking at the first byte is enough here: Cyrillic letters start with a UTF-8 byte above
      // the ASCII digits, so just "7", "2" and "3" become class tokens. A word read by >> is never
      // empty.
      const bool digits = words[i][0] >= '0' && words[i][0] <= '9';
      token->set_type(digits ? Token::SEMIOTIC_CLASS : Token::WORD);
      if (digits) token->mutable_cardinal()->set_integer(words[i]);
    }
  }
  std::string bytes;
  std::unique_ptr<crfpp_tts::testing_util::BytesResource> resource;
  nlp::morphology::MorphologyPack pack;
  nlp::morphology::PortableSequenceAnalyzer analyzer;
  AttributeMap map;
  AnalyzeMorphology stage;
  std::vector<std::string> words;
  Utterance utterance;
  bool ok = false;
};

Russian& Data() {
  // Built by the first caller and shared by both benchmarks; it is never deleted.
  static Russian* r = new Russian;
  return *r;
}

void BM_Stage(benchmark::State& state) {
  Russian& r = Data();
  if (!r.ok) {
    state.SkipWithError("the Russian morphology pack or attribute map is not built");
    return;
  }
  for (auto _ : state) {
    // Run appends analysis strings to the tokens, so a reused utterance would grow with each
    // iteration. The copy is part of the measured time.
    Utterance copy = r.utterance;
    benchmark::DoNotOptimize(r.stage.Run(&copy));
  }
  // One item is one word, which makes the rates of the two benchmarks comparable.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(r.words.size()));
}
BENCHMARK(BM_Stage);

void BM_AnalyzerAlone(benchmark::State& state) {
  Russian& r = Data();
  if (!r.ok) {
    state.SkipWithError("the Russian morphology pack or attribute map is not built");
    return;
  }
  std::vector<nlp::morphology::AttributeMap> analyses;
  for (auto _ : state) {
    Utterance copy = r.utterance;  // the same copy as the stage's
    // Reading the size gives the copy a use, so that it is not dropped as dead code.
    benchmark::DoNotOptimize(copy.ByteSizeLong());
    r.analyzer.Analyze(r.words, &analyses, nullptr);
    benchmark::DoNotOptimize(analyses.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(r.words.size()));
}
BENCHMARK(BM_AnalyzerAlone);

}  // namespace
}  // namespace tts
}  // namespace speech
