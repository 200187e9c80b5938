#include "speech/sonel/engine/dsp/djbfft/djbfft.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace speech {
namespace sonel {
namespace dsp {
namespace djbfft {
namespace {

// ---------------------------------------------------------------------------
// Tables, computed by the compiler.

// The roots are summed in double-double arithmetic (a double and the
// rounding error of it): long double is only a double on ARM, where it left
// the double tables a few units in the last place off.
struct DoubleDouble {
  double hi;
  double lo;
};

constexpr DoubleDouble TwoSum(double a, double b) {
  const double sum = a + b;
  const double b_part = sum - a;
  return {sum, (a - (sum - b_part)) + (b - b_part)};
}

// Dekker's split of a double into two halves of 26 bits.
constexpr DoubleDouble Split(double a) {
  const double scaled = 134217729.0 * a;
  const double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

constexpr DoubleDouble TwoProduct(double a, double b) {
  const double product = a * b;
  const DoubleDouble x = Split(a);
  const DoubleDouble y = Split(b);
  return {product,
          ((x.hi * y.hi - product) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble sum = TwoSum(a.hi, b.hi);
  return TwoSum(sum.hi, sum.lo + a.lo + b.lo);
}

constexpr DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble product = TwoProduct(a.hi, b.hi);
  return TwoSum(product.hi, product.lo + a.hi * b.lo + a.lo * b.hi);
}

constexpr DoubleDouble Divide(DoubleDouble a, double b) {
  const double quotient = a.hi / b;
  const DoubleDouble back = TwoProduct(quotient, b);
  const DoubleDouble rest = Add(a, {-back.hi, -back.lo});
  return TwoSum(quotient, rest.hi / b);
}

constexpr DoubleDouble kTwoPi = {6.283185307179586232, 2.4492935982947064e-16};

// Taylor series of sin and cos, for 0 <= x <= pi/2: exact well beyond double
// precision.
constexpr DoubleDouble SinSeries(DoubleDouble x) {
  const DoubleDouble square = Multiply(x, x);
  DoubleDouble term = x;
  DoubleDouble sum = x;
  for (int i = 1; i < 24; ++i) {
    term = Divide(Multiply(term, square), -(2.0 * i) * (2.0 * i + 1.0));
    sum = Add(sum, term);
  }
  return sum;
}

constexpr DoubleDouble CosSeries(DoubleDouble x) {
  const DoubleDouble square = Multiply(x, x);
  DoubleDouble term = {1.0, 0.0};
  DoubleDouble sum = {1.0, 0.0};
  for (int i = 1; i < 24; ++i) {
    term = Divide(Multiply(term, square), -(2.0 * i - 1.0) * (2.0 * i));
    sum = Add(sum, term);
  }
  return sum;
}

// cos and sin of 2 pi k / n, for 0 <= k <= n / 4.
constexpr cmplx<double> RootOf(unsigned k, unsigned n) {
  const DoubleDouble angle = Divide(Multiply(kTwoPi, {static_cast<double>(k), 0.0}), n);
  const DoubleDouble cos = CosSeries(angle);
  const DoubleDouble sin = SinSeries(angle);
  return {cos.hi + cos.lo, sin.hi + sin.lo};
}

constexpr unsigned RootCount(unsigned n) { return n <= 512 ? n / 4 - 1 : n / 8 - 1; }

template <typename T, unsigned N>
constexpr std::array<cmplx<T>, RootCount(N)> MakeRoots() {
  std::array<cmplx<T>, RootCount(N)> roots{};
  for (unsigned k = 1; k <= RootCount(N); ++k) {
    const cmplx<double> root = RootOf(k, N);
    roots[k - 1] = cmplx<T>{static_cast<T>(root.re), static_cast<T>(root.im)};
  }
  return roots;
}

// Position of frequency f in the djbfft order of n points.
constexpr unsigned PositionOf(unsigned n, unsigned f) {
  if (n <= 2) return f;
  if (f % 2 == 0) return PositionOf(n / 2, f / 2);
  if (f % 4 == 3) return n / 2 + PositionOf(n / 4, ((f + 1) / 4) % (n / 4));
  return 3 * n / 4 + PositionOf(n / 4, (f - 1) / 4);
}

template <unsigned N>
constexpr std::array<uint32_t, N> MakeComplexOrder() {
  std::array<uint32_t, N> table{};
  for (unsigned k = 0; k < N; ++k) table[k] = PositionOf(N, k);
  return table;
}

// Float index of the pair holding bin k of a real transform of n samples,
// negative when the pair holds its conjugate.
constexpr int32_t RealEntry(unsigned n, unsigned k) {
  if (k % 2 == 0) return RealEntry(n / 2, k / 2);
  const unsigned q = n / 4;
  if (k % 4 == 3) return static_cast<int32_t>(n / 2 + 2 * PositionOf(q, ((k + 1) / 4) % q));
  return -static_cast<int32_t>(n / 2 + 2 * PositionOf(q, ((n - k + 1) / 4) % q));
}

template <unsigned N>
constexpr std::array<int32_t, N / 2 - 1> MakeRealOrder() {
  std::array<int32_t, N / 2 - 1> table{};
  for (unsigned k = 1; k < N / 2; ++k) table[k - 1] = RealEntry(N, k);
  return table;
}

// Every root w_k, k = 0 .. N/4 - 1, laid out for the vectorised stages that
// take `kWidth` complex values at a time: per group (k .. k + kWidth - 1)
// 4 * kWidth floats, the real parts twice each, then the imaginary parts as
// (-im, im). The 4-float stages use kWidth 2, the 8-float stages kWidth 4.
template <unsigned N, unsigned kWidth>
constexpr std::array<float, N> MakeInterleavedRoots() {
  std::array<float, N> roots{};
  for (unsigned k = 0; k < N / 4; ++k) {
    const cmplx<double> root = RootOf(k, N);
    const float re = static_cast<float>(root.re);
    const float im = static_cast<float>(root.im);
    const unsigned base = 4 * kWidth * (k / kWidth) + 2 * (k % kWidth);
    roots[base] = re;
    roots[base + 1] = re;
    roots[base + 2 * kWidth] = -im;
    roots[base + 2 * kWidth + 1] = im;
  }
  return roots;
}

template <typename T, unsigned N>
struct Tables {
  static constexpr std::array<cmplx<T>, RootCount(N)> kRoots = MakeRoots<T, N>();
};

template <unsigned N>
struct FullRoots {
  static constexpr std::array<float, N> kRoots = MakeInterleavedRoots<N, 2>();
};

template <unsigned N>
struct QuadRoots {
  static constexpr std::array<float, N> kRoots = MakeInterleavedRoots<N, 4>();
};

template <unsigned N>
struct OrderTables {
  static constexpr std::array<uint32_t, N> kComplex = MakeComplexOrder<N>();
  static constexpr std::array<int32_t, N / 2 - 1> kReal = MakeRealOrder<N>();
};
template <>
struct OrderTables<2> {
  static constexpr std::array<uint32_t, 2> kComplex = MakeComplexOrder<2>();
};

template <typename T>
constexpr T kSqrtHalf = static_cast<T>(0.70710678118654752440L);
template <>
constexpr float kSqrtHalf<float> = 0.70710677f;

// The root of the 8-point stage, which has no table of its own.
template <typename T>
constexpr cmplx<T> kRoots8[1] = {{kSqrtHalf<T>, kSqrtHalf<T>}};

template <typename T, unsigned N>
inline const cmplx<T>* Roots() {
  if constexpr (N <= 4) {
    return nullptr;
  } else if constexpr (N == 8) {
    return kRoots8<T>;
  } else {
    return Tables<T, N>::kRoots.data();
  }
}

// ---------------------------------------------------------------------------
// Stages. `quarter` is N/4; the roots are those of the table of size N.

// Calls f(k, w_re, w_im) for k = 1 .. quarter - 1 with w_k = e^(2 pi i k/N).
template <typename T, typename F>
inline __attribute__((always_inline)) void ForEachRoot(const cmplx<T>* roots,
                                                       unsigned quarter, F&& f) {
  if (quarter <= 128) {
    for (unsigned k = 1; k < quarter; ++k) f(k, roots[k - 1].re, roots[k - 1].im);
    return;
  }
  const unsigned eighth = quarter / 2;
  for (unsigned k = 1; k < eighth; ++k) f(k, roots[k - 1].re, roots[k - 1].im);
  f(eighth, kSqrtHalf<T>, kSqrtHalf<T>);
  for (unsigned k = eighth + 1; k < quarter; ++k) {
    const cmplx<T>& r = roots[quarter - k - 1];
    f(k, r.im, r.re);
  }
}

template <typename T>
inline __attribute__((always_inline)) void ComplexPass(cmplx<T>* a, const cmplx<T>* roots,
                                                       unsigned quarter) {
  cmplx<T>* b = a + quarter;
  cmplx<T>* c = a + 2 * quarter;
  cmplx<T>* d = a + 3 * quarter;
  auto step = [&](unsigned k, T wr, T wi) __attribute__((always_inline)) {
    const T a_re = a[k].re, a_im = a[k].im, b_re = b[k].re, b_im = b[k].im;
    const T c_re = c[k].re, c_im = c[k].im, d_re = d[k].re, d_im = d[k].im;
    const T t_re = a_re - c_re, t_im = a_im - c_im;
    const T u_re = b_re - d_re, u_im = b_im - d_im;
    a[k].re = a_re + c_re;
    a[k].im = a_im + c_im;
    b[k].re = b_re + d_re;
    b[k].im = b_im + d_im;
    // (t + iu) w and (t - iu) conj(w).
    const T p_re = t_re - u_im, p_im = t_im + u_re;
    const T q_re = t_re + u_im, q_im = t_im - u_re;
    c[k].re = p_re * wr - p_im * wi;
    c[k].im = p_re * wi + p_im * wr;
    d[k].re = q_re * wr + q_im * wi;
    d[k].im = q_im * wr - q_re * wi;
  };
  step(0, T(1), T(0));
  ForEachRoot<T>(roots, quarter, step);
}

template <typename T>
inline __attribute__((always_inline)) void ComplexUnpass(cmplx<T>* a, const cmplx<T>* roots,
                                                         unsigned quarter) {
  cmplx<T>* b = a + quarter;
  cmplx<T>* c = a + 2 * quarter;
  cmplx<T>* d = a + 3 * quarter;
  auto step = [&](unsigned k, T wr, T wi) __attribute__((always_inline)) {
    // c conj(w) and d w.
    const T p_re = c[k].re * wr + c[k].im * wi, p_im = c[k].im * wr - c[k].re * wi;
    const T q_re = d[k].re * wr - d[k].im * wi, q_im = d[k].re * wi + d[k].im * wr;
    const T s_re = p_re + q_re, s_im = p_im + q_im;  // 2t
    const T e_re = p_re - q_re, e_im = p_im - q_im;  // 2iu
    const T a_re = a[k].re, a_im = a[k].im, b_re = b[k].re, b_im = b[k].im;
    a[k].re = a_re + s_re;
    a[k].im = a_im + s_im;
    c[k].re = a_re - s_re;
    c[k].im = a_im - s_im;
    b[k].re = b_re + e_im;
    b[k].im = b_im - e_re;
    d[k].re = b_re - e_im;
    d[k].im = b_im + e_re;
  };
  step(0, T(1), T(0));
  ForEachRoot<T>(roots, quarter, step);
}

// Real stage on N floats (quarter = N/4 pairs per half).
template <typename T>
inline __attribute__((always_inline)) void RealPass(T* a, const cmplx<T>* roots,
                                                    unsigned quarter) {
  T* h = a + 2 * quarter;
  auto step = [&](unsigned m, T wr, T wi) __attribute__((always_inline)) {
    const T x0 = a[2 * m], x2 = a[2 * m + 1], x1 = h[2 * m], x3 = h[2 * m + 1];
    a[2 * m] = x0 + x2;
    a[2 * m + 1] = x1 + x3;
    const T z_re = x0 - x2, z_im = x1 - x3;
    h[2 * m] = z_re * wr - z_im * wi;
    h[2 * m + 1] = z_re * wi + z_im * wr;
  };
  step(0, T(1), T(0));
  ForEachRoot<T>(roots, quarter, step);
}

template <typename T>
inline __attribute__((always_inline)) void RealUnpass(T* a, const cmplx<T>* roots,
                                                      unsigned quarter) {
  T* h = a + 2 * quarter;
  auto step = [&](unsigned m, T wr, T wi) __attribute__((always_inline)) {
    const T y0 = a[2 * m], y1 = a[2 * m + 1];
    const T z_re = h[2 * m] * wr + h[2 * m + 1] * wi;
    const T z_im = h[2 * m + 1] * wr - h[2 * m] * wi;
    a[2 * m] = y0 + z_re;
    a[2 * m + 1] = y0 - z_re;
    h[2 * m] = y1 + z_im;
    h[2 * m + 1] = y1 - z_im;
  };
  step(0, T(1), T(0));
  ForEachRoot<T>(roots, quarter, step);
}

// ---------------------------------------------------------------------------
// Single-precision stages on two complex values at a time (N >= 8), over the
// full root list of the size. Vector extensions map onto SSE and NEON alike.

typedef float Float4 __attribute__((vector_size(16)));

inline __attribute__((always_inline)) Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
inline __attribute__((always_inline)) void Store4(float* p, Float4 v) {
  std::memcpy(p, &v, sizeof(v));
}
// (re, im) -> (im, re) in both halves.
inline __attribute__((always_inline)) Float4 SwapPairs(Float4 v) {
  return __builtin_shufflevector(v, v, 1, 0, 3, 2);
}

constexpr Float4 kMinusPlus = {-1.0f, 1.0f, -1.0f, 1.0f};

// The roots of k and k + 1 (k even): real parts in both slots of each value,
// and imaginary parts with the sign pattern of kMinusPlus.
struct RootPair {
  Float4 re;
  Float4 im;
};
inline __attribute__((always_inline)) RootPair LoadRoots(const float* roots, unsigned k) {
  return {Load4(roots + 4 * k), Load4(roots + 4 * k + 4)};
}

inline __attribute__((always_inline)) void ComplexPassFloat4(float* a, const float* roots,
                                                             unsigned quarter) {
  float* __restrict__ pa = a;
  float* __restrict__ pb = a + 2 * quarter;
  float* __restrict__ pc = a + 4 * quarter;
  float* __restrict__ pd = a + 6 * quarter;
  for (unsigned k = 0; k < quarter; k += 2) {
    const RootPair w = LoadRoots(roots, k);
    const Float4 va = Load4(pa + 2 * k), vb = Load4(pb + 2 * k);
    const Float4 vc = Load4(pc + 2 * k), vd = Load4(pd + 2 * k);
    Store4(pa + 2 * k, va + vc);
    Store4(pb + 2 * k, vb + vd);
    const Float4 t = va - vc;
    const Float4 iu = SwapPairs(vb - vd) * kMinusPlus;  // i * (b - d)
    const Float4 p = t + iu, q = t - iu;
    Store4(pc + 2 * k, p * w.re + SwapPairs(p) * w.im);  // p * w
    Store4(pd + 2 * k, q * w.re - SwapPairs(q) * w.im);  // q * conj(w)
  }
}

inline __attribute__((always_inline)) void ComplexUnpassFloat4(float* a, const float* roots,
                                                               unsigned quarter) {
  float* __restrict__ pa = a;
  float* __restrict__ pb = a + 2 * quarter;
  float* __restrict__ pc = a + 4 * quarter;
  float* __restrict__ pd = a + 6 * quarter;
  for (unsigned k = 0; k < quarter; k += 2) {
    const RootPair w = LoadRoots(roots, k);
    const Float4 vc = Load4(pc + 2 * k), vd = Load4(pd + 2 * k);
    const Float4 p = vc * w.re - SwapPairs(vc) * w.im;  // c * conj(w)
    const Float4 q = vd * w.re + SwapPairs(vd) * w.im;  // d * w
    const Float4 sum = p + q;
    const Float4 ie = SwapPairs(p - q) * kMinusPlus;  // i * (p - q)
    const Float4 va = Load4(pa + 2 * k), vb = Load4(pb + 2 * k);
    Store4(pa + 2 * k, va + sum);
    Store4(pc + 2 * k, va - sum);
    Store4(pb + 2 * k, vb - ie);
    Store4(pd + 2 * k, vb + ie);
  }
}

inline __attribute__((always_inline)) void RealPassFloat4(float* a, const float* roots,
                                                          unsigned quarter) {
  float* __restrict__ lo = a;
  float* __restrict__ hi = a + 2 * quarter;
  for (unsigned m = 0; m < quarter; m += 2) {
    const RootPair w = LoadRoots(roots, m);
    const Float4 l = Load4(lo + 2 * m), h = Load4(hi + 2 * m);
    const Float4 even = __builtin_shufflevector(l, h, 0, 4, 2, 6);  // x[m], x[m + N/4]
    const Float4 odd = __builtin_shufflevector(l, h, 1, 5, 3, 7);   // x[m + N/2], x[m + 3N/4]
    Store4(lo + 2 * m, even + odd);
    const Float4 z = even - odd;
    Store4(hi + 2 * m, z * w.re + SwapPairs(z) * w.im);
  }
}

inline __attribute__((always_inline)) void RealUnpassFloat4(float* a, const float* roots,
                                                            unsigned quarter) {
  float* __restrict__ lo = a;
  float* __restrict__ hi = a + 2 * quarter;
  for (unsigned m = 0; m < quarter; m += 2) {
    const RootPair w = LoadRoots(roots, m);
    const Float4 y = Load4(lo + 2 * m), h = Load4(hi + 2 * m);
    const Float4 z = h * w.re - SwapPairs(h) * w.im;  // h * conj(w)
    const Float4 sum = y + z, diff = y - z;
    Store4(lo + 2 * m, __builtin_shufflevector(sum, diff, 0, 4, 2, 6));
    Store4(hi + 2 * m, __builtin_shufflevector(sum, diff, 1, 5, 3, 7));
  }
}

// The first real stage of RealFFT reading the samples in natural order, and
// the last inverse stage writing them so: the real layout of the samples is
// never stored. Four values of m per turn; quarter (N/4) a multiple of 4.
inline void RealPassFromSamples(const float* __restrict__ in, float* __restrict__ a,
                                const float* roots, unsigned quarter) {
  float* hi = a + 2 * quarter;
  for (unsigned m = 0; m < quarter; m += 4) {
    const Float4 x0 = Load4(in + m), x1 = Load4(in + m + quarter);
    const Float4 x2 = Load4(in + m + 2 * quarter), x3 = Load4(in + m + 3 * quarter);
    const Float4 even = x0 + x2, odd = x1 + x3;
    Store4(a + 2 * m, __builtin_shufflevector(even, odd, 0, 4, 1, 5));
    Store4(a + 2 * m + 4, __builtin_shufflevector(even, odd, 2, 6, 3, 7));
    const Float4 re = x0 - x2, im = x1 - x3;
    const Float4 z01 = __builtin_shufflevector(re, im, 0, 4, 1, 5);
    const Float4 z23 = __builtin_shufflevector(re, im, 2, 6, 3, 7);
    const RootPair w01 = LoadRoots(roots, m), w23 = LoadRoots(roots, m + 2);
    Store4(hi + 2 * m, z01 * w01.re + SwapPairs(z01) * w01.im);
    Store4(hi + 2 * m + 4, z23 * w23.re + SwapPairs(z23) * w23.im);
  }
}

inline void RealUnpassToSamples(const float* __restrict__ a, float* __restrict__ out,
                                const float* roots, unsigned quarter) {
  const float* hi = a + 2 * quarter;
  for (unsigned m = 0; m < quarter; m += 4) {
    const RootPair w01 = LoadRoots(roots, m), w23 = LoadRoots(roots, m + 2);
    const Float4 h01 = Load4(hi + 2 * m), h23 = Load4(hi + 2 * m + 4);
    const Float4 z01 = h01 * w01.re - SwapPairs(h01) * w01.im;  // h conj(w)
    const Float4 z23 = h23 * w23.re - SwapPairs(h23) * w23.im;
    const Float4 y01 = Load4(a + 2 * m), y23 = Load4(a + 2 * m + 4);
    const Float4 y0 = __builtin_shufflevector(y01, y23, 0, 2, 4, 6);
    const Float4 y1 = __builtin_shufflevector(y01, y23, 1, 3, 5, 7);
    const Float4 re = __builtin_shufflevector(z01, z23, 0, 2, 4, 6);
    const Float4 im = __builtin_shufflevector(z01, z23, 1, 3, 5, 7);
    Store4(out + m, y0 + re);
    Store4(out + m + 2 * quarter, y0 - re);
    Store4(out + m + quarter, y1 + im);
    Store4(out + m + 3 * quarter, y1 - im);
  }
}

constexpr Float4 kPlusMinus2 = {1.0f, 1.0f, -1.0f, -1.0f};

// (x, y) -> (x + y, x - y) on two complex values.
inline __attribute__((always_inline)) Float4 Butterfly2(Float4 v) {
  return __builtin_shufflevector(v, v, 0, 1, 0, 1) +
         __builtin_shufflevector(v, v, 2, 3, 2, 3) * kPlusMinus2;
}

// ---------------------------------------------------------------------------
// The same stages on four complex values at a time (N >= 16). They compute
// every value with the same operations in the same order as the stages
// above, so both give identical bits; on x86 they run only inside functions
// built for AVX (without FMA, so no product is fused into a sum).

typedef float Float8 __attribute__((vector_size(32)));

// Vectors of eight are passed by pointer: returning them by value would
// change the calling convention between the AVX and the baseline build.
#define SONEL_LOAD8(v, p) std::memcpy(&(v), (p), sizeof(Float8))
#define SONEL_STORE8(p, v) std::memcpy((p), &(v), sizeof(Float8))
// The inverse stages read what the smaller inverse transforms have just
// stored in halves of 16 bytes; a 32-byte load of such data would wait until
// those stores leave the store buffer. Up to kSplitLoadSize the inverse
// stages load their data in halves.
constexpr unsigned kSplitLoadSize = 32;
template <bool kSplit>
inline __attribute__((always_inline)) void LoadData8(Float8* v, const float* p) {
  if constexpr (kSplit) {
    Float4 lo, hi;
    std::memcpy(&lo, p, sizeof(lo));
    std::memcpy(&hi, p + 4, sizeof(hi));
    *v = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
  } else {
    std::memcpy(v, p, sizeof(Float8));
  }
}
#define SONEL_SWAP8(v) __builtin_shufflevector((v), (v), 1, 0, 3, 2, 5, 4, 7, 6)

constexpr Float8 kMinusPlus8 = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};

inline __attribute__((always_inline)) void ComplexPassFloat8(float* a, const float* roots,
                                                             unsigned quarter) {
  float* __restrict__ pa = a;
  float* __restrict__ pb = a + 2 * quarter;
  float* __restrict__ pc = a + 4 * quarter;
  float* __restrict__ pd = a + 6 * quarter;
  for (unsigned k = 0; k < quarter; k += 4) {
    Float8 wr, wi, va, vb, vc, vd;
    SONEL_LOAD8(wr, roots + 4 * k);
    SONEL_LOAD8(wi, roots + 4 * k + 8);
    SONEL_LOAD8(va, pa + 2 * k);
    SONEL_LOAD8(vb, pb + 2 * k);
    SONEL_LOAD8(vc, pc + 2 * k);
    SONEL_LOAD8(vd, pd + 2 * k);
    const Float8 sa = va + vc, sb = vb + vd;
    SONEL_STORE8(pa + 2 * k, sa);
    SONEL_STORE8(pb + 2 * k, sb);
    const Float8 t = va - vc, u = vb - vd;
    const Float8 iu = SONEL_SWAP8(u) * kMinusPlus8;  // i * (b - d)
    const Float8 p = t + iu, q = t - iu;
    const Float8 c = p * wr + SONEL_SWAP8(p) * wi;  // p * w
    const Float8 d = q * wr - SONEL_SWAP8(q) * wi;  // q * conj(w)
    SONEL_STORE8(pc + 2 * k, c);
    SONEL_STORE8(pd + 2 * k, d);
  }
}

template <bool kSplit>
inline __attribute__((always_inline)) void ComplexUnpassFloat8(float* a, const float* roots,
                                                               unsigned quarter) {
  float* __restrict__ pa = a;
  float* __restrict__ pb = a + 2 * quarter;
  float* __restrict__ pc = a + 4 * quarter;
  float* __restrict__ pd = a + 6 * quarter;
  for (unsigned k = 0; k < quarter; k += 4) {
    Float8 wr, wi, va, vb, vc, vd;
    SONEL_LOAD8(wr, roots + 4 * k);
    SONEL_LOAD8(wi, roots + 4 * k + 8);
    LoadData8<kSplit>(&vc, pc + 2 * k);
    LoadData8<kSplit>(&vd, pd + 2 * k);
    const Float8 p = vc * wr - SONEL_SWAP8(vc) * wi;  // c * conj(w)
    const Float8 q = vd * wr + SONEL_SWAP8(vd) * wi;  // d * w
    const Float8 sum = p + q;
    const Float8 ie = SONEL_SWAP8(p - q) * kMinusPlus8;  // i * (p - q)
    LoadData8<kSplit>(&va, pa + 2 * k);
    LoadData8<kSplit>(&vb, pb + 2 * k);
    const Float8 ra = va + sum, rc = va - sum, rb = vb - ie, rd = vb + ie;
    SONEL_STORE8(pa + 2 * k, ra);
    SONEL_STORE8(pc + 2 * k, rc);
    SONEL_STORE8(pb + 2 * k, rb);
    SONEL_STORE8(pd + 2 * k, rd);
  }
}

inline __attribute__((always_inline)) void RealPassFloat8(float* a, const float* roots,
                                                          unsigned quarter) {
  float* __restrict__ lo = a;
  float* __restrict__ hi = a + 2 * quarter;
  for (unsigned m = 0; m < quarter; m += 4) {
    Float8 wr, wi, l, h;
    SONEL_LOAD8(wr, roots + 4 * m);
    SONEL_LOAD8(wi, roots + 4 * m + 8);
    SONEL_LOAD8(l, lo + 2 * m);
    SONEL_LOAD8(h, hi + 2 * m);
    const Float8 even = __builtin_shufflevector(l, h, 0, 8, 2, 10, 4, 12, 6, 14);
    const Float8 odd = __builtin_shufflevector(l, h, 1, 9, 3, 11, 5, 13, 7, 15);
    const Float8 y = even + odd;
    SONEL_STORE8(lo + 2 * m, y);
    const Float8 z = even - odd;
    const Float8 zw = z * wr + SONEL_SWAP8(z) * wi;
    SONEL_STORE8(hi + 2 * m, zw);
  }
}

template <bool kSplit>
inline __attribute__((always_inline)) void RealUnpassFloat8(float* a, const float* roots,
                                                            unsigned quarter) {
  float* __restrict__ lo = a;
  float* __restrict__ hi = a + 2 * quarter;
  for (unsigned m = 0; m < quarter; m += 4) {
    Float8 wr, wi, y, h;
    SONEL_LOAD8(wr, roots + 4 * m);
    SONEL_LOAD8(wi, roots + 4 * m + 8);
    LoadData8<kSplit>(&y, lo + 2 * m);
    LoadData8<kSplit>(&h, hi + 2 * m);
    const Float8 z = h * wr - SONEL_SWAP8(h) * wi;  // h * conj(w)
    const Float8 sum = y + z, diff = y - z;
    const Float8 l = __builtin_shufflevector(sum, diff, 0, 8, 2, 10, 4, 12, 6, 14);
    const Float8 g = __builtin_shufflevector(sum, diff, 1, 9, 3, 11, 5, 13, 7, 15);
    SONEL_STORE8(lo + 2 * m, l);
    SONEL_STORE8(hi + 2 * m, g);
  }
}

#undef SONEL_LOAD8
#undef SONEL_STORE8
#undef SONEL_SWAP8

// The 4-point transform: (a0 .. a3) -> (X0, X2, X3, X1).
inline __attribute__((always_inline)) void Forward4(float* a) {
  const Float4 lo = Load4(a), hi = Load4(a + 4);
  const Float4 sum = lo + hi;   // a0 + a2, a1 + a3
  const Float4 diff = lo - hi;  // t = a0 - a2, u = a1 - a3
  Store4(a, Butterfly2(sum));
  // (t + iu, t - iu)
  Store4(a + 4, __builtin_shufflevector(diff, diff, 0, 1, 0, 1) +
                    __builtin_shufflevector(diff, diff, 3, 2, 3, 2) *
                        Float4{-1.0f, 1.0f, 1.0f, -1.0f});
}

// Its unscaled inverse: (X0, X2, X3, X1) -> 4 (a0 .. a3).
inline __attribute__((always_inline)) void Inverse4(float* a) {
  const Float4 ab = Butterfly2(Load4(a));       // a0 + a2, a1 + a3 (times 2)
  const Float4 se = Butterfly2(Load4(a + 4));   // 2t, 2iu
  // (2t, 2u) with 2u = -i (2iu).
  const Float4 tu = __builtin_shufflevector(se, se, 0, 1, 3, 2) * Float4{1.0f, 1.0f, 1.0f, -1.0f};
  Store4(a, ab + tu);
  Store4(a + 4, ab - tu);
}

// The stage of a transform of N points: vectorised for float from N = 8, four
// complex values at a time from N = 16 in the wide kernels.
template <typename T, unsigned N, bool kWide>
inline __attribute__((always_inline)) void ComplexStage(cmplx<T>* a) {
  if constexpr (kWide && std::is_same_v<T, float> && N >= 16) {
    ComplexPassFloat8(&a[0].re, QuadRoots<N>::kRoots.data(), N / 4);
  } else if constexpr (std::is_same_v<T, float> && N >= 8) {
    ComplexPassFloat4(&a[0].re, FullRoots<N>::kRoots.data(), N / 4);
  } else {
    ComplexPass<T>(a, Roots<T, N>(), N / 4);
  }
}
template <typename T, unsigned N, bool kWide>
inline __attribute__((always_inline)) void ComplexUnstage(cmplx<T>* a) {
  if constexpr (kWide && std::is_same_v<T, float> && N >= 16) {
    ComplexUnpassFloat8<(N <= kSplitLoadSize)>(&a[0].re, QuadRoots<N>::kRoots.data(), N / 4);
  } else if constexpr (std::is_same_v<T, float> && N >= 8) {
    ComplexUnpassFloat4(&a[0].re, FullRoots<N>::kRoots.data(), N / 4);
  } else {
    ComplexUnpass<T>(a, Roots<T, N>(), N / 4);
  }
}
template <typename T, unsigned N, bool kWide>
inline __attribute__((always_inline)) void RealStage(T* a) {
  if constexpr (kWide && std::is_same_v<T, float> && N >= 16) {
    RealPassFloat8(a, QuadRoots<N>::kRoots.data(), N / 4);
  } else if constexpr (std::is_same_v<T, float> && N >= 8) {
    RealPassFloat4(a, FullRoots<N>::kRoots.data(), N / 4);
  } else {
    RealPass<T>(a, Roots<T, N>(), N / 4);
  }
}
template <typename T, unsigned N, bool kWide>
inline __attribute__((always_inline)) void RealUnstage(T* a) {
  if constexpr (kWide && std::is_same_v<T, float> && N >= 16) {
    RealUnpassFloat8<(N <= kSplitLoadSize)>(a, QuadRoots<N>::kRoots.data(), N / 4);
  } else if constexpr (std::is_same_v<T, float> && N >= 8) {
    RealUnpassFloat4(a, FullRoots<N>::kRoots.data(), N / 4);
  } else {
    RealUnpass<T>(a, Roots<T, N>(), N / 4);
  }
}

// ---------------------------------------------------------------------------
// Transforms by size.

// Sizes up to kInlineSize are expanded into straight-line code inside their
// callers; larger sizes stay separate functions.
constexpr unsigned kInlineSize = 64;

enum class Direction { kForward, kInverse };

// Runs one direction of a kernel (Complex<T, N, W> or Real<T, N, W>): inline
// up to kInlineSize, as a call of its own function above. The wide kernels'
// functions are built for AVX on x86.
template <typename Kernel, Direction D, typename P>
__attribute__((noinline)) void RunOutOfLine(P* a) {
  Kernel::template Run<D>(a);
}
#if defined(__x86_64__) || defined(__i386__)
constexpr bool kWideBuilt = true;
#define SONEL_DJBFFT_WIDE_TARGET __attribute__((target("avx")))
#else
constexpr bool kWideBuilt = false;
#define SONEL_DJBFFT_WIDE_TARGET
#endif
template <typename Kernel, Direction D, typename P>
__attribute__((noinline)) SONEL_DJBFFT_WIDE_TARGET void RunOutOfLineWide(P* a) {
  Kernel::template Run<D>(a);
}
#undef SONEL_DJBFFT_WIDE_TARGET
template <typename Kernel, Direction D, typename P>
inline __attribute__((always_inline)) void Dispatch(P* a) {
  if constexpr (Kernel::kSize <= kInlineSize) {
    Kernel::template Run<D>(a);
  } else if constexpr (Kernel::kWide) {
    RunOutOfLineWide<Kernel, D>(a);
  } else {
    RunOutOfLine<Kernel, D>(a);
  }
}

// Whether the wide kernels can run here: on x86 processors with AVX (FFTW
// makes the same choice at run time); elsewhere the four-float kernels serve.
bool WideKernelsSupported() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // may run before the library's own constructors
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

// Zero (the four-float kernels) until initialised, which gives the same bits.
bool wide_kernels = WideKernelsSupported();

inline bool WideKernels() { return wide_kernels; }

// Runs a kernel of a size above kInlineSize in its wide form where that
// runs, else in its four-float form; both give identical bits.
template <template <typename, unsigned, bool> class Kernel, typename T, unsigned N, Direction D,
          typename P>
inline __attribute__((always_inline)) void DispatchBest(P* a) {
  if constexpr (kWideBuilt && std::is_same_v<T, float> && N > kInlineSize) {
    if (WideKernels()) {
      RunOutOfLineWide<Kernel<T, N, true>, D>(a);
      return;
    }
  }
  Dispatch<Kernel<T, N, false>, D>(a);
}

template <typename T, unsigned N, bool W = false>
struct Complex {
  static constexpr unsigned kSize = N;
  static constexpr bool kWide = W;
  template <Direction D>
  static inline __attribute__((always_inline)) void Run(cmplx<T>* a) {
    if constexpr (D == Direction::kForward) {
      Forward(a);
    } else {
      Inverse(a);
    }
  }
  static inline __attribute__((always_inline)) void Forward(cmplx<T>* a) {
    if constexpr (std::is_same_v<T, float> && N == 2) {
      Store4(&a[0].re, Butterfly2(Load4(&a[0].re)));
    } else if constexpr (std::is_same_v<T, float> && N == 4) {
      Forward4(&a[0].re);
    } else if constexpr (N == 2) {
      const cmplx<T> x = a[0], y = a[1];
      a[0] = {x.re + y.re, x.im + y.im};
      a[1] = {x.re - y.re, x.im - y.im};
    } else if constexpr (N > 2) {
      ComplexStage<T, N, W>(a);
      Dispatch<Complex<T, N / 4, W>, Direction::kForward>(a + N / 2);
      Dispatch<Complex<T, N / 4, W>, Direction::kForward>(a + 3 * N / 4);
      Dispatch<Complex<T, N / 2, W>, Direction::kForward>(a);
    }
  }
  static inline __attribute__((always_inline)) void Inverse(cmplx<T>* a) {
    if constexpr (std::is_same_v<T, float> && N == 4) {
      Inverse4(&a[0].re);
    } else if constexpr (N == 2) {
      Forward(a);
    } else if constexpr (N > 2) {
      Dispatch<Complex<T, N / 2, W>, Direction::kInverse>(a);
      Dispatch<Complex<T, N / 4, W>, Direction::kInverse>(a + N / 2);
      Dispatch<Complex<T, N / 4, W>, Direction::kInverse>(a + 3 * N / 4);
      ComplexUnstage<T, N, W>(a);
    }
  }
};

template <typename T, unsigned N, bool W = false>
struct Real {
  static constexpr unsigned kSize = N;
  static constexpr bool kWide = W;
  template <Direction D>
  static inline __attribute__((always_inline)) void Run(T* a) {
    if constexpr (D == Direction::kForward) {
      Forward(a);
    } else {
      Inverse(a);
    }
  }
  static inline __attribute__((always_inline)) void Forward(T* a) {
    if constexpr (N == 2) {
      const T x = a[0], y = a[1];
      a[0] = x + y;
      a[1] = x - y;
    } else if constexpr (N > 2) {
      RealStage<T, N, W>(a);
      Dispatch<Real<T, N / 2, W>, Direction::kForward>(a);
      Dispatch<Complex<T, N / 4, W>, Direction::kForward>(reinterpret_cast<cmplx<T>*>(a + N / 2));
    }
  }
  static inline __attribute__((always_inline)) void Inverse(T* a) {
    if constexpr (N == 2) {
      Forward(a);
    } else if constexpr (N > 2) {
      Dispatch<Complex<T, N / 4, W>, Direction::kInverse>(reinterpret_cast<cmplx<T>*>(a + N / 2));
      Dispatch<Real<T, N / 2, W>, Direction::kInverse>(a);
      RealUnstage<T, N, W>(a);
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Named tables.

#define SONEL_DJBFFT_DEFINE_ROOTS(N)                                        \
  const cmplx<float>* const fftc4_roots##N##_ = Tables<float, N>::kRoots.data(); \
  const cmplx<double>* const fftc8_roots##N##_ = Tables<double, N>::kRoots.data();
SONEL_DJBFFT_DEFINE_ROOTS(16)
SONEL_DJBFFT_DEFINE_ROOTS(32)
SONEL_DJBFFT_DEFINE_ROOTS(64)
SONEL_DJBFFT_DEFINE_ROOTS(128)
SONEL_DJBFFT_DEFINE_ROOTS(256)
SONEL_DJBFFT_DEFINE_ROOTS(512)
SONEL_DJBFFT_DEFINE_ROOTS(1024)
SONEL_DJBFFT_DEFINE_ROOTS(2048)
SONEL_DJBFFT_DEFINE_ROOTS(4096)
SONEL_DJBFFT_DEFINE_ROOTS(8192)
#undef SONEL_DJBFFT_DEFINE_ROOTS

#define SONEL_DJBFFT_DEFINE_ORDER(N) \
  const uint32_t* const map_djb2mat_c##N = OrderTables<N>::kComplex.data();
#define SONEL_DJBFFT_DEFINE_REAL_ORDER(N) \
  const int32_t* const map_djb2mat_r##N = OrderTables<N>::kReal.data();
SONEL_DJBFFT_DEFINE_ORDER(2)
SONEL_DJBFFT_DEFINE_ORDER(4)
SONEL_DJBFFT_DEFINE_ORDER(8)
SONEL_DJBFFT_DEFINE_ORDER(16)
SONEL_DJBFFT_DEFINE_ORDER(32)
SONEL_DJBFFT_DEFINE_ORDER(64)
SONEL_DJBFFT_DEFINE_ORDER(128)
SONEL_DJBFFT_DEFINE_ORDER(256)
SONEL_DJBFFT_DEFINE_ORDER(512)
SONEL_DJBFFT_DEFINE_ORDER(1024)
SONEL_DJBFFT_DEFINE_ORDER(2048)
SONEL_DJBFFT_DEFINE_ORDER(4096)
SONEL_DJBFFT_DEFINE_ORDER(8192)
SONEL_DJBFFT_DEFINE_REAL_ORDER(4)
SONEL_DJBFFT_DEFINE_REAL_ORDER(8)
SONEL_DJBFFT_DEFINE_REAL_ORDER(16)
SONEL_DJBFFT_DEFINE_REAL_ORDER(32)
SONEL_DJBFFT_DEFINE_REAL_ORDER(64)
SONEL_DJBFFT_DEFINE_REAL_ORDER(128)
SONEL_DJBFFT_DEFINE_REAL_ORDER(256)
SONEL_DJBFFT_DEFINE_REAL_ORDER(512)
SONEL_DJBFFT_DEFINE_REAL_ORDER(1024)
SONEL_DJBFFT_DEFINE_REAL_ORDER(2048)
SONEL_DJBFFT_DEFINE_REAL_ORDER(4096)
SONEL_DJBFFT_DEFINE_REAL_ORDER(8192)
#undef SONEL_DJBFFT_DEFINE_ORDER
#undef SONEL_DJBFFT_DEFINE_REAL_ORDER

const uint32_t* ComplexOrderTable(unsigned n) {
  switch (n) {
    case 2: return map_djb2mat_c2;
    case 4: return map_djb2mat_c4;
    case 8: return map_djb2mat_c8;
    case 16: return map_djb2mat_c16;
    case 32: return map_djb2mat_c32;
    case 64: return map_djb2mat_c64;
    case 128: return map_djb2mat_c128;
    case 256: return map_djb2mat_c256;
    case 512: return map_djb2mat_c512;
    case 1024: return map_djb2mat_c1024;
    case 2048: return map_djb2mat_c2048;
    case 4096: return map_djb2mat_c4096;
    case 8192: return map_djb2mat_c8192;
    default: return nullptr;
  }
}

const int32_t* RealOrderTable(unsigned n) {
  switch (n) {
    case 4: return map_djb2mat_r4;
    case 8: return map_djb2mat_r8;
    case 16: return map_djb2mat_r16;
    case 32: return map_djb2mat_r32;
    case 64: return map_djb2mat_r64;
    case 128: return map_djb2mat_r128;
    case 256: return map_djb2mat_r256;
    case 512: return map_djb2mat_r512;
    case 1024: return map_djb2mat_r1024;
    case 2048: return map_djb2mat_r2048;
    case 4096: return map_djb2mat_r4096;
    case 8192: return map_djb2mat_r8192;
    default: return nullptr;
  }
}

template <typename T>
const cmplx<T>* RootTable(unsigned n) {
  switch (n) {
    case 16: return Roots<T, 16>();
    case 32: return Roots<T, 32>();
    case 64: return Roots<T, 64>();
    case 128: return Roots<T, 128>();
    case 256: return Roots<T, 256>();
    case 512: return Roots<T, 512>();
    case 1024: return Roots<T, 1024>();
    case 2048: return Roots<T, 2048>();
    case 4096: return Roots<T, 4096>();
    case 8192: return Roots<T, 8192>();
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Public kernels.

bool UseWideKernelsForTesting(bool enabled) {
  wide_kernels = enabled && WideKernelsSupported();
  return wide_kernels;
}

template <typename T, unsigned N>
void DJBFFT<T, N>::FFT(cmplx<T>* a) {
  DispatchBest<Complex, T, N, Direction::kForward>(a);
}
template <typename T, unsigned N>
void DJBFFT<T, N>::InvFFT(cmplx<T>* a) {
  DispatchBest<Complex, T, N, Direction::kInverse>(a);
}
template <typename T, unsigned N>
void DJBFFT<T, N>::FFT(T* x) {
  DispatchBest<Real, T, N, Direction::kForward>(x);
}
template <typename T, unsigned N>
void DJBFFT<T, N>::InvFFT(T* x) {
  DispatchBest<Real, T, N, Direction::kInverse>(x);
}

// The public stage functions take the size at run time and read the root
// table they are given (its layout follows from the size).
template <typename T>
void fftc4_pass_(cmplx<T>* a, const cmplx<T>* roots, unsigned n) {
  ComplexPass<T>(a, roots, 2 * n);
}
template <typename T>
void fftc4_unpass_(cmplx<T>* a, const cmplx<T>* roots, unsigned n) {
  ComplexUnpass<T>(a, roots, 2 * n);
}
template <typename T>
void fftr4_pass_(T* a, const cmplx<T>* roots, unsigned n) {
  RealPass<T>(a, roots, 2 * n);
}
template <typename T>
void fftr4_passbig_(T* a, const cmplx<T>* roots, unsigned n) {
  RealPass<T>(a, roots, 2 * n);
}
template <typename T>
void fftr4_unpass_(T* a, const cmplx<T>* roots, unsigned n) {
  RealUnpass<T>(a, roots, 2 * n);
}
template <typename T>
void fftr4_unpassbig_(T* a, const cmplx<T>* roots, unsigned n) {
  RealUnpass<T>(a, roots, 2 * n);
}

// -x when flip, else x: the same bits as multiplying by -1, without a branch
// on the signs of the order table, which follow no pattern.
template <typename T>
inline T FlipSignIf(T x, bool flip) {
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  Bits bits;
  std::memcpy(&bits, &x, sizeof(bits));
  bits ^= static_cast<Bits>(flip) << (8 * sizeof(T) - 1);
  std::memcpy(&x, &bits, sizeof(bits));
  return x;
}

template <typename T>
bool compact2djb(const cmplx<T>* in, unsigned n, T* out) {
  if (n == 2) {
    const T c = T(1) / T(2);
    out[0] = c * in[0].re;
    out[1] = c * in[0].im;
    return true;
  }
  const int32_t* table = RealOrderTable(n);
  if (table == nullptr) return false;
  const T c = T(1) / static_cast<T>(n);
  const T c2 = 2 * c;
  out[0] = c * in[0].re;
  out[1] = c * in[0].im;
  for (unsigned k = 1; k < n / 2; ++k) {
    const int32_t p = table[k - 1];
    const int32_t index = p < 0 ? -p : p;
    out[index] = c2 * in[k].re;
    out[index + 1] = FlipSignIf(c2 * in[k].im, p < 0);
  }
  return true;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "RealFFT flips sign bits of little-endian float pairs");

template <unsigned N>
void RealFFT(const float* in, cmplx<float>* out) {
  static_assert(N >= 16, "the sample stages take four values per turn");
  alignas(16) float work[N];
  RealPassFromSamples(in, work, FullRoots<N>::kRoots.data(), N / 4);
  DispatchBest<Real, float, N / 2, Direction::kForward>(work);
  DispatchBest<Complex, float, N / 4, Direction::kForward>(
      reinterpret_cast<cmplx<float>*>(work + N / 2));
  const int32_t* table = OrderTables<N>::kReal.data();
  out[0] = {work[0], work[1]};
  // Branch-free: each bin moves as one 64-bit word, and a conjugate only
  // flips the sign bit of its imaginary part (the signs of the table follow
  // no pattern a branch predictor learns).
  for (unsigned k = 1; k < N / 2; ++k) {
    const int32_t p = table[k - 1];
    const int32_t index = p < 0 ? -p : p;
    uint64_t bits;
    std::memcpy(&bits, &work[index], sizeof(bits));
    bits ^= static_cast<uint64_t>(p < 0) << 63;
    std::memcpy(&out[k], &bits, sizeof(bits));
  }
}

template <unsigned N>
void RealInvFFT(const cmplx<float>* in, float* out) {
  alignas(16) float work[N];
  compact2djb<float>(in, N, work);
  DispatchBest<Complex, float, N / 4, Direction::kInverse>(
      reinterpret_cast<cmplx<float>*>(work + N / 2));
  DispatchBest<Real, float, N / 2, Direction::kInverse>(work);
  RealUnpassToSamples(work, out, FullRoots<N>::kRoots.data(), N / 4);
}

// ---------------------------------------------------------------------------
// Instances.

#define SONEL_DJBFFT_INSTANTIATE_SIZE(T, N) template struct DJBFFT<T, N>;
#define SONEL_DJBFFT_INSTANTIATE(T)                                             \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 2)                                           \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 4)                                           \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 8)                                           \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 16)                                          \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 32)                                          \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 64)                                          \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 128)                                         \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 256)                                         \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 512)                                         \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 1024)                                        \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 2048)                                        \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 4096)                                        \
  SONEL_DJBFFT_INSTANTIATE_SIZE(T, 8192)                                        \
  template const cmplx<T>* RootTable<T>(unsigned);                              \
  template void fftc4_pass_<T>(cmplx<T>*, const cmplx<T>*, unsigned);           \
  template void fftc4_unpass_<T>(cmplx<T>*, const cmplx<T>*, unsigned);         \
  template void fftr4_pass_<T>(T*, const cmplx<T>*, unsigned);                  \
  template void fftr4_passbig_<T>(T*, const cmplx<T>*, unsigned);               \
  template void fftr4_unpass_<T>(T*, const cmplx<T>*, unsigned);                \
  template void fftr4_unpassbig_<T>(T*, const cmplx<T>*, unsigned);             \
  template bool compact2djb<T>(const cmplx<T>*, unsigned, T*);
SONEL_DJBFFT_INSTANTIATE(float)
SONEL_DJBFFT_INSTANTIATE(double)
#undef SONEL_DJBFFT_INSTANTIATE
#undef SONEL_DJBFFT_INSTANTIATE_SIZE

template void RealFFT<1024>(const float*, cmplx<float>*);
template void RealFFT<2048>(const float*, cmplx<float>*);
template void RealInvFFT<1024>(const cmplx<float>*, float*);
template void RealInvFFT<2048>(const cmplx<float>*, float*);

}  // namespace djbfft
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
