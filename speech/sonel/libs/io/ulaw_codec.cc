/*
 * Packs a sample into an inverted mu-law byte of sign, segment and four step bits, and unpacks it
 * again. Neither direction keeps state, and the low bits dropped in encoding do not come back.
 */
#include "speech/sonel/libs/io/ulaw_codec.h"

#include <cstdlib>

namespace speech {
namespace sonel {
namespace {

const short seg_uend[8] = {63, 127, 255, 511, 1023, 2047, 4095, 8191};
constexpr int kClip = 8159;
constexpr int kBias = 33;

}  // namespace

short UlawCodec::SegmentSearch(short value, const short* table, int size) {
  for (int i = 0; i < size; ++i) {
    if (value <= table[i]) return static_cast<short>(i);
  }
  return static_cast<short>(size);
}

unsigned char UlawCodec::Int16ToUlaw(short value) {
  const int mask = value < 0 ? 0x7F : 0xFF;
  int magnitude = std::abs(static_cast<int>(value));
  if (magnitude > kClip) magnitude = kClip;
  magnitude += kBias;
  const short segment = SegmentSearch(static_cast<short>(magnitude), seg_uend, 8);
  if (segment >= 8) return static_cast<unsigned char>(0x7F ^ mask);
  // For -1 the biased magnitude is 34, in segment 0 with step 1, so the byte is 1 ^ 0x7F = 0x7E,
  // which decodes to -2.
  const int code = (segment << 4) | ((magnitude >> (segment + 1)) & 0xF);
  return static_cast<unsigned char>(code ^ mask);
}

short UlawCodec::UlawToInt16(unsigned char code) {
  const int v = ~code & 0xFF;
  int t = ((v & 0xF) << 3) + 132;
  t <<= (v >> 4) & 7;
  const int value = (v & 0x80) ? 132 - t : t - 132;
  return static_cast<short>(value >> 2);
}

}  // namespace sonel
}  // namespace speech
