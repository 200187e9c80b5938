/*
 * Implements the bit array on a raw word buffer that is either allocated here or points into a
 * mapped resource; owned_ tells which, and decides whether Release frees it. Growth goes through
 * resize, which also swaps mapped words for an owned copy. Bit i is reached as word i >> 5, bit i
 * & 31, using the pickbit and maskbit tables. Both loaders start from an empty vector, read and
 * check the two counts, then obtain the words, and they empty the vector again on failure.
 */
#include "speech/sonel/engine/common/core/bit_vector.h"

#include <algorithm>
#include <cstring>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace {

constexpr uint32_t Fill(bool value) { return value ? 0xFFFFFFFFu : 0u; }

}  // namespace

const uint32_t BitVector::pickbit[32] = {
    1u << 0,  1u << 1,  1u << 2,  1u << 3,  1u << 4,  1u << 5,  1u << 6,  1u << 7,
    1u << 8,  1u << 9,  1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15,
    1u << 16, 1u << 17, 1u << 18, 1u << 19, 1u << 20, 1u << 21, 1u << 22, 1u << 23,
    1u << 24, 1u << 25, 1u << 26, 1u << 27, 1u << 28, 1u << 29, 1u << 30, 1u << 31};
const uint32_t BitVector::maskbit[32] = {
    ~(1u << 0),  ~(1u << 1),  ~(1u << 2),  ~(1u << 3),  ~(1u << 4),  ~(1u << 5),
    ~(1u << 6),  ~(1u << 7),  ~(1u << 8),  ~(1u << 9),  ~(1u << 10), ~(1u << 11),
    ~(1u << 12), ~(1u << 13), ~(1u << 14), ~(1u << 15), ~(1u << 16), ~(1u << 17),
    ~(1u << 18), ~(1u << 19), ~(1u << 20), ~(1u << 21), ~(1u << 22), ~(1u << 23),
    ~(1u << 24), ~(1u << 25), ~(1u << 26), ~(1u << 27), ~(1u << 28), ~(1u << 29),
    ~(1u << 30), ~(1u << 31)};

// The two BitVectorRef bodies need the full BitVector class, which is only declared where
// BitVectorRef is defined. A reference keeps a plain pointer, so it must not outlive its vector.
BitVectorRef::operator bool() const { return vector_->test(index_); }

BitVectorRef& BitVectorRef::operator=(bool value) {
  vector_->assign_bit(index_, value);
  return *this;
}

BitVector::BitVector() = default;

BitVector::BitVector(uint32_t n, bool value) {
  // Zero bits take no words here, whereas resize(0, value) leaves one word allocated.
  if (n == 0) return;
  word_count_ = n / 32 + 1;
  words_ = new uint32_t[word_count_];
  std::fill(words_, words_ + word_count_, Fill(value));
  size_ = n;
}

BitVector::BitVector(const BitVector& other) { *this = other; }

BitVector::BitVector(const std::string& bits) {
  const uint32_t n = std::count(bits.begin(), bits.end(), '0') +
                     std::count(bits.begin(), bits.end(), '1');
  resize(n, false);
  uint32_t i = 0;
  for (char c : bits) {
    if (c == '1') set(i);
    // Skipped characters do not advance i: in "10x1" the last '1' becomes bit 2, giving "101".
    if (c == '0' || c == '1') ++i;
  }
}

BitVector& BitVector::operator=(const BitVector& other) {
  // Without this test, Release would free the very words that are about to be copied.
  if (this == &other) return *this;
  Release();
  if (other.word_count_ > 0) {
    words_ = new uint32_t[other.word_count_];
    std::memcpy(words_, other.words_, 4 * static_cast<size_t>(other.word_count_));
  }
  word_count_ = other.word_count_;
  size_ = other.size_;
  owned_ = true;
  return *this;
}

BitVector::~BitVector() { Release(); }

// Leaves word_count_ and size_ as they were, so a caller must set them to match the new words_.
void BitVector::Release() {
  if (owned_) delete[] words_;
  words_ = nullptr;
  owned_ = true;
}

void BitVector::clear() {
  Release();
  word_count_ = 0;
  size_ = 0;
}

