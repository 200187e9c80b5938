/*
 * Computes dot products of 16-bit taps and samples in a portable form and, on x86-64, in AVX2 and
 * AVX-512 forms. Each form has four functions: wrapping 32-bit or exact 64-bit sums, for one
 * window or for a batch of kBatch windows. The vector forms multiply and add pairs into 32-bit
 * values, accumulate those per window and fold the accumulator into one number at the end.
 * FindKernels gathers the forms the processor supports, and AvailableDotKernels runs it once and
 * keeps the table for the life of the process.
 */
#include "speech/sonel/engine/dsp/core/polyphase_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace speech {
namespace sonel {
namespace sigmod {
namespace polyphase {
namespace {

// Portable C++: each product of two 16-bit values fits an int; eight lanes
// per window leave the compiler room to vectorise.
constexpr int kLanes = 8;

// The products are converted to unsigned before adding, so overflow wraps modulo 2^32 instead of
// being undefined as it is for int. There is no tail loop: a length that is not a multiple of
// kLanes would read past both arrays.
uint32_t WrappingDotPortable(const int16_t* taps, int length, const int16_t* x) {
  uint32_t lanes[kLanes] = {0};
  for (int i = 0; i < length; i += kLanes) {
    for (int l = 0; l < kLanes; ++l) lanes[l] += static_cast<uint32_t>(taps[i + l] * x[i + l]);
  }
  uint32_t sum = 0;
  for (uint32_t lane : lanes) sum += lane;
  return sum;
}

// The product is still formed in int, at most 32767 * 32768 = 1073709056 in magnitude, and widens
// to 64 bits only when added to its lane.
int64_t WideDotPortable(const int16_t* taps, int length, const int16_t* x) {
  int64_t lanes[kLanes] = {0};
  for (int i = 0; i < length; i += kLanes) {
    for (int l = 0; l < kLanes; ++l) lanes[l] += taps[i + l] * x[i + l];
  }
  int64_t sum = 0;
  for (int64_t lane : lanes) sum += lane;
  return sum;
}

void WrappingDotsPortable(const int16_t* taps, int length, const int16_t* x, int stride,
                          uint32_t sums[kBatch]) {
  for (int k = 0; k < kBatch; ++k) {
    sums[k] = WrappingDotPortable(taps, length, x + static_cast<long>(k) * stride);
  }
}

void WideDotsPortable(const int16_t* taps, int length, const int16_t* x, int stride,
                      int64_t sums[kBatch]) {
  for (int k = 0; k < kBatch; ++k) {
    sums[k] = WideDotPortable(taps, length, x + static_cast<long>(k) * stride);
  }
}

#if defined(__x86_64__)

// GCC's AVX-512 headers leave the unused halves of some intrinsics
// undefined on purpose, which its own warnings take for a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// x86-64: vpmaddwd forms the 32-bit sums of pairs of products (which cannot
// overflow with taps above -32768); the wrapping kernels add them modulo
// 2^32, the wide ones widen them to 64 bits first. One accumulator per
// window, each a named variable (the compiler keeps them in registers).
#define ENGINE_FOR_EACH_WINDOW(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7)
// The window list is written out by hand, so a change of kBatch has to be matched there; this
// stops the build until it is.
static_assert(kBatch == 8, "ENGINE_FOR_EACH_WINDOW lists kBatch windows");
// Declares w0 to w7, the window starts. It relies on the enclosing function naming its parameters
// x and stride.
#define ENGINE_WINDOW(k) const int16_t* w##k = x + static_cast<long>(k) * stride;

// The attribute enables AVX2 for one function without a build flag for the whole program. Such a
// function may run only after the processor check in FindKernels, otherwise it can hit an illegal
// instruction.
#define ENGINE_AVX2 __attribute__((target("avx2")))
// An unaligned load is required: with a stride such as 1, the windows cannot all start on a
// 32-byte boundary.
#define ENGINE_LOAD256(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))

// Folds eight 32-bit lanes in three halvings: upper half onto lower, then 0x4E swaps the 64-bit
// halves and 0xB1 the neighbours. Lanes 1 to 8 become {6, 8, 10, 12}, then {16, 20, 16, 20}, then
// 36.
ENGINE_AVX2 uint32_t HorizontalSum(__m256i v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

ENGINE_AVX2 int64_t HorizontalSum64(__m256i v) {
  __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi64(s, _mm_unpackhi_epi64(s, s));
  return _mm_cvtsi128_si64(s);
}

// Sign-extends the eight pair sums to 64 bits and adds both groups of four to the same
// accumulator. Which lane a sum lands in does not matter, since all lanes are added in the end. A
// pair sum reaches at most 2 * 32767 * 32768 = 2147418112, just below 2^31, so it is exact before
// widening.
ENGINE_AVX2 inline __m256i Widen(__m256i acc, __m256i pairs) {
  acc = _mm256_add_epi64(acc, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(pairs)));
  return _mm256_add_epi64(acc, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(pairs, 1)));
}

#define ENGINE_ZERO256(k) __m256i a##k = _mm256_setzero_si256();

ENGINE_AVX2 void WrappingDotsAvx2(const int16_t* taps, int length, const int16_t* x, int stride,
                                  uint32_t sums[kBatch]) {
  ENGINE_FOR_EACH_WINDOW(ENGINE_WINDOW)
  ENGINE_FOR_EACH_WINDOW(ENGINE_ZERO256)
  for (int i = 0; i < length; i += 16) {
    // The taps are loaded once per step and shared by the eight windows, which is the gain over
    // eight single-window calls.
    const __m256i c = ENGINE_LOAD256(taps + i);
// The step macro uses the local c and i, so it is defined inside the loop and removed afterwards;
// the other batch kernels define their own under the same name.
#define ENGINE_STEP(k) \
  a##k = _mm256_add_epi32(a##k, _mm256_madd_epi16(c, ENGINE_LOAD256(w##k + i)));
    ENGINE_FOR_EACH_WINDOW(ENGINE_STEP)
#undef ENGINE_STEP
  }
#define ENGINE_SUM(k) sums[k] = HorizontalSum(a##k);
  ENGINE_FOR_EACH_WINDOW(ENGINE_SUM)
#undef ENGINE_SUM
}

// Same loop as WrappingDotsAvx2, but a0 to a7 hold four 64-bit lanes each, so every step passes
// through Widen.
ENGINE_AVX2 void WideDotsAvx2(const int16_t* taps, int length, const int16_t* x, int stride,
                              int64_t sums[kBatch]) {
  ENGINE_FOR_EACH_WINDOW(ENGINE_WINDOW)
  ENGINE_FOR_EACH_WINDOW(ENGINE_ZERO256)
  for (int i = 0; i < length; i += 16) {
    const __m256i c = ENGINE_LOAD256(taps + i);
#define ENGINE_STEP(k) a##k = Widen(a##k, _mm256_madd_epi16(c, ENGINE_LOAD256(w##k + i)));
    ENGINE_FOR_EACH_WINDOW(ENGINE_STEP)
#undef ENGINE_STEP
  }
#define ENGINE_SUM(k) sums[k] = HorizontalSum64(a##k);
  ENGINE_FOR_EACH_WINDOW(ENGINE_SUM)
#undef ENGINE_SUM
}

// Single-window form for when a full batch is not wanted; it reads exactly length samples from x.
ENGINE_AVX2 uint32_t WrappingDotAvx2(const int16_t* taps, int length, const int16_t* x) {
  __m256i a = _mm256_setzero_si256();
  for (int i = 0; i < length; i += 16) {
    a = _mm256_add_epi32(a, _mm256_madd_epi16(ENGINE_LOAD256(taps + i), ENGINE_LOAD256(x + i)));
  }
  return HorizontalSum(a);
}

ENGINE_AVX2 int64_t WideDotAvx2(const int16_t* taps, int length, const int16_t* x) {
  __m256i a = _mm256_setzero_si256();
  for (int i = 0; i < length; i += 16) {
    a = Widen(a, _mm256_madd_epi16(ENGINE_LOAD256(taps + i), ENGINE_LOAD256(x + i)));
  }
  return HorizontalSum64(a);
}

// AVX-512 (BW): the same on 32 taps per instruction.
#define ENGINE_AVX512 __attribute__((target("avx512f,avx512bw")))
#define ENGINE_LOAD512(p) _mm512_loadu_si512(static_cast<const void*>(p))
#define ENGINE_ZERO512(k) __m512i a##k = _mm512_setzero_si512();

// Adds the upper 256 bits to the lower and leaves the rest to the AVX2 fold, which an AVX-512
// processor can also run.
ENGINE_AVX512 uint32_t HorizontalSum512(__m512i v) {
  return HorizontalSum(
      _mm256_add_epi32(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1)));
}

ENGINE_AVX512 int64_t HorizontalSum512x64(__m512i v) {
  return HorizontalSum64(
      _mm256_add_epi64(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1)));
}

// Widen at double width: sixteen pair sums become two groups of eight 64-bit values.
ENGINE_AVX512 inline __m512i Widen512(__m512i acc, __m512i pairs) {
  acc = _mm512_add_epi64(acc, _mm512_cvtepi32_epi64(_mm512_castsi512_si256(pairs)));
  return _mm512_add_epi64(acc, _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(pairs, 1)));
}

