/*
 * Converts line spectral frequencies by feeding an impulse through two filter cascades and reading
 * the coefficients off the summed outputs. The filter loop is written once, as the template Run,
 * and the arithmetic type passed to it decides between double and 64-bit fixed point. Convert
 * picks the path from the converter's flag, and each path owns a work buffer that it enlarges when
 * the order requires it. Those buffers are members, so two threads must not convert through the
 * same object at once.
 */
#include "speech/sonel/engine/hmm/dsp/lsp2lpc.h"

#include <algorithm>
#include <cmath>

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// With 49 fractional bits a signed 64-bit value has 14 integer bits left, so filter states must
// stay within about +-16384.
constexpr int kFractionBits = 49;
constexpr int64_t kOne = int64_t{1} << kFractionBits;

// floor(p s / 2^49) from 32-bit halves (32-bit targets have no 128-bit
// integers); unsigned arithmetic, so an out-of-range state wraps instead of
// being undefined.
int64_t MulQ49(int64_t p, int64_t s) {
  const bool negative = (p < 0) != (s < 0);
  // The magnitude is formed in unsigned arithmetic because negating the smallest int64_t would
  // overflow.
  const uint64_t a = p < 0 ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
  const uint64_t b = s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
  const uint64_t a1 = a >> 32, a0 = a & 0xffffffffu;
  const uint64_t b1 = b >> 32, b0 = b & 0xffffffffu;
  const uint64_t lo = a0 * b0;
  const uint64_t mid1 = a1 * b0;
  const uint64_t mid2 = a0 * b1;
  // Three terms below 2^32 cannot overflow 64 bits; what exceeds 32 bits is carried into high64.
  const uint64_t mid = (lo >> 32) + (mid1 & 0xffffffffu) + (mid2 & 0xffffffffu);
  const uint64_t low64 = (mid << 32) | (lo & 0xffffffffu);
  const uint64_t high64 = a1 * b1 + (mid1 >> 32) + (mid2 >> 32) + (mid >> 32);
  const uint64_t quotient = (high64 << (64 - kFractionBits)) | (low64 >> kFractionBits);
  if (!negative) return static_cast<int64_t>(quotient);
  // The shift truncates the magnitude, so a negative result with lost bits is moved down by one to
  // give the floor: -1 times 1 in raw units gives -1, not 0.
  const bool remainder = (low64 & ((uint64_t{1} << kFractionBits) - 1)) != 0;
  return static_cast<int64_t>(0 - (quotient + (remainder ? 1 : 0)));
}

// The operations Run needs. Coefficient is the middle term of the section 1 - 2 cos(w) z^-1 +
// z^-2, and Output applies the factor -0.5 to the sum of both cascades.
struct DoubleArithmetic {
  typedef double Value;
  static Value One() { return 1.0; }
  static Value Coefficient(float w) { return -2.0 * std::cos(static_cast<double>(w)); }
  static Value Mul(Value p, Value s) { return p * s; }
  static Value Add(Value a, Value b) { return a + b; }
  static Value Sub(Value a, Value b) { return a - b; }
  static float Output(Value sum) { return static_cast<float>(-0.5 * sum); }
};

struct FixedArithmetic {
  typedef int64_t Value;
  static Value One() { return kOne; }
  static Value Coefficient(float w) {
    const float scaled = Lsp2LpcConverter::FastCosine(w) * static_cast<float>(kOne);
    // A frequency that is not a number gives no section coefficient.
    if (!(std::fabs(scaled) <= 2.0f * static_cast<float>(kOne))) return 0;
    // The range test above keeps this cast defined. The factor kOne is a power of two, so scaling
    // the float cosine lost no precision.
    return -2 * static_cast<int64_t>(scaled);
  }
  static Value Mul(Value p, Value s) { return MulQ49(p, s); }
  // Sums wrap (instead of being undefined) when clustered frequencies drive
  // the sections beyond the 64-bit range.
  static Value Add(Value a, Value b) {
    return static_cast<Value>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
  }
  static Value Sub(Value a, Value b) {
    return static_cast<Value>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
  }
  static float Output(Value sum) {
    // One power of two, 2^-50, removes the 49 fractional bits and halves the sum together.
    return static_cast<float>(sum) * -static_cast<float>(std::ldexp(1.0, -(kFractionBits + 1)));
  }
};

