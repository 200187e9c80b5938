// Readers of the bit-packed array format (see shrunk_array.h).
//
// Both readers load words with memcpy from a byte pointer, so they work on
// words of any alignment (arrays mapped from a data file sit 20 bytes after
// the start of their record).
#include "base/packed/shrunk_array.h"

#include <endian.h>

#include <algorithm>
#include <cstring>

#include "base/packed/shrunk_array_format.h"

namespace {

using shrunk_array_format::HeaderBits;
using shrunk_array_format::kCodeCounts;
using shrunk_array_format::PaddedCount;

inline uint64_t LoadWord(const unsigned char* bytes, uint64_t index) {
  uint64_t word;
  std::memcpy(&word, bytes + 8 * index, sizeof(word));
  return le64toh(word);
}

// The field of width w (1..64) at bit position p.
inline uint64_t ReadField(const unsigned char* bytes, uint64_t p, int w) {
  const uint64_t low = LoadWord(bytes, p >> 6);
  const uint64_t high = LoadWord(bytes, (p + w - 1) >> 6);
  const unsigned shift = p & 63;
  const uint64_t joined = (high << ((64 - shift) & 63)) | (low >> shift);
  return joined & (~uint64_t{0} >> (64 - w));
}

// Number of 2-bit codes equal to 0, 1, 2 and 3 in `code`, packed one count
// per byte.
inline uint32_t CountCodes(uint64_t code) {
  uint32_t counts = 0;
  for (int k = 0; k < 8; ++k) counts += kCodeCounts[(code >> (8 * k)) & 0xFF];
  return counts;
}

inline uint64_t Decode(const unsigned char* bytes, const ShrunkArray::State& s,
                       int c, uint64_t raw) {
  if (c < 3) {
    const int entry_width = s.lexwidth[c];
    if (entry_width == 0) return raw;
    return ReadField(bytes, s.base[c] - static_cast<int64_t>(raw + 1) * entry_width,
                     entry_width);
  }
  if (s.recwidth[0] == 0) return raw;
  if (raw >= s.record_slots) return 0;
  const int k = raw & 3;
  const int64_t q = raw >> 2;
  return ReadField(bytes, s.base[3] - q * s.reccum[3] - s.reccum[k], s.recwidth[k]);
}

inline uint64_t ReadElement(const unsigned char* bytes, const ShrunkArray::State& s,
                            int c, uint64_t position) {
  const int w = s.width[c];
  return Decode(bytes, s, c, w == 0 ? 0 : ReadField(bytes, position, w));
}

// Word index of the code word of element i's group.
inline uint64_t CodeWordIndex(const ShrunkArray::State& s, uint64_t i) {
  const uint64_t g = (i >> 5) & 3;
  return s.header_word + 5 * (i >> 7) + (g < 2 ? g : g + 1);
}

// Bit position of element i in blocked mode; *code receives its group's
// code word.
inline uint64_t BlockedPosition(const unsigned char* bytes, const ShrunkArray::State& s,
                                uint64_t i, uint64_t* code) {
  const uint64_t g = (i >> 5) & 3;
  const unsigned j = i & 31;
  const uint64_t header = s.header_word + 5 * (i >> 7);
  *code = LoadWord(bytes, CodeWordIndex(s, i));
  const uint64_t position_word = LoadWord(bytes, header + 2);
  uint64_t anchor = position_word >> 13;
  if (g >= 2) anchor += position_word & 0x1FFF;
  uint64_t masked;
  uint32_t zeroed;
  if ((g & 1) == 0) {
    masked = *code & (~uint64_t{0} << (2 * j));
    zeroed = j;
  } else {
    masked = j == 0 ? 0 : *code & (~uint64_t{0} >> (64 - 2 * j));
    zeroed = 32 - j;
  }
  const uint32_t counts = CountCodes(masked);
  const uint64_t sum = ((counts & 0xFF) - zeroed) * static_cast<uint64_t>(s.width[0]) +
                       ((counts >> 8) & 0xFF) * static_cast<uint64_t>(s.width[1]) +
                       ((counts >> 16) & 0xFF) * static_cast<uint64_t>(s.width[2]) +
                       (counts >> 24) * static_cast<uint64_t>(s.width[3]);
  return (g & 1) == 0 ? anchor - sum : anchor + sum;
}

uint64_t SharedGetImpl(const unsigned char* bytes, const ShrunkArray::State& s,
                       uint64_t i) {
  if (!s.blocked) {
    return ReadElement(bytes, s, 3, s.base[3] + i * static_cast<uint64_t>(s.width[3]));
  }
  uint64_t code;
  const uint64_t position = BlockedPosition(bytes, s, i, &code);
  return ReadElement(bytes, s, (code >> (2 * (i & 31))) & 3, position);
}

uint64_t GetImpl(const unsigned char* bytes, ShrunkArray::State* s, uint64_t i) {
  if (!s->blocked) return SharedGetImpl(bytes, *s, i);
  uint64_t position;
  if (i == s->index) {
    // A new group's code word is loaded only when its first element is
    // asked for, so that the cursor never reads past the last group.
    if ((i & 31) == 0) s->code = LoadWord(bytes, s->code_word_index);
    position = s->position;
  } else {
    uint64_t code;
    position = BlockedPosition(bytes, *s, i, &code);
    s->code_word_index = CodeWordIndex(*s, i);
    s->code = code >> (2 * (i & 31));
  }
  const int c = s->code & 3;
  const uint64_t value = ReadElement(bytes, *s, c, position);
  s->index = i + 1;
  s->position = position + s->width[c];
  if ((s->index & 31) == 0) {
    s->code_word_index += ((s->index >> 5) & 3) == 2 ? 2 : 1;
  } else {
    s->code >>= 2;
  }
  return value;
}

// The bits of a lookup area of 2^index_width entries. Descriptors come from
// data files, so the widths may be anything up to 127: an area beyond any
// array (2^60 bits and up) is counted as 2^60, which keeps the arithmetic
// on the area bases defined and fails validation.
inline int64_t AreaBits(int entry_width, int index_width) {
  if (entry_width == 0 || index_width > 62) return 0;
  constexpr int64_t kBeyondAnyArray = int64_t{1} << 60;
  if (index_width > 52) return kBeyondAnyArray;
  return std::min(static_cast<int64_t>(entry_width) << index_width, kBeyondAnyArray);
}

void DecodeDescriptor(const uint64_t d0, const uint64_t d1, ShrunkArray::State* s) {
  *s = ShrunkArray::State{};
  s->width[3] = d0 & 0x7F;
  const int z = ((d0 >> 7) & 0x3F) + 1;
  const int64_t base = static_cast<int64_t>(d0 >> 13);
  s->width[0] = d1 & 0x7F;
  s->lexwidth[0] = (d1 >> 7) & 0x7F;
  s->width[1] = (d1 >> 14) & 0x7F;
  s->lexwidth[1] = (d1 >> 21) & 0x7F;
  s->width[2] = (d1 >> 28) & 0x7F;
  s->lexwidth[2] = (d1 >> 35) & 0x7F;
  const int y0 = (d1 >> 42) & 0x7F;
  s->lexwidth[3] = y0;
  if (y0 > 0) {
    s->recwidth[0] = y0;
    s->recwidth[1] = ((d1 >> 49) & 0x3F) + 1;
    s->recwidth[2] = ((d1 >> 55) & 0x3F) + 1;
    s->recwidth[3] = z;
  }
  s->blocked = (d1 >> 63) != 0;
  s->base[0] = base;
  s->base[1] = s->base[0] - AreaBits(s->lexwidth[0], s->width[0]);
  s->base[2] = s->base[1] - AreaBits(s->lexwidth[1], s->width[1]);
  s->base[3] = s->base[2] - AreaBits(s->lexwidth[2], s->width[2]);
  int64_t cum = 0;
  for (int k = 0; k < 4; ++k) {
    cum += s->recwidth[k];
    s->reccum[k] = cum;
  }
  s->record_slots = ~uint64_t{0};
  s->header_word = static_cast<uint64_t>(base) >> 6;
  s->index = ~uint64_t{0};
}

void DecodeDescriptor1(const uint64_t d0, ShrunkArray::State* s) {
  *s = ShrunkArray::State{};
  s->width[3] = d0 & 0x7F;
  for (int c = 0; c < 4; ++c) s->base[c] = static_cast<int64_t>(d0 >> 13);
  s->record_slots = ~uint64_t{0};
  s->index = ~uint64_t{0};
}

// Sum of the widths of the first `count` (0..32) elements of a group.
uint64_t GroupBits(const ShrunkArray::State& s, uint64_t code, unsigned count) {
  const uint64_t masked = count == 32 ? code : code & ((uint64_t{1} << (2 * count)) - 1);
  const uint32_t counts = CountCodes(masked);
  return ((counts & 0xFF) - (32 - count)) * static_cast<uint64_t>(s.width[0]) +
         ((counts >> 8) & 0xFF) * static_cast<uint64_t>(s.width[1]) +
         ((counts >> 16) & 0xFF) * static_cast<uint64_t>(s.width[2]) +
         (counts >> 24) * static_cast<uint64_t>(s.width[3]);
}

// Checks a decoded descriptor and, in blocked mode, every block header
// against `num_words` words for an array of `n` elements.
bool Validate(const unsigned char* bytes, uint64_t num_words, uint64_t d1, uint64_t n,
              ShrunkArray::State* s) {
  if (num_words > (uint64_t{1} << 52)) return false;
  const uint64_t total_bits = 64 * num_words;
  if (((d1 >> 61) & 3) != 0) return false;
  for (int c = 0; c < 4; ++c) {
    if (s->width[c] > 64 || s->lexwidth[c] > 64) return false;
  }
  for (int c = 0; c < 3; ++c) {
    if (s->lexwidth[c] > 0 && s->width[c] > 62) return false;
  }
  const uint64_t base = static_cast<uint64_t>(s->base[0]);
  if (s->base[3] < 0 || base > total_bits) return false;
  if (s->recwidth[0] > 0) {
    // Slots that lie wholly inside the words; the rest read as 0.
    const int64_t full = s->base[3] / s->reccum[3];
    uint64_t slots = 4 * static_cast<uint64_t>(full);
    for (int k = 0; k < 4; ++k) {
      if (full * s->reccum[3] + s->reccum[k] <= s->base[3]) ++slots;
    }
    s->record_slots = slots;
  }
  if (n == 0) return true;
  if (!s->blocked) {
    return s->width[3] == 0 || (total_bits - base) / s->width[3] >= n;
  }
  if (base % 64 != 0) return false;
  const uint64_t padded = PaddedCount(n);
  const uint64_t blocks = (padded + 127) / 128;
  const uint64_t header_bits = HeaderBits(padded);
  if (header_bits > total_bits - base) return false;
  // Every group must start where the one before it ends, so that element
  // positions grow with the index and the last one bounds them all. The
  // elements start after the headers of all stored elements, which may be
  // more than n (a reader that checks a leading part of the array, such as
  // an index, first): block 0's first anchor says where.
  const uint64_t first_anchor = LoadWord(bytes, s->header_word + 2) >> 13;
  const uint64_t first_bits =
      GroupBits(*s, LoadWord(bytes, s->header_word), padded >= 32 ? 32 : padded);
  if (first_anchor < first_bits || first_anchor - first_bits < base + header_bits) return false;
  uint64_t run = first_anchor - first_bits;
  for (uint64_t k = 0; k < blocks; ++k) {
    const uint64_t header = s->header_word + 5 * k;
    const uint64_t position_word = LoadWord(bytes, header + 2);
    const uint64_t p32 = position_word >> 13;
    const uint64_t p96 = p32 + (position_word & 0x1FFF);
    for (unsigned g = 0; g < 4; ++g) {
      const uint64_t first = 128 * k + 32 * g;
      if (first >= padded) break;
      const unsigned count = padded - first >= 32 ? 32 : padded - first;
      const uint64_t bits = GroupBits(*s, LoadWord(bytes, header + (g < 2 ? g : g + 1)), count);
      if (g == 0 || g == 2) {
        const uint64_t anchor = g == 0 ? p32 : p96;
        if (anchor < bits || anchor - bits != run) return false;
        run = anchor;
      } else {
        run += bits;
      }
    }
  }
  uint64_t code;
  const uint64_t last = BlockedPosition(bytes, *s, n - 1, &code);
  const int c = (code >> (2 * ((n - 1) & 31))) & 3;
  return last <= total_bits && total_bits - last >= static_cast<uint64_t>(s->width[c]);
}

class ReaderImpl : public ShrunkArray::Reader {
 public:
  ~ReaderImpl() override = default;
};

class UnalignedReaderImpl : public ShrunkArray::UnalignedLittleEndianReader {
 public:
  ~UnalignedReaderImpl() override = default;
};

uint64_t LoadDescriptorWord(const void* descriptor, int k) {
  return LoadWord(static_cast<const unsigned char*>(descriptor), k);
}

}  // namespace