void BitVector::resize(uint32_t n, bool value) {
  const uint32_t count = n / 32 + 1;
  // Mapped words are copied before they change.
  if (count != word_count_ || !owned_) {
    uint32_t* words = new uint32_t[count];
    const uint32_t common = std::min(count, word_count_);
    // A vector without words has a null words_, which must not reach memcpy.
    if (common > 0) std::memcpy(words, words_, 4 * static_cast<size_t>(common));
    std::fill(words + common, words + count, Fill(value));
    Release();
    words_ = words;
    word_count_ = count;
  }
  // Bits of the old words above the old size.
  const uint32_t end = std::min<uint64_t>(n, 32 * static_cast<uint64_t>(word_count_));
  // Covers growth inside words that already exist: going from 32 to 40 bits keeps two words, so
  // bits 32 to 39 are written here. It also overwrites whatever an earlier shrink left above the
  // size.
  for (uint32_t i = size_; i < end; ++i) assign_bit(i, value);
  size_ = n;
}

void BitVector::reserve(uint32_t n) {
  // Never below the size: fewer words would not hold the bits kept.
  const uint32_t size = size_;
  resize(std::max(n, size), false);
  // resize has raised size_ to the reserved count, so the old size is put back. Reserving 100 for
  // 5 bits leaves 100 / 32 + 1 = 4 words and a size of 5.
  size_ = size;
}

void BitVector::set(uint32_t i) {
  if (i >= size_) SONEL_FATAL("Out of range in bitvector set ( %d >= %d )", i, size_);
  words_[i >> 5] |= pickbit[i & 31];
}

// Does no range check, because resize uses it on bits at or above the current size_, which set
// would refuse as fatal.
void BitVector::assign_bit(uint32_t i, bool value) {
  if (value) {
    words_[i >> 5] |= pickbit[i & 31];
  } else {
    words_[i >> 5] &= maskbit[i & 31];
  }
}

BitVector& BitVector::operator+=(const BitVector& other) {
  const BitVector tail(other);  // `other` may be this vector.
  // Taken before resize changes size_; it is the offset at which the appended bits begin.
  const uint32_t start = size_;
  resize(start + tail.size_, false);
  for (uint32_t i = 0; i < tail.size_; ++i) {
    if (tail.test(i)) set(start + i);
  }
  return *this;
}

std::string BitVector::ToString() const {
  std::string text;
  if (words_ == nullptr || size_ == 0) return text;
  text.reserve(size_);
  for (uint32_t i = 0; i < size_; ++i) text.push_back(test(i) ? '1' : '0');
  return text;
}

// Compares whole words, so bits at or above the size count too, and an owned copy is never Equal
// to its mapped source.
bool BitVector::Equal(const BitVector& other) const {
  if (owned_ != other.owned_ || word_count_ != other.word_count_ || size_ != other.size_) {
    return false;
  }
  return word_count_ == 0 ||
         std::memcmp(words_, other.words_, 4 * static_cast<size_t>(word_count_)) == 0;
}

bool BitVector::Save(tts::FileResource* resource) const {
  return stored_io::WriteItems(resource, &word_count_, 1) &&
         stored_io::WriteItems(resource, &size_, 1) &&
         stored_io::WriteItems(resource, words_, word_count_);
}

// May leave the counts set when it returns false, so callers clear the vector. A size of 100 needs
// at least 3 + 1 = 4 words; spare words are accepted.
bool BitVector::ReadCounts(tts::FileResource* resource) {
  if (!stored_io::ReadValue(resource, &word_count_) ||
      !stored_io::ReadValue(resource, &size_)) {
    return false;
  }
  // The words must hold every bit below the size.
  return word_count_ >= size_ / 32 + (size_ % 32 != 0 ? 1 : 0);
}

bool BitVector::Load(tts::FileResource* resource) {
  clear();
  // The file must be able to hold the words before they are allocated, so a damaged count cannot
  // cause a huge allocation. The product is taken in 64 bits because 4 * 2^30 would wrap to 0 in
  // 32.
  if (!ReadCounts(resource) ||
      !stored_io::HasBytes(resource, 4 * static_cast<uint64_t>(word_count_))) {
    clear();
    return false;
  }
  if (word_count_ > 0) {
    words_ = new uint32_t[word_count_];
    if (resource->SafeRead(words_, word_count_, false) != word_count_) {
      clear();
      return false;
    }
  }
  return true;
}

bool BitVector::LoadMemoryMapped(tts::FileResource* resource) {
  clear();
  owned_ = false;
  stored_io::Payload payload;
  if (!ReadCounts(resource) || !resource->is_memory_mapped() ||
      !stored_io::MapOrRead(resource, word_count_, false, &words_, &payload)) {
    // Nulled first so that clear has nothing to free; clear then makes the vector owned again.
    words_ = nullptr;
    clear();
    return false;
  }
  // Words that had to be copied belong to this vector and are freed by Release; mapped ones stay
  // with the resource.
  owned_ = payload == stored_io::Payload::kCopied;
  return true;
}

}  // namespace sonel
}  // namespace speech