// The common structure: an impulse through the two section cascades; work
// holds m + 3 (m + 2) values.
template <typename Arithmetic>
void Run(const float* lsp, float* a, int m, typename Arithmetic::Value* work) {
  typedef typename Arithmetic::Value Value;
  const bool even = m % 2 == 0;
  // The frequencies alternate between the cascades, and for odd m the first takes one more: m = 5
  // gives m1 = 3 and m2 = 2.
  const int m1 = even ? m / 2 : (m + 1) / 2;
  const int m2 = even ? m / 2 : (m - 1) / 2;
  Value* p = work;
  Value* q = p + m1;
  Value* a0 = q + m2;
  Value* a1 = a0 + m1 + 1;
  Value* a2 = a1 + m1 + 1;
  Value* b0 = a2 + m1 + 1;
  Value* b1 = b0 + m2 + 1;
  Value* b2 = b1 + m2 + 1;
  // The buffer is reused between calls, so old filter states must be cleared; p and q are
  // overwritten below.
  std::fill(a0, b2 + m2 + 1, Value(0));
  for (int i = 0; i < m1; ++i) p[i] = Arithmetic::Coefficient(lsp[2 * i]);
  for (int i = 0; i < m2; ++i) q[i] = Arithmetic::Coefficient(lsp[2 * i + 1]);
  Value x = Arithmetic::One(), x1 = 0, x2 = 0;
  a[0] = 1;
  for (int k = 0; k <= m; ++k) {
    // The fixed factors of the two polynomials: 1 + z^-1 and 1 - z^-1 for even m, and 1 and 1 -
    // z^-2 for odd m.
    if (even) {
      a0[0] = Arithmetic::Add(x, x1);
      b0[0] = Arithmetic::Sub(x, x1);
      x1 = x;
    } else {
      a0[0] = x;
      b0[0] = Arithmetic::Sub(x, x2);
      x2 = x1;
      x1 = x;
    }
    for (int i = 0; i < m1; ++i) {
      // Each section adds its input, the weighted previous input and the one before that, and
      // hands the result to the next section. The delays are moved only after being read, a2
      // before a1. For m = 1 the second step gives p[0] + 0, hence a[1] = -cos(w).
      a0[i + 1] = Arithmetic::Add(Arithmetic::Add(a0[i], Arithmetic::Mul(p[i], a1[i])), a2[i]);
      a2[i] = a1[i];
      a1[i] = a0[i];
    }
    for (int i = 0; i < m2; ++i) {
      b0[i + 1] = Arithmetic::Add(Arithmetic::Add(b0[i], Arithmetic::Mul(q[i], b1[i])), b2[i]);
      b2[i] = b1[i];
      b1[i] = b0[i];
    }
    // c[k - 1] = -0.5 (A + B) and a[k] = -c[k - 1].
    if (k >= 1) a[k] = -Arithmetic::Output(Arithmetic::Add(a0[m1], b0[m2]));
    // The input is 1 in the first step only, so the outputs are the polynomial coefficients in
    // order.
    x = 0;
  }
}

size_t WorkSize(int m) { return static_cast<size_t>(m) + 3 * (static_cast<size_t>(m) + 2); }

}  // namespace

float Lsp2LpcConverter::FastCosine(float w) {
  constexpr float kPi = 3.14159265358979323846f;
  float u = static_cast<float>(static_cast<double>(w) + M_PI / 2);
  // For frequencies between 0 and pi this one subtraction is enough, and the general folding below
  // is skipped.
  if (u > kPi) u -= 2 * kPi;
  if (u < -kPi || u > kPi) {
    // d = floor(u / pi), kept in floating point so that no value overflows.
    const float d = std::floor(u / kPi);
    u = u - d * kPi;
    // Moving a sine by an odd multiple of pi flips its sign, which negating u reproduces.
    if (std::fmod(d, 2.0f) != 0) u = -u;
  }
  // A parabola through 0 at 0 and +-pi and through +-1 at +-pi/2. The next line bends it closer to
  // the sine and leaves those points where they are.
  const float y = (1.2732395f - 0.40528473f * std::fabs(u)) * u;
  return y + 0.225f * (y * std::fabs(y) - y);
}

// Reads m frequencies and writes m + 1 values, so a must have room for a[m].
void Lsp2LpcConverter::Convert(const float* lsp, float* a, int m) {
  if (fixed_point_) {
    FixedImpl(lsp, a, m);
  } else {
    RegularImpl(lsp, a, m);
  }
}

void Lsp2LpcConverter::RegularImpl(const float* lsp, float* a, int m) {
  // Enlarged but not shrunk; old contents do not matter, because Run sets what it reads.
  if (float_work_.size() < WorkSize(m)) float_work_.assign(WorkSize(m), 0.0);
  Run<DoubleArithmetic>(lsp, a, m, float_work_.data());
}

void Lsp2LpcConverter::FixedImpl(const float* lsp, float* a, int m) {
  if (fixed_work_.size() < WorkSize(m)) fixed_work_.assign(WorkSize(m), 0);
  Run<FixedArithmetic>(lsp, a, m, fixed_work_.data());
}

void Lsp2LpcConverter::Reset() {
  // Swapping with an empty vector gives the memory back, which clear() would not do. The next
  // conversion allocates again.
  std::vector<int64_t>().swap(fixed_work_);
  std::vector<double>().swap(float_work_);
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