ShrunkArray::Reader* ShrunkArray::Reader::New() { return new ReaderImpl; }

void ShrunkArray::Reader::Bind(const uint64_t* words, const uint64_t* descriptor) {
  bytes_ = reinterpret_cast<const unsigned char*>(words);
  DecodeDescriptor(LoadDescriptorWord(descriptor, 0), LoadDescriptorWord(descriptor, 1), &state_);
}

void ShrunkArray::Reader::Bind1(const uint64_t* words, const uint64_t* descriptor) {
  bytes_ = reinterpret_cast<const unsigned char*>(words);
  DecodeDescriptor1(LoadDescriptorWord(descriptor, 0), &state_);
}

bool ShrunkArray::Reader::BindChecked(const uint64_t* words, uint64_t num_words,
                                      const uint64_t* descriptor, uint64_t n) {
  const uint64_t d1 = LoadDescriptorWord(descriptor, 1);
  bytes_ = reinterpret_cast<const unsigned char*>(words);
  DecodeDescriptor(LoadDescriptorWord(descriptor, 0), d1, &state_);
  if ((words == nullptr && num_words > 0) ||
      !Validate(bytes_, num_words, d1, n, &state_)) {
    bytes_ = nullptr;
    state_ = State{};
    return false;
  }
  return true;
}

