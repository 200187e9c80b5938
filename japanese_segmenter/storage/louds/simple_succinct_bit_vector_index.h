// A bit vector read in place, with a rank index built at Init: one int per
// block of `block_size` bytes (the number of 1 bits before the block) and
// the total. Bit i is bit (i mod 8) of byte i / 8; the bytes are read as
// 32-bit little-endian words (a last, shorter word as far as it goes).
#ifndef JAPANESE_SEGMENTER_STORAGE_LOUDS_SIMPLE_SUCCINCT_BIT_VECTOR_INDEX_H_
#define JAPANESE_SEGMENTER_STORAGE_LOUDS_SIMPLE_SUCCINCT_BIT_VECTOR_INDEX_H_

#include <cstdint>
#include <vector>

namespace ruzen {
namespace storage {
namespace louds {

class SimpleSuccinctBitVectorIndex {
 public:
  // `block_size`: bytes per index entry, a positive multiple of 4 (32 for
  // the dictionary, 4 for the rows of the connection matrix).
  explicit SimpleSuccinctBitVectorIndex(int block_size = 32);

  // Bit positions are ints: the most bytes a vector may hold.
  static constexpr int32_t kMaxBytes = INT32_MAX / 8;

  // Indexes `length` bytes at `data`, which must outlive the index.
  void Init(const uint8_t* data, int length);
  void Reset();

  int bit_length() const { return length_ * 8; }
  // Bit `index` (false outside the vector).
  bool Get(int index) const;
  // 1 (0) bits in [0, n); n is clamped to [0, bit_length()].
  int Rank1(int n) const;
  int Rank0(int n) const { return Clamp(n) - Rank1(n); }
  // Position of the n-th 1 (0) bit, n counted from 1; -1 when there are
  // fewer than n.
  int Select1(int n) const;
  int Select0(int n) const;
  int GetNum1Bits() const { return index_.empty() ? 0 : index_.back(); }
  int GetNum0Bits() const { return bit_length() - GetNum1Bits(); }

 private:
  uint32_t Word(int word_index) const;
  int Clamp(int n) const { return n < 0 ? 0 : (n > bit_length() ? bit_length() : n); }
  int ZerosBeforeBlock(int block) const { return block * block_size_ * 8 - index_[block]; }

  const uint8_t* data_ = nullptr;
  int length_ = 0;
  const int block_size_;
  std::vector<int> index_;
};

}  // namespace louds
}  // namespace storage
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_STORAGE_LOUDS_SIMPLE_SUCCINCT_BIT_VECTOR_INDEX_H_
