/*
 * Converts by moving bit fields between the two layouts: the sign moves by 16 bits, the fraction
 * by 13, and the exponent changes its bias by 112 (127 - 15). ToFloat is the one full decoder,
 * used by ToFloatFast and the constants too.
 */
#include "base/packed/binary16.h"

#include <cstring>

namespace speech {
namespace {

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace

const float Binary16::kMinimumPositiveDenormalValue = Binary16::ToFloat(0x0001);
const float Binary16::kMinimumPositiveNormalValue = Binary16::ToFloat(0x0400);
const float Binary16::kMaximumFiniteValue = Binary16::ToFloat(0x7BFF);

uint16_t Binary16::FromFloat(float value) {
  const uint32_t bits = FloatBits(value);
  const uint32_t sign = (bits >> 16) & 0x8000;
  const uint32_t exponent = (bits >> 23) & 0xFF;
  const uint32_t fraction = (bits >> 13) & 0x3FF;
  if (exponent == 0) return sign;
  // Half denormal range: the implicit one (1024) becomes explicit and is shifted down. 2^-24 has
  // exponent 103, so 1024 >> 10 gives 1. Shifting a 32-bit value by 32 or more is undefined, hence
  // the test.
  if (exponent <= 112) {
    const uint32_t shift = 113 - exponent;
    return shift >= 32 ? sign : sign | ((fraction + 1024) >> shift);
  }
  if (exponent == 255) return sign | 0x7C00 | fraction;
  if (exponent > 142) return sign | 0x7C00;
  return sign | ((exponent - 112) << 10) | fraction;
}

float Binary16::ToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
  const uint32_t exponent = (half >> 10) & 0x1F;
  uint32_t fraction = half & 0x3FF;
  if (exponent == 31) return BitsFloat(sign | 0x7F800000 | (fraction << 13));
  if (exponent > 0) return BitsFloat(sign | ((exponent + 112) << 23) | (fraction << 13));
  if (fraction == 0) return BitsFloat(sign);
  // Normalises a half denormal; the loop ends because fraction is nonzero here. For 0x0001, ten
  // shifts leave exponent 103, that is 2^-24.
  uint32_t float_exponent = 113;
  while ((fraction & 0x400) == 0) {
    fraction <<= 1;
    --float_exponent;
  }
  return BitsFloat(sign | (float_exponent << 23) | ((fraction & 0x3FF) << 13));
}

float Binary16::ToFloatFast(uint16_t half) {
  if ((half & 0x7C00) == 0) return BitsFloat(static_cast<uint32_t>(half & 0x8000) << 16);
  return ToFloat(half);
}

}  // namespace speech
