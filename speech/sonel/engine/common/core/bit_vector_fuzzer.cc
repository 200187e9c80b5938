// Fuzzes the stored bit vectors: a plain BitVector read and mapped, and a
// SuccinctBitVector mapped with its rank and select directory, every bit
// and a sample of ranks and selects read back.
#include <cstddef>
#include <cstdint>

#include "base/fuzzing/fuzz_support.h"
#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/common/core/succinct_bit_vector.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ForEachResource(data, size, [](speech::tts::FileResource* file) {
    uint64_t sum = 0;
    speech::sonel::BitVector plain;
    if (plain.Load(file)) {
      for (uint32_t i = 0; i < plain.size(); ++i) sum += plain.test(i);
    }
    file->Seek(speech::tts::FileResource::FROM_START, 0);
    speech::sonel::BitVector mapped;
    if (mapped.LoadMemoryMapped(file)) {
      for (uint32_t i = 0; i < mapped.size(); ++i) sum += mapped.test(i);
    }
    file->Seek(speech::tts::FileResource::FROM_START, 0);
    speech::sonel::SuccinctBitVector succinct;
    if (succinct.LoadMemoryMapped(file)) {
      const uint32_t n = succinct.bits().size();
      for (uint32_t i = 0; i <= n + 1; i += 1 + n / 64) {
        sum += succinct.rank_1(i) + succinct.select_1(i) + succinct.select_0(i);
      }
    }
    if (sum == 1) file->Tell();  // keeps the reads
  });
  return 0;
}