uint64_t ShrunkArray::Reader::Get(unsigned int i) { return GetImpl(bytes_, &state_, i); }

uint64_t ShrunkArray::Reader::SharedGet(unsigned int i) const {
  return SharedGetImpl(bytes_, state_, i);
}

ShrunkArray::UnalignedLittleEndianReader* ShrunkArray::UnalignedLittleEndianReader::New() {
  return new UnalignedReaderImpl;
}

void ShrunkArray::UnalignedLittleEndianReader::Bind(const void* words,
                                                     const void* descriptor) {
  bytes_ = static_cast<const unsigned char*>(words);
  DecodeDescriptor(LoadDescriptorWord(descriptor, 0), LoadDescriptorWord(descriptor, 1), &state_);
}

void ShrunkArray::UnalignedLittleEndianReader::Bind1(const void* words,
                                                      const void* descriptor) {
  bytes_ = static_cast<const unsigned char*>(words);
  DecodeDescriptor1(LoadDescriptorWord(descriptor, 0), &state_);
}

uint64_t ShrunkArray::UnalignedLittleEndianReader::Get(unsigned int i) {
  return GetImpl(bytes_, &state_, i);
}

uint64_t ShrunkArray::UnalignedLittleEndianReader::SharedGet(unsigned int i) const {
  return SharedGetImpl(bytes_, state_, i);
}

uint64_t* ShrunkArray::Copy(const std::vector<uint64_t>& words) {
  uint64_t* copy = new uint64_t[words.size()];
  if (!words.empty()) std::memcpy(copy, words.data(), words.size() * sizeof(uint64_t));
  return copy;
}
