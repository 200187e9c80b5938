// Suffix-lexicon lookups over 100,000 Russian word forms (a fixture made by
// the builder: stems with noun endings, every tenth form stored whole, the
// endings stored as endings), beside an exact lookup of the same reversed
// forms in a marisa::Trie holding them all. Items are word forms.
#include <marisa.h>

#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/unicode_utils.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/suffix_lexicon.h"

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {
namespace {

// A multiple of ten, so the fixture below makes exactly 10,000 AddForm calls.
constexpr int kForms = 100000;

struct Fixture {
  Fixture() {
    // Comes first because a lookup normalises its word and fails when no normalizers are
    // installed.
    InstallIcuNormalizers();
    const std::vector<std::string> letters = {"б", "в", "г", "д", "ж", "з", "к", "л", "м",
                                              "н", "п", "р", "с", "т", "а", "о", "у", "и"};
    const std::vector<std::string> endings = {"а", "ы", "е", "у", "ой", "ам", "ами", "ах",
                                              "ов", "ом", ""};
    // A fixed seed, and % in place of a library distribution, give the same forms on each run and
    // platform.
    std::mt19937 random(5);
    SuffixLexiconBuilder builder("ru", true, 1);
    for (size_t e = 0; e < endings.size(); ++e) {
      // The empty ending is not stored but is still drawn below, so about one form in eleven is a
      // bare stem.
      if (endings[e].empty()) continue;
      // The numbered case keeps the sets of different endings distinct. Ending 7, "ах", gets case
      // "c7" and the rule "2__0_0__0_", which cuts two letters.
      builder.AddEnding(endings[e], {{{"POS", "NOUN"},
                                      {"case", "c" + std::to_string(e)},
                                      {"edit", std::to_string(e < 6 ? 1 : 2) + "__0_0__0_"}},
                                     {{"POS", "ADJ"}, {"edit", ""}}});
    }
    while (forms.size() < kForms) {
      std::string stem;
      // Three to seven letters, as the remainder is 0 to 4.
      const int length = 3 + random() % 5;
      for (int i = 0; i < length; ++i) stem += letters[random() % letters.size()];
      const std::string form = stem + endings[random() % endings.size()];
      forms.push_back(form);
      if (forms.size() % 10 == 0) {
        builder.AddForm(form, {{{"POS", "NOUN"}, {"edit", ""}}});
      }
    }
    builder.Build(&lexicon);
    marisa::Keyset keyset;
    for (const std::string& form : forms) {
      reversed.push_back(UnicodeUtils::ReverseUtf8(form));
      // The keyset copies the key, so `reversed` may move its strings as it grows.
      keyset.push_back(reversed.back().c_str());
    }
    trie.build(keyset);
  }
  std::vector<std::string> forms, reversed;
  SuffixLexicon lexicon;
  marisa::Trie trie;
};

Fixture& Shared() {
  // Built on the first call, which both benchmarks make before their timed loop, and never
  // deleted.
  static Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_SuffixLexiconAnalyses(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<AttributeMap> analyses;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    f.lexicon.Analyses(f.forms[i], AttributeMap(), &analyses);
    found += analyses.size();
    // Wraps around, so iteration 100,001 looks up form 0 again.
    if (++i == f.forms.size()) i = 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

void BM_MarisaExactLookup(benchmark::State& state) {
  Fixture& f = Shared();
  marisa::Agent agent;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    // The agent keeps only the pointer; the fixture owns the string. The forms were reversed
    // beforehand, so this loop times the trie lookup without reversal or normalisation.
    agent.set_query(f.reversed[i].c_str());
    found += f.trie.lookup(agent) ? 1 : 0;
    if (++i == f.reversed.size()) i = 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SuffixLexiconAnalyses);
BENCHMARK(BM_MarisaExactLookup);

}  // namespace
}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
