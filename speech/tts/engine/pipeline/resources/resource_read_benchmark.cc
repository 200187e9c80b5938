// Reading a 4 MiB data file through a ResourceStreamBuffer (how FST and
// archive readers read a FileResource) over each file-system resource,
// against std::ifstream on the same file as the baseline.
#include <fstream>
#include <istream>
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

constexpr int64_t kFileSize = 4 << 20;
// What a reader asks for at a time (an FST state record, a header field).
constexpr int kChunk = 64;

const std::string& DataFile() {
  static file::ScratchDir* dir = new file::ScratchDir;
  static const std::string path =
      dir->Write("data.bin", std::string(kFileSize, '\x5a'));
  return path;
}

void ReadAll(std::istream& in, benchmark::State& state) {
  char chunk[kChunk];
  int64_t total = 0;
  while (in.read(chunk, kChunk)) total += kChunk;
  benchmark::DoNotOptimize(total);
  if (total != kFileSize) state.SkipWithError("short read");
}

void BM_Ifstream(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(DataFile(), std::ios::binary);
    ReadAll(in, state);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_Ifstream);

template <typename Resource>
void BM_StreamBuffer(benchmark::State& state) {
  for (auto _ : state) {
    Resource resource;
    if (!resource.Get(DataFile(), FileResource::READ,
                      FileResource::DEFAULT_HINT)) {
      state.SkipWithError("cannot open");
      break;
    }
    ResourceStreamBuffer buffer(&resource);
    std::istream in(&buffer);
    ReadAll(in, state);
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK_TEMPLATE(BM_StreamBuffer, SimpleFileResource);
BENCHMARK_TEMPLATE(BM_StreamBuffer, MmapFileResource);
BENCHMARK_TEMPLATE(BM_StreamBuffer, MemoryFileResourceImpl<SimpleFileResource>);

}  // namespace
}  // namespace tts
}  // namespace speech