// One step consumes 32 taps, a whole kTapBlock. This is the widest step here, so it is the one
// that needs length to be a multiple of 32 and not merely of 16.
ENGINE_AVX512 void WrappingDotsAvx512(const int16_t* taps, int length, const int16_t* x,
                                      int stride, uint32_t sums[kBatch]) {
  ENGINE_FOR_EACH_WINDOW(ENGINE_WINDOW)
  ENGINE_FOR_EACH_WINDOW(ENGINE_ZERO512)
  for (int i = 0; i < length; i += 32) {
    const __m512i c = ENGINE_LOAD512(taps + i);
#define ENGINE_STEP(k) \
  a##k = _mm512_add_epi32(a##k, _mm512_madd_epi16(c, ENGINE_LOAD512(w##k + i)));
    ENGINE_FOR_EACH_WINDOW(ENGINE_STEP)
#undef ENGINE_STEP
  }
#define ENGINE_SUM(k) sums[k] = HorizontalSum512(a##k);
  ENGINE_FOR_EACH_WINDOW(ENGINE_SUM)
#undef ENGINE_SUM
}

// Accumulates in eight 64-bit lanes per window, so long windows of extreme values stay exact.
ENGINE_AVX512 void WideDotsAvx512(const int16_t* taps, int length, const int16_t* x, int stride,
                                  int64_t sums[kBatch]) {
  ENGINE_FOR_EACH_WINDOW(ENGINE_WINDOW)
  ENGINE_FOR_EACH_WINDOW(ENGINE_ZERO512)
  for (int i = 0; i < length; i += 32) {
    const __m512i c = ENGINE_LOAD512(taps + i);
#define ENGINE_STEP(k) a##k = Widen512(a##k, _mm512_madd_epi16(c, ENGINE_LOAD512(w##k + i)));
    ENGINE_FOR_EACH_WINDOW(ENGINE_STEP)
#undef ENGINE_STEP
  }
#define ENGINE_SUM(k) sums[k] = HorizontalSum512x64(a##k);
  ENGINE_FOR_EACH_WINDOW(ENGINE_SUM)
#undef ENGINE_SUM
}

