/*
 * Fills the lookup tables at load time and evaluates powers and logarithms from the bit patterns
 * of floating-point numbers. The powers add a constant that fixes the exponent of the sum, so that
 * the integer and fraction parts of x land at known bit positions; the logarithms split their
 * argument's own exponent and fraction.
 */
#include "base/packed/fast_math.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kInvLn2 = 1.4426950408889634;

double Log2(double x) { return std::log(x) * kInvLn2; }

template <typename To, typename From>
To BitCast(From from) {
  static_assert(sizeof(To) == sizeof(From), "sizes differ");
  To to;
  std::memcpy(&to, &from, sizeof(to));
  return to;
}

}  // namespace

FastMathClass FastMathInstance;
FastMathDClass FastMathDInstance;

void FastMathClass::FillCache() {
  for (int i = 0; i < 128; ++i) {
    log2tab_[i] = static_cast<float>(Log2(1.0 + i / 128.0));
    log2step_[i] = static_cast<float>((Log2(1.0 + (i + 1) / 128.0) - log2tab_[i]) *
                                      std::pow(2.0, -16));
    // Subtracting 2^23 removes the implicit leading one, which a float does not store.
    exp2frac_[i] = static_cast<uint32_t>(std::pow(2.0, i / 128.0) * 8388608.0 - 8388608.0);
  }
  for (int j = 0; j < 256; ++j) exp2fine_[j] = static_cast<float>(std::pow(2.0, j / 32768.0));
}

float FastMathClass::FastExp2(float x) const {
  // The sum lies in [256, 512), where one unit in the last place is 1/32768. Bits 15 to 22 then
  // hold x + 127, the biased exponent of the result: x = 3 gives 386 - 256 = 130, the exponent of
  // 8.
  const uint32_t a = BitCast<uint32_t>(x + 383.0f);
  const uint32_t coarse = exp2frac_[(a >> 8) & 0x7F] | ((a & 0x7F8000) << 8);
  return BitCast<float>(coarse) * exp2fine_[a & 0xFF];
}

void FastMathDClass::FillCache() {
  for (int i = 0; i < 128; ++i) {
    dlog2tab_[i] = Log2(1.0 + i / 128.0);
    const double step = Log2(1.0 + (i + 1) / 128.0) - dlog2tab_[i];
    // A step is spread over the 44 fraction bits below the table index: FastLog2 reads the upper
    // 13 and the next 31 separately, dropping the lowest bit.
    dlog2hi_[i] = step * std::pow(2.0, -13);
    dlog2lo_[i] = step * std::pow(2.0, -44);
    dexp2frac_[i] = static_cast<int32_t>(std::pow(2.0, i / 128.0) * 1048576.0 - 1048576.0);
    dexp2tab_[i] = std::pow(2.0, i / 128.0);
  }
  dexp2slope_ = 2.5284947421414435e-12;
}

double FastMathDClass::FastLog2(const double& x) const {
  const uint64_t b = BitCast<uint64_t>(x);
  const int exponent = static_cast<int>((b >> 52) & 0x7FF);
  const unsigned i = (b >> 45) & 0x7F;
  const double m13 = static_cast<double>((b >> 32) & 0x1FFF);
  const double m31 = static_cast<double>((b >> 1) & 0x7FFFFFFF);
  return (exponent - 1023) + dlog2tab_[i] + m13 * dlog2hi_[i] + m31 * dlog2lo_[i];
}

double FastMathDClass::VeryFastLog2(const double& x) const {
  const uint64_t b = BitCast<uint64_t>(x);
  return static_cast<int>((b >> 52) & 0x7FF) - 1023 + dlog2tab_[(b >> 45) & 0x7F];
}

double FastMathDClass::FastExp2(const double& x) const {
  // 3071 is 2048 + 1023, so bits 41 to 51 of the sum hold x + 1023. For x = 10 that is 1033, the
  // biased exponent of 1024.
  const uint64_t b = BitCast<uint64_t>(x + 3071.0);
  const uint64_t exponent = (b >> 41) & 0x7FF;
  const double base = dexp2tab_[(b >> 34) & 0x7F] * BitCast<double>(exponent << 52);
  const double r = static_cast<double>((b >> 3) & 0x7FFFFFFF);
  return base + r * dexp2slope_ * base;
}

double FastMathDClass::VeryFastExp2(const double& x) const {
  // In [65536, 131072) a float resolves exactly 1/128, so the addition itself does the rounding.
  // Bits 7 to 17 hold x + 1023 and move to the exponent field of the double's high word: x = -3
  // gives 1020, that is 0.125.
  const uint32_t a = BitCast<uint32_t>(static_cast<float>(x) + 66559.0f);
  const uint64_t high = static_cast<uint32_t>(dexp2frac_[a & 0x7F]) |
                        (static_cast<uint64_t>(a & 0x3FF80) << 13);
  return BitCast<double>(high << 32);
}

namespace {

// Fills both tables before any engine code runs.
const bool kFastMathFilled = [] {
  FastMathInstance.FillCache();
  FastMathDInstance.FillCache();
  return true;
}();

}  // namespace
