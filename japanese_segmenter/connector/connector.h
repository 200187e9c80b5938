// Connection costs of the Japanese tokenizer: the cost of a word with left
// POS id `lid` right after a word with right POS id `rid`, read in place
// from a compressed matrix image, with a direct-mapped cache of recent pairs.
//
// Image (uint16 values little-endian, offsets from the image start): magic
// 0xCDAB, resolution, rows, columns (= rows), one default cost per row (one
// uint16 of padding when the count is odd), then per row: compact-bit
// length and value length in bytes (multiples of 4), the chunk bits
// (((columns + 7) / 8 + 31) / 32 * 4 bytes; bit j: columns 8j..8j+7 hold a
// stored cost), 8 compact bits per set chunk bit (set: the column has a
// stored cost), one value per set compact bit (two bytes at resolution 1,
// else one byte, 255 meaning 30000). A stored cost is value * resolution;
// the others are the row's default, as stored.
#ifndef JAPANESE_SEGMENTER_CONNECTOR_CONNECTOR_H_
#define JAPANESE_SEGMENTER_CONNECTOR_CONNECTOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "japanese_segmenter/storage/louds/simple_succinct_bit_vector_index.h"

namespace ruzen {

class Connector {
 public:
  // The cache size the tokenizer uses.
  static constexpr int kDefaultCacheSize = 1024;

  // Reads the image at `image` (4-aligned, kept by the caller while the
  // connector lives). A wrong magic, rows differing from columns, lengths
  // that are not multiples of 4 or too short for their bits, or rows running
  // past `size`: null, with an ERROR line. `cache_size` must be a power of 2.
  static std::unique_ptr<Connector> Create(const char* image, size_t size,
                                           int cache_size = kDefaultCacheSize);

  Connector(const Connector&) = delete;
  Connector& operator=(const Connector&) = delete;

  // The cost through the cache. `rid` and `lid` must lie below size().
  int GetTransitionCost(uint16_t rid, uint16_t lid) const;
  // The cost read from the image.
  int LookupCost(uint16_t rid, uint16_t lid) const;
  int GetResolution() const { return resolution_; }
  // The number of rows (and columns): POS ids must lie below it.
  int size() const { return static_cast<int>(rows_.size()); }
  // Empties the cache.
  void ClearCache();

 private:
  struct Row {
    storage::louds::SimpleSuccinctBitVectorIndex chunk_bits{4};
    storage::louds::SimpleSuccinctBitVectorIndex compact_bits{4};
    const uint8_t* values = nullptr;
  };

  explicit Connector(int cache_size);

  std::vector<Row> rows_;
  const uint8_t* default_costs_ = nullptr;
  int resolution_ = 1;
  bool two_byte_values_ = true;
  const uint32_t cache_mask_;
  mutable std::vector<uint32_t> cache_keys_;
  mutable std::vector<int> cache_costs_;
};

// Writes the image of a `size` x `size` matrix (`costs[rid * size + lid]`,
// each 0..65535) at `resolution` (1: exact two-byte values; above 1: one
// byte per stored cost, round(cost / resolution), 255 = 30000 * resolution
// for costs beyond 254 * resolution). Each row's most frequent cost becomes
// its default and is stored exactly. False with `error` set on bad input.
bool WriteConnectionMatrix(const std::vector<int>& costs, int size, int resolution,
                           std::string* image, std::string* error);

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_CONNECTOR_CONNECTOR_H_
