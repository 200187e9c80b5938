// speech::sonel::BitVector: a growable array of bits in 32-bit words that is
// saved to a data file and memory-mapped back without copying.
//
// Bit i is bit (i mod 32), from the least significant, of word i / 32.
// Words are allocated for a size n as n / 32 + 1 words (stored files carry
// this count). A vector owns its words unless it was loaded from a mapping;
// a mapped vector is read-only until something resizes it, which copies the
// words into an owned array first.
//
// Stored form (little-endian): uint32 word_count; uint32 size; word_count
// uint32 words.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_BIT_VECTOR_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_BIT_VECTOR_H_

#include <cstdint>
#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class BitVector;

// Names one bit of a BitVector: reads as a bool, assigns a bool.
class BitVectorRef {
 public:
  BitVectorRef(uint32_t index, BitVector* vector) : index_(index), vector_(vector) {}
  BitVectorRef(const BitVectorRef& other) = default;

  operator bool() const;  // NOLINT: a proxy for one bit.
  BitVectorRef& operator=(bool value);

 private:
  uint32_t index_;
  BitVector* vector_;
};

class BitVector {
 public:
  // The position that means "none" (select queries).
  static constexpr uint32_t npos = 0xFFFFFFFF;
  // pickbit[i] = 2^i; maskbit[i] = ~2^i.
  static const uint32_t pickbit[32];
  static const uint32_t maskbit[32];

  // Empty and owned.
  BitVector();
  // n bits, all `value`; n = 0 gives an empty vector.
  BitVector(uint32_t n, bool value);
  // A deep, owned copy.
  BitVector(const BitVector& other);
  // '0' and '1' are the bits in order; other characters are skipped.
  explicit BitVector(const std::string& bits);
  // Deep copy (owned); self-assignment does nothing.
  BitVector& operator=(const BitVector& other);
  ~BitVector();

  // Frees owned words; size and word count become 0.
  void clear();
  // n / 32 + 1 words; every bit from the old size up to n becomes `value`;
  // shrinking keeps the bits below n.
  void resize(uint32_t n, bool value);
  // Room for n bits (words as for a size of n); the size and the bits stay.
  // A reserve below the size changes nothing.
  void reserve(uint32_t n);
  // Sets bit i; i >= size() is a fatal programming error.
  void set(uint32_t i);
  // Bit i (i < size(), unchecked).
  bool test(uint32_t i) const { return (words_[i >> 5] & pickbit[i & 31]) != 0; }
  bool operator[](uint32_t i) const { return test(i); }
  BitVectorRef operator[](uint32_t i) { return BitVectorRef(i, this); }
  // Appends the bits of `other`.
  BitVector& operator+=(const BitVector& other);

  // "1" or "0" per bit; empty without words.
  std::string ToString() const;
  // Same owned flag, word count, size and words.
  bool Equal(const BitVector& other) const;

  uint32_t size() const { return size_; }
  uint32_t word_count() const { return word_count_; }
  const uint32_t* words() const { return words_; }
  bool owned() const { return owned_; }

  // Writes the stored form; false at the first short write.
  bool Save(tts::FileResource* resource) const;
  // Reads the stored form into owned words; false (and the vector empty) on
  // a short read or counts that do not fit the size or the file.
  bool Load(tts::FileResource* resource);
  // Points into a memory-backed resource without copying (the vector then
  // does not own its words); false for any other resource, and on counts
  // that do not fit the size or the file.
  bool LoadMemoryMapped(tts::FileResource* resource);
  // The stored size: 4 * word_count + 8.
  uint32_t EstimateBufferSize() const { return 4 * word_count_ + 8; }

 private:
  friend class BitVectorRef;
  friend class SuccinctBitVector;

  void Release();
  // Reads the two counts and checks them against each other.
  bool ReadCounts(tts::FileResource* resource);
  void assign_bit(uint32_t i, bool value);

  bool owned_ = true;
  uint32_t* words_ = nullptr;
  uint32_t word_count_ = 0;
  uint32_t size_ = 0;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_BIT_VECTOR_H_
