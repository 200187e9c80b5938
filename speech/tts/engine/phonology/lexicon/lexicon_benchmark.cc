// Loading the English lexicon (format 06, memory-mapped) and looking words
// up by spelling, beside a std::unordered_map of the same entries (spelling
// to words) built in the same run; format 05, compiled in the run, for
// comparison. Reads build/data/en-US/ (ENGINE_BINARY_DIR overrides the
// build directory).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <unordered_map>

#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

// The directory is chosen at run time: the environment variable wins over the path built in as a
// macro. The result ends in a slash, so callers append a bare file name.
std::string DataDir() {
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return std::string(dir != nullptr ? dir : ENGINE_BINARY_DIR_DEFAULT) + "/data/en-US/";
}

// Everything the benchmarks share, made once.
struct English {
  Phonology phonology;
  FlexibleLexicon text;
  std::unique_ptr<Lexicon> lex06;
  std::unique_ptr<Lexicon> lex05;
  std::unordered_map<std::string, std::vector<LexicalWord>> map;
  std::vector<std::string> spellings;  // shuffled
  // Stays false when the constructor returns early; every benchmark tests it first and skips
  // itself with an error instead of running on partly filled data.
  bool ok = false;

  // The steps depend on each other: the phonology supplies the legal vowels of the text lexicon
  // and is needed to open either compiled one, and the text lexicon is the source of the format 05
  // file, the spellings and the map.
  English() {
    std::string definitions;
    std::unique_ptr<FileResource> file(
        SimpleFileResource::Open(DataDir() + "phonology.textproto", FileResource::READ));
    if (file == nullptr || file->ReadToString(&definitions, -1) < 0 ||
        !phonology.Setup(definitions)) {
      return;
    }
    file.reset(MmapFileResource::Open(DataDir() + "lexicon.textproto", FileResource::READ));
    text.set_legal_vowels(phonology.legal_vowels());
    if (file == nullptr || !text.Load(file.get())) return;
    lex06.reset(Lexicon::Create(phonology, DataDir() + "lexicon.lex06"));
    const char* tmp = getenv("TMPDIR");
    const std::string path05 = std::string(tmp != nullptr ? tmp : "/tmp") + "/lexicon_benchmark.lex05";
    {
      // The inner scope ends the compiler and the output file before Create opens the same path
      // for reading, so the lexicon is not mapped while its writer still holds it.
      CompressedLexicon compiled(phonology);
      std::set<std::string> fixed;
      // Collects the ids of all words that share a spelling with another word, which Compile takes
      // as its fixed set. The one-argument lookup returns a pointer that is dereferenced directly,
      // relying on FindHomographs to name only spellings the lexicon holds.
      for (const std::string& spelling : text.FindHomographs()) {
        for (const LexicalWord* word : *text.GetWordsFromSpelling(spelling)) {
          fixed.insert(word->wordid());
        }
      }
      std::map<std::string, unsigned int> codes;
      std::unique_ptr<FileResource> out(SimpleFileResource::Open(path05, FileResource::WRITE));
      if (out == nullptr || !compiled.Compile(text, fixed, {}, &codes) ||
          !compiled.Save(out.get())) {
        return;
      }
    }
    lex05.reset(Lexicon::Create(phonology, path05));
    text.AllSpellings(&spellings);
    for (const std::string& spelling : spellings) {
      std::vector<LexicalWord>& words = map[spelling];
      text.GetWordsFromSpelling(spelling, &words);
    }
    // Shuffling keeps lookups from following the order in which AllSpellings lists the entries;
    // the constant seed repeats the same order from run to run, so timings stay comparable.
    std::shuffle(spellings.begin(), spellings.end(), std::mt19937(17));
    ok = lex06 != nullptr && lex05 != nullptr;
  }
};

English& Data() {
  // Built on the first call and never deleted, so no teardown runs at exit. Benchmarks make that
  // first call before their timing loop, which keeps the setup out of the measurements.
  static English* english = new English;
  return *english;
}

void BM_LoadMapped06(benchmark::State& state) {
  if (!Data().ok) return state.SkipWithError("no English data");
  const std::string path = DataDir() + "lexicon.lex06";
  for (auto _ : state) {
    // Each iteration times opening, one lookup and destruction. The result is used without a null
    // test because ok already shows that this same path loaded once.
    std::unique_ptr<Lexicon> lexicon(Lexicon::Create(Data().phonology, path));
    benchmark::DoNotOptimize(lexicon->ContainsSpelling("lead"));
  }
}
BENCHMARK(BM_LoadMapped06)->Unit(benchmark::kMicrosecond);

// Baseline of the load: filling the unordered map from the words in memory.
void BM_BuildUnorderedMap(benchmark::State& state) {
  if (!Data().ok) return state.SkipWithError("no English data");
  for (auto _ : state) {
    std::unordered_map<std::string, std::vector<LexicalWord>> map;
    // Copies ready-made words, so neither parsing nor decoding is counted; growth of the table and
    // its destruction at the end of each iteration are.
    for (const auto& item : Data().map) map.emplace(item.first, item.second);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_BuildUnorderedMap)->Unit(benchmark::kMillisecond);

// Walks the shuffled spellings cyclically, so three spellings would be asked as 0, 1, 2, 0. The
// words vector is reused across iterations, and the list must not be empty since the first access
// is unchecked. Lookups call Data() inside the timed part, a small cost they all share.
template <typename Lookup>
void RunLookups(benchmark::State& state, Lookup lookup) {
  if (!Data().ok) return state.SkipWithError("no English data");
  const std::vector<std::string>& spellings = Data().spellings;
  std::vector<LexicalWord> words;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(spellings[i], &words));
    if (++i == spellings.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WordsFromSpelling06(benchmark::State& state) {
  RunLookups(state, [](const std::string& s, std::vector<LexicalWord>* words) {
    return Data().lex06->GetWordsFromSpelling(s, words);
  });
}
BENCHMARK(BM_WordsFromSpelling06);

void BM_WordsFromSpelling05(benchmark::State& state) {
  RunLookups(state, [](const std::string& s, std::vector<LexicalWord>* words) {
    return Data().lex05->GetWordsFromSpelling(s, words);
  });
}
BENCHMARK(BM_WordsFromSpelling05);

void BM_WordsFromSpellingUnorderedMap(benchmark::State& state) {
  RunLookups(state, [](const std::string& s, std::vector<LexicalWord>* words) {
    auto it = Data().map.find(s);
    // A hit copies the stored vector, so the baseline also delivers words the caller owns, as the
    // lexicon lookups do.
    if (it == Data().map.end()) return false;
    *words = it->second;
    return true;
  });
}
BENCHMARK(BM_WordsFromSpellingUnorderedMap);

void BM_ContainsSpelling06(benchmark::State& state) {
  RunLookups(state, [](const std::string& s, std::vector<LexicalWord>*) {
    return Data().lex06->ContainsSpelling(s);
  });
}
BENCHMARK(BM_ContainsSpelling06);

void BM_ContainsSpellingUnorderedMap(benchmark::State& state) {
  RunLookups(state, [](const std::string& s, std::vector<LexicalWord>*) {
    return Data().map.count(s) > 0;
  });
}
BENCHMARK(BM_ContainsSpellingUnorderedMap);

}  // namespace
}  // namespace tts
}  // namespace speech
