// Tagging speed of the accent labeller's shape of model: rows of 18
// columns, the 153 templates of the accent features, 20 tags. The engine's
// road decodes each fixed-point weight at its lookup; the baseline decodes
// all weights first (DecompressWeights). Items are words.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "crfpp_tts/crfpp.h"
#include "crfpp_tts/encoder_feature_index.h"
#include "crfpp_tts/tagger.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace crfpp_tts {
namespace {

constexpr int kColumns = 18;
constexpr int kTags = 20;

// The accent features' template text: for rows -2 ... 2 one unigram per
// column 1 ... 17, then for row pairs (-2, -1) ... (1, 2) one per column.
std::string AccentTemplates() {
  // Five rows times 17 columns give 85 unigram lines and four row pairs times 17 give 68, 153 in
  // all. None of them reads column 0, the constant "surface".
  std::string text;
  char line[128];
  for (int i = -2; i <= 2; ++i) {
    for (int j = 1; j < kColumns; ++j) {
      // The prefix keeps equal values from different rows or columns apart as feature strings: i =
      // -2, j = 3 gives UU-2_03:%x[-2,3].
      snprintf(line, sizeof(line), "UU%d_%2.2d:%%x[%d,%d]\n", i, j, i, j);
      text += line;
    }
  }
  for (int j = -2; j <= 1; ++j) {
    for (int k = 1; k < kColumns; ++k) {
      // These names start with U, so a feature carries one weight per tag, not one per tag pair,
      // although it joins two rows. For j = -2, k = 1 the line is UB-2_-1_01:%x[-2,1]/%x[-1,1].
      snprintf(line, sizeof(line), "UB%d_%d_%2.2d:%%x[%d,%d]/%%x[%d,%d]\n", j, j + 1, k, j, k,
               j + 1, k);
      text += line;
    }
  }
  return text;
}

// A row of 18 columns drawn from small per-column vocabularies.
std::string Row(std::mt19937* rng) {
  std::string row = "surface";
  for (int c = 1; c < kColumns; ++c) row += "\tc" + std::to_string(c) + "_" + std::to_string((*rng)() % 12);
  return row;
}

class BytesResource : public speech::tts::MemoryFileResourceImpl<speech::tts::SimpleFileResource> {
 public:
  explicit BytesResource(const std::string& bytes) {
    // The bytes are not copied, so the string must outlive this resource and any model read from
    // it; ModelBytes returns one that is never freed.
    SetData(bytes.data(), static_cast<int64_t>(bytes.size()), false);
  }
};

// The model bytes: features from 400 random sentences, random weights.
const std::string& ModelBytes() {
  // Built on the first call and kept for the process, so both benchmarks read identical bytes and
  // the building stays outside the timed loop.
  static const std::string* bytes = [] {
    file::ScratchDir dir;
    std::mt19937 rng(5);
    std::string train;
    for (int s = 0; s < 400; ++s) {
      for (int w = 0; w < 15; ++w) {
        train += Row(&rng) + "\tT" + std::to_string(rng() % kTags) + "\n";
      }
      train += "\n";
    }
    // One row for each tag, so that T0 to T19 all enter the model even if the random draws above
    // missed one.
    for (int t = 0; t < kTags; ++t) train += Row(&rng) + "\tT" + std::to_string(t) + "\n";
    const std::string templ = AccentTemplates();
    const std::string train_path = dir.Write("train", train);
    EncoderFeatureIndex index;
    if (!index.open(dir.Write("templates", templ).c_str(), train_path.c_str())) abort();
    Allocator allocator;
    std::ifstream ifs(train_path.c_str());
    std::vector<std::unique_ptr<TaggerImpl>> sentences;
    while (ifs) {
      std::unique_ptr<TaggerImpl> tagger(new TaggerImpl);
      tagger->open(&index, &allocator);
      if (!tagger->read(&ifs) || !tagger->shrink()) abort();
      sentences.push_back(std::move(tagger));
    }
    std::vector<double> alpha(index.size());
    std::normal_distribution<double> normal(0.0, 0.5);
    // Leaving the weights at zero would not do: the model reader refuses a model without a
    // non-zero weight.
    for (double& w : alpha) w = normal(rng);
    index.set_alpha(alpha.data());
    auto* out = new std::string;
    if (!index.SaveToString(out)) abort();
    return out;
  }();
  return *bytes;
}

void Tag(benchmark::State& state, bool decompress) {
  const std::string& bytes = ModelBytes();
  BytesResource resource(bytes);
  std::unique_ptr<Model> model(CreateModelFromFileResource(&resource));
  // With decompress false the short circuit leaves the codes packed; with it true the weights must
  // become floats before any tagger decodes.
  if (model == nullptr || (decompress && !model->DecompressWeights())) {
    state.SkipWithError("model");
    return;
  }
  std::unique_ptr<Tagger> tagger(model->createTagger());
  std::mt19937 rng(9);
  const int words = static_cast<int>(state.range(0));
  std::vector<std::string> rows;
  for (int w = 0; w < words; ++w) rows.push_back(Row(&rng));
  for (auto _ : state) {
    // Without this each iteration would append to the sentence of the last, and the cost would
    // grow.
    tagger->clear();
    for (const std::string& row : rows) tagger->add(row.c_str());
    if (!tagger->parse()) state.SkipWithError("parse");
    benchmark::DoNotOptimize(tagger->result(0));
  }
  // Counting words, not sentences, makes the rates for 10 and 50 words comparable.
  state.SetItemsProcessed(state.iterations() * words);
  state.counters["weights"] = static_cast<double>(tagger->maxid());
}

void BM_TagDecodingEachWeight(benchmark::State& state) { Tag(state, false); }
void BM_TagDecompressedWeights(benchmark::State& state) { Tag(state, true); }
BENCHMARK(BM_TagDecodingEachWeight)->Arg(10)->Arg(50);
BENCHMARK(BM_TagDecompressedWeights)->Arg(10)->Arg(50);

}  // namespace
}  // namespace crfpp_tts
