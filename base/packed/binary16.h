// speech::Binary16: conversions between 32-bit floats and IEEE 754
// half-precision bit patterns (the stored form of FST weights).
//
// FromFloat truncates the mantissa (no rounding): magnitudes of 65536 and
// above become infinity, magnitudes below the smallest half denormal become
// zero, NaNs stay NaNs (a NaN whose top ten fraction bits are zero becomes an
// infinity).
#ifndef BASE_PACKED_BINARY16_H_
#define BASE_PACKED_BINARY16_H_

#include <cstdint>

namespace speech {

class Binary16 {
 public:
  static uint16_t FromFloat(float value);
  // Exact, half denormals included.
  static float ToFloat(uint16_t half);
  // As ToFloat, except that half denormals become signed zeros.
  static float ToFloatFast(uint16_t half);

  // Set when the library is loaded: 2^-24 (0x0001), 2^-14 (0x0400) and
  // 65504 (0x7BFF).
  static const float kMinimumPositiveDenormalValue;
  static const float kMinimumPositiveNormalValue;
  static const float kMaximumFiniteValue;

  Binary16() = delete;
};

}  // namespace speech

#endif  // BASE_PACKED_BINARY16_H_