ENGINE_AVX512 uint32_t WrappingDotAvx512(const int16_t* taps, int length, const int16_t* x) {
  __m512i a = _mm512_setzero_si512();
  for (int i = 0; i < length; i += 32) {
    a = _mm512_add_epi32(a, _mm512_madd_epi16(ENGINE_LOAD512(taps + i), ENGINE_LOAD512(x + i)));
  }
  return HorizontalSum512(a);
}

// Exact counterpart of WrappingDotAvx512; its result reduced modulo 2^32 equals that function's.
ENGINE_AVX512 int64_t WideDotAvx512(const int16_t* taps, int length, const int16_t* x) {
  __m512i a = _mm512_setzero_si512();
  for (int i = 0; i < length; i += 32) {
    a = Widen512(a, _mm512_madd_epi16(ENGINE_LOAD512(taps + i), ENGINE_LOAD512(x + i)));
  }
  return HorizontalSum512x64(a);
}

#pragma GCC diagnostic pop

#endif  // __x86_64__

// The order of the entries is part of the contract: callers may take front() as the portable
// kernel and back() as the fastest.
std::vector<DotKernels> FindKernels() {
  std::vector<DotKernels> kernels = {
      {"portable", WrappingDotsPortable, WideDotsPortable, WrappingDotPortable, WideDotPortable}};
#if defined(__x86_64__)
  // Fills the data that __builtin_cpu_supports reads, which matters if this runs during static
  // initialisation, before the runtime has done so.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    kernels.push_back({"avx2", WrappingDotsAvx2, WideDotsAvx2, WrappingDotAvx2, WideDotAvx2});
  }
  // Both features are tested because the functions are compiled for both: the 512-bit multiply-add
  // of 16-bit values belongs to BW, not to F.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    kernels.push_back(
        {"avx512", WrappingDotsAvx512, WideDotsAvx512, WrappingDotAvx512, WideDotAvx512});
  }
#endif
  return kernels;
}

}  // namespace

const std::vector<DotKernels>& AvailableDotKernels() {
  // The static is initialised once, even with concurrent first calls. The vector is never deleted,
  // so the returned reference stays valid during program exit.
  static const std::vector<DotKernels>* const kernels = new std::vector<DotKernels>(FindKernels());
  return *kernels;
}

}  // namespace polyphase
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
