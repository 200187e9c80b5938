/*
 * Answers rank and select queries on a bit vector by keeping a running count of 1 bits per block
 * and popcounting words from there. Init fills that table and has to run before the queries mean
 * anything; the data is read in place through Word. Rank1 jumps to a block's count and scans
 * forward, while the two selects binary-search the table first.
 */
#include "japanese_segmenter/storage/louds/simple_succinct_bit_vector_index.h"

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/base/port.h"

namespace ruzen {
namespace storage {
namespace louds {
namespace {

int PopCount(uint32_t word) { return __builtin_popcount(word); }

// Position of the r-th (from 1) set bit of `word`, which has at least r.
int NthSetBit(uint32_t word, int r) {
  // Each pass clears the lowest set bit, so r - 1 passes leave the r-th lowest: for 0b10110 and r
  // = 2 the word becomes 0b10100 and the answer is 2.
  for (int i = 1; i < r; ++i) word &= word - 1;
  return __builtin_ctz(word);
}

}  // namespace

SimpleSuccinctBitVectorIndex::SimpleSuccinctBitVectorIndex(int block_size)
    : block_size_(block_size) {
  RUZEN_CHECK(block_size > 0 && block_size % 4 == 0);
}

void SimpleSuccinctBitVectorIndex::Init(const uint8_t* data, int length) {
  data_ = data;
  length_ = length < 0 ? 0 : length;
  index_.clear();
  const int words = (length_ + 3) / 4;
  const int words_per_block = block_size_ / 4;
  const int blocks = (length_ + block_size_ - 1) / block_size_;
  index_.reserve(blocks + 1);
  int count = 0;
  for (int block = 0; block < blocks; ++block) {
    index_.push_back(count);
    for (int w = block * words_per_block; w < (block + 1) * words_per_block && w < words; ++w) {
      count += PopCount(Word(w));
    }
  }
  // The closing total lets Rank1 look up n == bit_length(), where the block number can equal the
  // number of blocks.
  index_.push_back(count);
  RUZEN_CHECK(static_cast<int>(index_.size()) == blocks + 1);
}

void SimpleSuccinctBitVectorIndex::Reset() {
  data_ = nullptr;
  length_ = 0;
  index_.clear();
}

uint32_t SimpleSuccinctBitVectorIndex::Word(int word_index) const {
  const int at = word_index * 4;
  if (at + 4 <= length_) return LoadUint32LE(data_ + at);
  // A short last word is put together byte by byte, so nothing past length_ is read and the
  // missing high bytes stay 0.
  uint32_t word = 0;
  for (int i = 0; i < 4 && at + i < length_; ++i) {
    word |= static_cast<uint32_t>(data_[at + i]) << (8 * i);
  }
  return word;
}

bool SimpleSuccinctBitVectorIndex::Get(int index) const {
  if (index < 0 || index >= bit_length()) return false;
  return (data_[index / 8] >> (index % 8)) & 1;
}

int SimpleSuccinctBitVectorIndex::Rank1(int n) const {
  n = Clamp(n);
  if (index_.empty()) return 0;
  const int block = n / (8 * block_size_);
  int rank = index_[block];
  const int last_word = n / 32;
  for (int w = block * (block_size_ / 4); w < last_word; ++w) rank += PopCount(Word(w));
  // Keeps the bits below n in the final word: n = 37 takes word 1 under the mask 0x1F.
  if (n % 32 != 0) rank += PopCount(Word(last_word) & ((1u << (n % 32)) - 1));
  return rank;
}

int SimpleSuccinctBitVectorIndex::Select1(int n) const {
  if (n < 1 || n > GetNum1Bits()) return -1;
  // The last block with fewer than n ones before it.
  int lo = 0;
  int hi = static_cast<int>(index_.size()) - 2;
  while (lo < hi) {
    // Rounding up makes lo = mid advance when hi is lo + 1; rounding down would loop forever.
    const int mid = (lo + hi + 1) / 2;
    if (index_[mid] < n) lo = mid; else hi = mid - 1;
  }
  int remaining = n - index_[lo];
  const int words = (length_ + 3) / 4;
  for (int w = lo * (block_size_ / 4); w < words; ++w) {
    const uint32_t word = Word(w);
    const int count = PopCount(word);
    if (remaining <= count) return w * 32 + NthSetBit(word, remaining);
    remaining -= count;
  }
  return -1;  // unreachable for a consistent index
}

int SimpleSuccinctBitVectorIndex::Select0(int n) const {
  if (n < 1 || n > GetNum0Bits()) return -1;
  int lo = 0;
  int hi = static_cast<int>(index_.size()) - 2;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (ZerosBeforeBlock(mid) < n) lo = mid; else hi = mid - 1;
  }
  int remaining = n - ZerosBeforeBlock(lo);
  const int words = (length_ + 3) / 4;
  for (int w = lo * (block_size_ / 4); w < words; ++w) {
    // Bits past the end read as 1 here, so they are never chosen.
    uint32_t word = ~Word(w);
    // With 5 bytes, word 1 starts at bit 32 of 40, so the mask 0xFF drops the 24 inverted padding
    // bits.
    if (w * 32 + 32 > bit_length()) word &= (1u << (bit_length() - w * 32)) - 1;
    const int count = PopCount(word);
    if (remaining <= count) return w * 32 + NthSetBit(word, remaining);
    remaining -= count;
  }
  return -1;
}

}  // namespace louds
}  // namespace storage
}  // namespace ruzen
