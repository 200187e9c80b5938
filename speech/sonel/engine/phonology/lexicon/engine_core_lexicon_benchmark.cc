// Lookups by word id and by spelling in the English engine-core lexicon
// (build/data/en-US/engine_core.lex05, memory-mapped), beside the pipeline's
// format-05 lexicon of the same words, compiled in the same run from the
// same text lexicon. ENGINE_BINARY_DIR overrides the build directory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

// Four benchmarks time the same English words in two lexicons, by spelling and by word id. The
// first call of Data() builds an English object, which loads the engine-core file, compiles the
// pipeline's lexicon from the text lexicon and collects the keys. RunLookups then cycles through
// those keys, one lookup per iteration. If any step of the setup fails, ok stays false and each
// benchmark reports an error instead of a time.
std::string DataDir() {
  const char* dir = getenv("ENGINE_BINARY_DIR");
  return std::string(dir != nullptr ? dir : ENGINE_BINARY_DIR_DEFAULT) + "/data/en-US/";
}

// Everything the benchmarks share, made once.
struct English {
  tts::Phonology phonology;
  // A member, unlike the other files opened in the constructor, because core is loaded from this
  // mapping and may go on reading it. It is declared before core so that it is destroyed after it.
  std::unique_ptr<tts::FileResource> core_file;
  std::unique_ptr<Lexicon> core;
  std::unique_ptr<tts::Lexicon> pipeline;
  std::vector<std::string> spellings;  // shuffled
  std::vector<std::string> ids;        // the first word of each spelling
  bool ok = false;

  // Each early return leaves ok false, so callers must check ok before they use the lexicons or
  // the keys.
  English() {
    std::string definitions;
    std::unique_ptr<tts::FileResource> file(
        tts::SimpleFileResource::Open(DataDir() + "phonology.textproto", tts::FileResource::READ));
    if (file == nullptr || file->ReadToString(&definitions, -1) < 0 ||
        !phonology.Setup(definitions)) {
      return;
    }
    core_file.reset(
        tts::MmapFileResource::Open(DataDir() + "engine_core.lex05", tts::FileResource::READ));
    if (core_file == nullptr) return;
    core.reset(LexiconLoader::Load(core_file.get()));
    tts::FlexibleLexicon text;
    text.set_legal_vowels(phonology.legal_vowels());
    file.reset(tts::MmapFileResource::Open(DataDir() + "lexicon.textproto", tts::FileResource::READ));
    if (core == nullptr || file == nullptr || !text.Load(file.get())) return;
    const char* tmp = getenv("TMPDIR");
    const std::string path05 =
        std::string(tmp != nullptr ? tmp : "/tmp") + "/engine_core_lexicon_benchmark.lex05";
    {
      tts::CompressedLexicon compiled(phonology);
      std::set<std::string> fixed;
      // Every word of a spelling shared by several words goes into the fixed set, by its text id.
      // The set absorbs a word met again under another spelling.
      for (const std::string& spelling : text.FindHomographs()) {
        for (const tts::LexicalWord* word : *text.GetWordsFromSpelling(spelling)) {
          fixed.insert(word->wordid());
        }
      }
      std::map<std::string, unsigned int> codes;
      // The writer lives only in this block, so it is gone before the pipeline lexicon is created
      // from the same path.
      std::unique_ptr<tts::FileResource> out(
          tts::SimpleFileResource::Open(path05, tts::FileResource::WRITE));
      if (out == nullptr || !compiled.Compile(text, fixed, {}, &codes) ||
          !compiled.Save(out.get())) {
        return;
      }
    }
    pipeline.reset(tts::Lexicon::Create(phonology, path05));
    text.AllSpellings(&spellings);
    // The constant seed repeats the same order from run to run, and shuffling keeps successive
    // lookups from walking through neighbouring spellings.
    std::shuffle(spellings.begin(), spellings.end(), std::mt19937(17));
    for (const std::string& spelling : spellings) {
      // Spellings the engine core does not know add no id, so ids can be shorter than spellings
      // and the two do not match by position.
      const std::vector<std::string> found = core->WordIdsFromSpelling(spelling);
      if (!found.empty()) ids.push_back(found[0]);
    }
    // Ids come only from spellings, so a non-empty ids means that both key lists are non-empty,
    // which RunLookups needs before it reads keys[0].
    ok = pipeline != nullptr && !ids.empty();
  }
};

// Built on the first call and never deleted, so nothing is torn down at exit. The benchmarks call
// it before their timing loop, which keeps the setup out of the measured time.
English& Data() {
  static English* english = new English;
  return *english;
}

template <typename Lookup>
void RunLookups(benchmark::State& state, const std::vector<std::string>& keys, Lookup lookup) {
  if (!Data().ok) return state.SkipWithError("no English data");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(keys[i]));
    // Wraps by comparison rather than by a division in the timed loop: three keys are used in the
    // order 0, 1, 2, 0.
    if (++i == keys.size()) i = 0;
  }
  // One iteration is one key, so the reported item rate is lookups per second.
  state.SetItemsProcessed(state.iterations());
}

// By spelling: the words with their pronunciations.
void BM_EngineCoreBySpelling(benchmark::State& state) {
  // The engine core returns only ids for a spelling, so each id needs a second lookup for its
  // pronunciations. The summed count gives the loop a result that depends on all of them.
  RunLookups(state, Data().spellings, [](const std::string& spelling) {
    size_t n = 0;
    for (const std::string& id : Data().core->WordIdsFromSpelling(spelling)) {
      n += Data().core->AllProns(id).size();
    }
    return n;
  });
}
BENCHMARK(BM_EngineCoreBySpelling);

void BM_PipelineBySpelling(benchmark::State& state) {
  // Declared outside the lambda so that its storage is reused by later lookups instead of being
  // allocated for each one.
  std::vector<tts::LexicalWord> words;
  RunLookups(state, Data().spellings, [&words](const std::string& spelling) {
    return Data().pipeline->GetWordsFromSpelling(spelling, &words);
  });
}
BENCHMARK(BM_PipelineBySpelling);

// By word id (numeric or fixed): the pronunciations.
void BM_EngineCoreById(benchmark::State& state) {
  RunLookups(state, Data().ids,
             [](const std::string& id) { return Data().core->AllProns(id).size(); });
}
BENCHMARK(BM_EngineCoreById);

void BM_PipelineById(benchmark::State& state) {
  // One word object serves all iterations, so constructing it is not part of the measured lookup.
  tts::LexicalWord word;
  RunLookups(state, Data().ids,
             [&word](const std::string& id) { return Data().pipeline->GetWord(id, &word); });
}
BENCHMARK(BM_PipelineById);

}  // namespace
}  // namespace sonel
}  // namespace speech
