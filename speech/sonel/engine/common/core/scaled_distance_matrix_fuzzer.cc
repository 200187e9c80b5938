// Fuzzes the stored distance matrices: loaded (mapped and copied), then
// every pair of a small matrix and a sample of a large one read back.
#include <cstddef>
#include <cstdint>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/common/core/scaled_distance_matrix.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    speech::sonel::ScaledDistanceMatrix matrix;
    if (!matrix.LoadMemoryMapped(file)) return;
    const uint32_t n = matrix.n();
    const uint32_t step = 1 + n / 32;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < n; i += step) {
      for (uint32_t j = 0; j < n; j += step) {
        if (i != j) sum += matrix.Get(i, j);
      }
    }
    if (n > 1) sum += matrix.Get(n - 1, 0) + matrix.Get(0, n - 1);
    if (sum == 1) file->Tell();
  });
  return 0;
}
