// Throughput of the engine-core text normalizer over the build's English
// data (run with ENGINE_SOURCE_DIR and ENGINE_BINARY_DIR set): 100 English
// sentences into linguistic utterances (tokenize, verbalize and pronounce
// modules, then the conversion), beside the pipeline front end (the
// controller with tools/tts_cli's default definition) on the same sentences.
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/text_normalizer/english_project_testing.h"
#include "speech/sonel/engine/text_normalizer/text_normalizer.h"
#include "speech/tts/engine/pipeline/textnorm/english/english_front_end.h"
#include "speech/tts/engine/pipeline/textnorm/testing/english_textnorm_testing.h"

namespace speech {
namespace sonel {
namespace {

// Both benchmarks take their input here, so their rates compare the same work. resize fixes the
// count at exactly 100, cutting a longer list and padding a shorter one with empty strings.
std::vector<std::string> Sentences() {
  std::vector<std::string> sentences = tts::english_testing::BenchmarkSentences();
  sentences.resize(100);
  return sentences;
}

// Members are destroyed in reverse order, so the normalizer goes before the holder, whose
// parameters and lexicon it points to.
struct EngineCore {
  english_testing::EnglishProject english;
  PlainFileResourceFactory factory;
  MmapFileResourceFactory mmap_factory;
  ProjectFile project;
  ProjectResourceHolder holder;
  TextNormalizer normalizer;

  bool Load() {
    if (!english.Prepare()) return false;
    const std::string path = english.dir().Write(
        "project.txt", english.Definitions(
            "tokenize_and_classify_tarvel verbalize_tarvel classify_homographs_simple pronounce"));
    std::unique_ptr<tts::FileResource> file(factory.Create());
    if (!file->Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT) ||
        !project.Load(file.get())) {
      return false;
    }
    // Set before the normalizer loads, because the file names in the project are relative to this
    // directory.
    project.set_prefix(english.dir().path());
    // The parameter file is read plainly, the compiled lexicon from a mapped file.
    return normalizer.Load(&project, &holder, &factory, &mmap_factory);
  }
};

void BM_EngineCoreTextNormalizer(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count. The
  // static loads the data once, outside the timed loop; after a failure it stays null and each
  // call is skipped.
  static EngineCore* core = [] {
    auto* loaded = new EngineCore;
    return loaded->Load() ? loaded : nullptr;
  }();
  if (core == nullptr) {
    state.SkipWithError("no English data");
    return;
  }
  const std::vector<std::string> sentences = Sentences();
  for (auto _ : state) {
    for (const std::string& text : sentences) {
      tts::Sentence sentence;
      sentence.add_say()->set_text(text);
      // The output is freed at the end of each pass, so its destruction is part of the measured
      // time.
      std::unique_ptr<SynthesisOutput> output(core->normalizer.TextStringToWordIds(sentence));
      if (output == nullptr) {
        state.SkipWithError("normalizer failed");
        return;
      }
      benchmark::DoNotOptimize(output->utterance);
    }
  }
  // Counts sentences, not batches: 10 iterations are 1000 items.
  state.SetItemsProcessed(state.iterations() * sentences.size());
}
BENCHMARK(BM_EngineCoreTextNormalizer)->Unit(benchmark::kMillisecond);

// Baseline: the pipeline front end on the same sentences.
void BM_PipelineFrontEnd(benchmark::State& state) {
  // Loaded once and kept, as in the benchmark above, so setup stays out of the timing.
  static tts::english_testing::EnglishFrontEnd* front_end = [] {
    auto* loaded = new tts::english_testing::EnglishFrontEnd;
    return loaded->Load() ? loaded : nullptr;
  }();
  if (front_end == nullptr) {
    state.SkipWithError("no English data");
    return;
  }
  const std::vector<std::string> sentences = Sentences();
  for (auto _ : state) {
    for (const std::string& text : sentences) {
      tts::Utterance utterance;
      // Stops at the first failure, so a broken front end reports an error and not a rate.
      if (!front_end->Run(text, &utterance)) {
        state.SkipWithError("front end failed");
        return;
      }
      benchmark::DoNotOptimize(utterance);
    }
  }
  // The same unit as above, which lets the two items-per-second figures be set side by side.
  state.SetItemsProcessed(state.iterations() * sentences.size());
}
BENCHMARK(BM_PipelineFrontEnd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sonel
}  // namespace speech
