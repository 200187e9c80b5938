// Loading a cepstral pool of 5 states x 2000 pdfs x 75 dimensions: the
// lossless pool used in place from a mapped file against the standard pool
// copied from the same mapping (the baseline) and the lossless pool read
// into owned arrays.
#include <memory>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/sonel/engine/hmm/pdf_pools/binary_pdf_pool.h"
#include "speech/sonel/engine/hmm/pdf_pools/standard_pdf_pool.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using testing_util::ReadKind;
using testing_util::StoredFile;

constexpr uint32_t kStates = 5;

void MakePool(StandardPdfPool* pool) {
  pool->set_dimension(75);
  pool->mutable_states()->assign(
      kStates, std::vector<std::vector<OneDimPdf>>(2000, std::vector<OneDimPdf>(75, {1, 2})));
}

template <typename Pool>
void BM_Load(benchmark::State& state, ReadKind kind) {
  StandardPdfPool source;
  MakePool(&source);
  Pool pool;
  if constexpr (std::is_same<Pool, StandardPdfPool>::value) {
    pool.set_dimension(source.dimension());
    *pool.mutable_states() = source.states();
  } else {
    pool.CompressFrom(source);
  }
  StoredFile file;
  file.Write([&](tts::FileResource* f) { return pool.Save(f, kStates, false); });
  std::unique_ptr<tts::FileResource> resource = file.Open(kind);
  for (auto _ : state) {
    resource->rewind();
    Pool loaded;
    if (!loaded.Load(resource.get(), kStates, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded.dimension());
  }
}

void BM_StandardCopiedFromMapping(benchmark::State& state) {
  BM_Load<StandardPdfPool>(state, ReadKind::kMapped);
}
void BM_LosslessMapped(benchmark::State& state) {
  BM_Load<LosslessPdfPool>(state, ReadKind::kMapped);
}
void BM_LosslessReadFromFile(benchmark::State& state) {
  BM_Load<LosslessPdfPool>(state, ReadKind::kPlain);
}
BENCHMARK(BM_StandardCopiedFromMapping);
BENCHMARK(BM_LosslessMapped);
BENCHMARK(BM_LosslessReadFromFile);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
