// speech::sonel::SuccinctBitVector: a BitVector with a two-level directory of
// running one-counts, for select (and rank) queries in constant time plus a
// binary search over superblocks of 256 bits.
//
// Built by resize(), setting bits through bits(), and finalise(); saved once
// and memory-mapped at run time (there is no copying load). The directory:
// super[s] = ones before bit 256 s (n / 256 + 1 entries for n bits);
// word_rank[w] = ones from bit 256 (w / 8) up to bit 32 w (n / 32 + 1 bytes).
//
// Stored form (little-endian): the BitVector; uint32 super_count; the super
// counts; uint32 word_rank_count; the word_rank bytes; zero bytes up to a
// multiple of 4.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_SUCCINCT_BIT_VECTOR_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_SUCCINCT_BIT_VECTOR_H_

#include <cstdint>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class SuccinctBitVector {
 public:
  SuccinctBitVector();
  // Copies the bits; copies the directory when the source owns it, else
  // shares the source's (mapped) directory.
  SuccinctBitVector(const SuccinctBitVector& other);
  SuccinctBitVector& operator=(const SuccinctBitVector&) = delete;
  ~SuccinctBitVector();

  BitVector& bits() { return bits_; }
  const BitVector& bits() const { return bits_; }

  // Zeroed directory arrays for n bits (owned; the previous ones are freed
  // when owned).
  void allocate_levels(uint32_t n);
  // Those of the bit vector, then allocate_levels(n).
  void resize(uint32_t n, bool value);
  void reserve(uint32_t n);
  // Fills the directory from the bits; call once the bits are final.
  void finalise();

  // One past the k-th one bit (k from 1), that is the number of bits up to
  // and including it; 0 for k = 0; BitVector::npos when there is no k-th
  // one bit below size() - 1 (or the directory is empty).
  uint32_t select_1(uint32_t k) const;
  // The same over zero bits.
  uint32_t select_0(uint32_t k) const;
  // Number of one bits below bit i (i <= size()); npos for a larger i or an
  // empty directory.
  uint32_t rank_1(uint32_t i) const;

  // Writes the stored form; false at the first short write.
  bool Save(tts::FileResource* resource) const;
  // Maps the stored form from a memory-backed resource; false for any other
  // resource, on a short read, or on counts that do not agree with each
  // other or with the file.
  bool LoadMemoryMapped(tts::FileResource* resource);

 private:
  void FreeLevels();
  // select_0 (kZeros) or select_1.
  template <bool kZeros>
  uint32_t Select(uint32_t k) const;
  // Position of the `remaining`-th one bit of `word` (from 1), plus one,
  // counted from `first`; npos when the word has fewer.
  uint32_t SelectInWord(uint32_t word, uint32_t remaining, uint32_t first) const;

  BitVector bits_;
  uint32_t super_count_ = 0;
  uint32_t* super_ = nullptr;
  uint32_t word_rank_count_ = 0;
  uint8_t* word_rank_ = nullptr;
  bool super_owned_ = true;
  bool word_rank_owned_ = true;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_SUCCINCT_BIT_VECTOR_H_
