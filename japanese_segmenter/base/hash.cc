/*
 * Computes the lookup2 hash of a string and joins two runs of it into a 64-bit fingerprint. All
 * four methods end in Fingerprint32WithSeed, which mixes 12-byte blocks into three words and then
 * folds in the tail and the length. Stored fingerprints match only while the seeds and constants
 * stay as they are.
 */
#include "japanese_segmenter/base/hash.h"

namespace ruzen {
namespace {

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// Assembles the word byte by byte, so the result depends on neither the machine's byte order nor
// the alignment of k.
inline uint32_t Word(const uint8_t* k) {
  return k[0] + (static_cast<uint32_t>(k[1]) << 8) +
         (static_cast<uint32_t>(k[2]) << 16) + (static_cast<uint32_t>(k[3]) << 24);
}

}  // namespace

uint32_t Hash::Fingerprint32WithSeed(std::string_view text, uint32_t seed) {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(text.data());
  const uint32_t length = static_cast<uint32_t>(text.size());
  uint32_t a = 0x9e3779b9;
  uint32_t b = 0x9e3779b9;
  uint32_t c = seed;
  size_t len = text.size();
  while (len >= 12) {
    a += Word(k);
    b += Word(k + 4);
    c += Word(k + 8);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The total length goes in, not the tail's, so texts that differ only in trailing zero bytes
  // feed different values to the last mix.
  c += length;
  // The lowest byte of c holds the length.
  switch (len) {
    // Falls through from the last byte to the first. A 17-byte text leaves 5 after one block, so
    // it enters at case 5, adding k[4] to b and k[3] to k[0] to a.
    case 11: c += static_cast<uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
  }
  Mix(a, b, c);
  return c;
}

uint32_t Hash::Fingerprint32(std::string_view text) {
  return Fingerprint32WithSeed(text, 0xFD12DEFF);
}

uint64_t Hash::FingerprintWithSeed(std::string_view text, uint32_t seed) {
  const uint32_t hi = Fingerprint32WithSeed(text, seed);
  const uint32_t lo = Fingerprint32WithSeed(text, 31331);
  uint64_t result = static_cast<uint64_t>(hi) << 32 | lo;
  // Keeps 0 and 1 from ever being returned: 0 becomes the constant itself, and 1 becomes the
  // constant with its lowest bit flipped.
  if (hi == 0 && (lo == 0 || lo == 1)) result ^= 0x130F9BEF94A0A928ULL;
  return result;
}

uint64_t Hash::Fingerprint(std::string_view text) {
  return FingerprintWithSeed(text, 28015);
}

}  // namespace ruzen
