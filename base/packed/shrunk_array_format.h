// Layout constants shared by the reader and the writer of the bit-packed
// array format (see shrunk_array.h). Internal to base/packed.
#ifndef BASE_PACKED_SHRUNK_ARRAY_FORMAT_H_
#define BASE_PACKED_SHRUNK_ARRAY_FORMAT_H_

#include <array>
#include <cstdint>

namespace shrunk_array_format {

// Elements per block and per group of a block.
constexpr unsigned kBlockSize = 128;
constexpr unsigned kGroupSize = 32;
// Largest bit position of a field or of the descriptor's base (51 bits).
constexpr uint64_t kOffsetMax = (uint64_t{1} << 51) - 1;

// Entry v holds, in byte k, how many of the four 2-bit fields of v equal k.
constexpr std::array<uint32_t, 256> MakeCodeCounts() {
  std::array<uint32_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    uint32_t counts = 0;
    for (unsigned f = 0; f < 4; ++f) counts += uint32_t{1} << (8 * ((v >> (2 * f)) & 3));
    table[v] = counts;
  }
  return table;
}
inline constexpr std::array<uint32_t, 256> kCodeCounts = MakeCodeCounts();

// Number of elements a blocked array of n > 0 elements keeps headers and
// positions for: n rounded up to a multiple of 64 when the last element is
// in the first half of its block, to a multiple of 32 when it is in group 2,
// n itself when it is in group 3.
constexpr uint64_t PaddedCount(uint64_t n) {
  const uint64_t m = n - 1;
  if ((m & 64) == 0) return (n + 63) / 64 * 64;
  if ((m & 32) == 0) return (n + 31) / 32 * 32;
  return n;
}

// Header bits of a blocked array of P padded elements: two bits per element
// and one position word per block.
constexpr uint64_t HeaderBits(uint64_t padded) {
  return 2 * padded + 64 * ((padded + kBlockSize - 1) / kBlockSize);
}

}  // namespace shrunk_array_format

#endif  // BASE_PACKED_SHRUNK_ARRAY_FORMAT_H_
