/*
 * Builds, copies, stores and maps the two-level directory, and answers select and rank queries
 * from it. A vector is sized, its bits are set, and finalise() sums the words into absolute counts
 * per 256 bits and relative counts per 32 bits. Rank adds one entry of each level to a count
 * inside one word; select searches the levels the other way, from superblock to word to bit. The
 * two arrays are either owned or borrowed from a mapped resource, each with its own flag, and
 * FreeLevels() is the one place that releases them.
 */
#include "speech/sonel/engine/common/core/succinct_bit_vector.h"

#include <cstring>

#include "speech/sonel/engine/common/core/stored_io.h"

namespace speech {
namespace sonel {
namespace {

// Number of one bits, without relying on a population-count instruction.
inline uint32_t Ones(uint32_t x) {
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  return (((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// The first index in [0, count) whose rank(index) >= k, or count (count >
// 0; rank grows with the index). Branch-free halving.
template <typename Rank>
uint32_t FirstAtLeast(uint32_t count, uint32_t k, Rank rank) {
  uint32_t base = 0;
  for (uint32_t n = count; n > 1;) {
    const uint32_t half = n / 2;
    base += rank(base + half) < k ? half : 0;
    n -= half;
  }
  return base + (rank(base) < k ? 1 : 0);
}

}  // namespace

SuccinctBitVector::SuccinctBitVector() = default;

SuccinctBitVector::SuccinctBitVector(const SuccinctBitVector& other)
    : bits_(other.bits_),
      super_count_(other.super_count_),
      word_rank_count_(other.word_rank_count_),
      super_owned_(other.super_owned_),
      word_rank_owned_(other.word_rank_owned_) {
  // The flags are tested separately because loading may map one array and copy the other. A
  // borrowed array is shared by pointer, so its mapping must outlive this copy too.
  if (super_owned_) {
    super_ = new uint32_t[super_count_ > 0 ? super_count_ : 1];
    if (super_count_ > 0) std::memcpy(super_, other.super_, 4 * static_cast<size_t>(super_count_));
  } else {
    super_ = other.super_;
  }
  if (word_rank_owned_) {
    word_rank_ = new uint8_t[word_rank_count_ > 0 ? word_rank_count_ : 1];
    if (word_rank_count_ > 0) std::memcpy(word_rank_, other.word_rank_, word_rank_count_);
  } else {
    word_rank_ = other.word_rank_;
  }
}

SuccinctBitVector::~SuccinctBitVector() { FreeLevels(); }

void SuccinctBitVector::FreeLevels() {
  if (super_owned_) delete[] super_;
  if (word_rank_owned_) delete[] word_rank_;
  super_ = nullptr;
  word_rank_ = nullptr;
  super_count_ = word_rank_count_ = 0;
  // An empty directory counts as owned; allocate_levels() relies on this, since it sets no flags
  // itself.
  super_owned_ = word_rank_owned_ = true;
}

void SuccinctBitVector::allocate_levels(uint32_t n) {
  FreeLevels();
  // The extra entry lets rank be asked at i = n when n is a multiple of the block size: 256 bits
  // get 2 superblock counts and 9 word counts.
  super_count_ = n / 256 + 1;
  word_rank_count_ = n / 32 + 1;
  super_ = new uint32_t[super_count_]();
  word_rank_ = new uint8_t[word_rank_count_]();
}

void SuccinctBitVector::resize(uint32_t n, bool value) {
  bits_.resize(n, value);
  allocate_levels(n);
}

void SuccinctBitVector::reserve(uint32_t n) {
  bits_.reserve(n);
  allocate_levels(n);
}

void SuccinctBitVector::finalise() {
  const uint32_t size = bits_.size_;
  // A borrowed directory is replaced, never written to. The sizes differ when, for example,
  // reserve(n) was given another n than the final size.
  if (super_count_ != size / 256 + 1 || word_rank_count_ != size / 32 + 1 || !super_owned_ ||
      !word_rank_owned_) {
    allocate_levels(size);
  }
  uint32_t running = 0;
  // The 64-bit products keep the comparison from wrapping for sizes near the 32-bit limit.
  for (uint32_t s = 0; 256 * static_cast<uint64_t>(s) <= size; ++s) {
    super_[s] = running;
    for (uint32_t w = 8 * s; w < 8 * s + 8 && 32 * static_cast<uint64_t>(w) <= size; ++w) {
      // At most 7 full words precede a word in its superblock, so the value is at most 224 and
      // fits in a byte. For 300 one bits, super_ is 0, 256 and the last two word ranks are 0 and
      // 32.
      word_rank_[w] = running - super_[s];
      if (w < bits_.word_count_) running += Ones(bits_.words_[w]);
    }
  }
}

// Needs remaining >= 1. For word 0x00050000, remaining 2 and first 64, the empty low half is
// skipped, position becomes 80, and the second one bit at 82 gives 83.
uint32_t SuccinctBitVector::SelectInWord(uint32_t word, uint32_t remaining,
                                         uint32_t first) const {
  uint32_t position = first;
  uint32_t left = 32;
  if (Ones(word & 0xFFFF) < remaining) {
    remaining -= Ones(word & 0xFFFF);
    word >>= 16;
    position += 16;
    left -= 16;
  }
  if (Ones(word & 0xFF) < remaining) {
    remaining -= Ones(word & 0xFF);
    word >>= 8;
    position += 8;
    left -= 8;
  }
  for (; left > 0; --left, ++position, word >>= 1) {
    if ((word & 1) != 0 && --remaining == 0) {
      const uint32_t result = position + 1;
      // Also drops hits beyond the end: with inverted words, the unused high bits of the last word
      // look like selected zeros.
      return result < bits_.size_ ? result : BitVector::npos;
    }
  }
  return BitVector::npos;
}

// Example with 1000 one bits and k = 300: the superblock counts are 0, 256, 512, 768, so t = 1 and
// in_super = 44. Word 9 has 32 ones before it in the superblock and word 10 has 64, so w = 9 and
// remaining = 12, giving 288 + 12 = 300.
template <bool kZeros>
uint32_t SuccinctBitVector::Select(uint32_t k) const {
  if (k == 0) return 0;
  if (super_count_ == 0 || word_rank_count_ == 0) return BitVector::npos;
  // Counts of the selected kind of bit: before superblock i, and before
  // word w counted from the start of superblock t; a word with those bits
  // turned into ones.
  auto before_super = [this](uint32_t i) { return kZeros ? 256 * i - super_[i] : super_[i]; };
  auto selected = [this](uint32_t w) { return kZeros ? ~bits_.words_[w] : bits_.words_[w]; };
  const uint32_t s = FirstAtLeast(super_count_, k, before_super);
  // Superblock s is the first with at least k selected bits before it, so the k-th lies in the one
  // before.
  const uint32_t t = s == 0 ? 0 : s - 1;
  // Keeps the subtraction below from wrapping.
  if (before_super(t) >= k) return BitVector::npos;
  const uint32_t in_super = k - before_super(t);
  auto before_word = [this, t](uint32_t w) {
    return kZeros ? 32 * (w - 8 * t) - word_rank_[w] : word_rank_[w];
  };
  // Walks at most 7 steps, to the last word of the superblock with fewer than in_super selected
  // bits before it.
  uint32_t w = 8 * t;
  if (w >= word_rank_count_) return BitVector::npos;
  while (w + 1 < 8 * t + 8 && w + 1 < word_rank_count_ && before_word(w + 1) < in_super) ++w;
  const uint32_t before = before_word(w);
  if (before >= in_super || w >= bits_.word_count_) return BitVector::npos;
  uint32_t remaining = in_super - before;
  const uint32_t count = Ones(selected(w));
  // The word can hold too few bits, as when k exceeds the total; the search then tries one more
  // word or gives up.
  if (count < remaining) {
    remaining -= count;
    ++w;
    if (w >= bits_.word_count_) return BitVector::npos;
  }
  return SelectInWord(selected(w), remaining, 32 * w);
}

uint32_t SuccinctBitVector::select_1(uint32_t k) const { return Select<false>(k); }

uint32_t SuccinctBitVector::select_0(uint32_t k) const { return Select<true>(k); }

uint32_t SuccinctBitVector::rank_1(uint32_t i) const {
  if (i > bits_.size_ || i / 256 >= super_count_ || i / 32 >= word_rank_count_ ||
      i / 32 >= bits_.word_count_) {
    return BitVector::npos;
  }
  // The mask keeps the bits below i within its word. For i = 300 in all ones the sum is 256 + 32 +
  // 12.
  const uint32_t below = bits_.words_[i / 32] & (BitVector::pickbit[i % 32] - 1);
  return super_[i / 256] + word_rank_[i / 32] + Ones(below);
}

bool SuccinctBitVector::Save(tts::FileResource* resource) const {
  return bits_.Save(resource) && stored_io::WriteItems(resource, &super_count_, 1) &&
         stored_io::WriteItems(resource, super_, super_count_) &&
         stored_io::WriteItems(resource, &word_rank_count_, 1) &&
         stored_io::WriteItems(resource, word_rank_, word_rank_count_) &&
         stored_io::WriteZeros(resource, stored_io::PaddingTo4(word_rank_count_));
}

bool SuccinctBitVector::LoadMemoryMapped(tts::FileResource* resource) {
  FreeLevels();
  if (!bits_.LoadMemoryMapped(resource)) return false;
  stored_io::Payload super_payload, word_rank_payload;
  uint32_t super_count = 0, word_rank_count = 0;
  uint32_t* super = nullptr;
  uint8_t* word_rank = nullptr;
  bool ok = stored_io::ReadValue(resource, &super_count) &&
            stored_io::MapOrRead(resource, super_count, false, &super, &super_payload);
  // Each array is handed to the members as soon as it is read, so that a later failure frees a
  // copied one through FreeLevels().
  if (ok) {
    super_count_ = super_count;
    super_ = super;
    super_owned_ = super_payload == stored_io::Payload::kCopied;
    ok = stored_io::ReadValue(resource, &word_rank_count) &&
         stored_io::MapOrRead(resource, word_rank_count, false, &word_rank,
                              &word_rank_payload);
  }
  if (ok) {
    word_rank_count_ = word_rank_count;
    word_rank_ = word_rank;
    word_rank_owned_ = word_rank_payload == stored_io::Payload::kCopied;
    ok = stored_io::Skip(resource, stored_io::PaddingTo4(word_rank_count));
  }
  // The directory must agree with the words it is used with: every
  // superblock starts at a counted word, and every counted word exists.
  const bool empty = super_count_ == 0 && word_rank_count_ == 0;
  // super_count_ > 0 comes before the subtraction, which would wrap at 0. For 1000 bits, 4
  // superblocks need word 24 to be counted, and 32 words are.
  ok = ok && (empty || (super_count_ > 0 &&
                        8 * static_cast<uint64_t>(super_count_ - 1) < word_rank_count_ &&
                        word_rank_count_ <= bits_.word_count_));
  // A failed load leaves an empty vector, not half a directory.
  if (!ok) {
    FreeLevels();
    bits_.clear();
  }
  return ok;
}

}  // namespace sonel
}  // namespace speech
