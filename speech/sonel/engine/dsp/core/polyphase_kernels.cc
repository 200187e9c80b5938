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

void WrappingDotsPortable(const int16_t* taps, int length, const int16_t* x, int stride,
                          uint32_t sums[kBatch]) {
  for (int k = 0; k < kBatch; ++k) {
    const int16_t* w = x + static_cast<long>(k) * stride;
    uint32_t lanes[kLanes] = {0};
    for (int i = 0; i < length; i += kLanes) {
      for (int l = 0; l < kLanes; ++l) lanes[l] += static_cast<uint32_t>(taps[i + l] * w[i + l]);
    }
    uint32_t sum = 0;
    for (uint32_t lane : lanes) sum += lane;
    sums[k] = sum;
  }
}

void WideDotsPortable(const int16_t* taps, int length, const int16_t* x, int stride,
                      int64_t sums[kBatch]) {
  for (int k = 0; k < kBatch; ++k) {
    const int16_t* w = x + static_cast<long>(k) * stride;
    int64_t lanes[kLanes] = {0};
    for (int i = 0; i < length; i += kLanes) {
      for (int l = 0; l < kLanes; ++l) lanes[l] += taps[i + l] * w[i + l];
    }
    int64_t sum = 0;
    for (int64_t lane : lanes) sum += lane;
    sums[k] = sum;
  }
}

#if defined(__x86_64__)

// AVX2: vpmaddwd forms the 32-bit sums of pairs of products (which cannot
// overflow with taps above -32768); the wrapping kernel adds them modulo
// 2^32, the wide one widens them to 64 bits first.
__attribute__((target("avx2"))) uint32_t HorizontalSum(__m256i v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

__attribute__((target("avx2"))) int64_t HorizontalSum64(__m256i v) {
  __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi64(s, _mm_unpackhi_epi64(s, s));
  return _mm_cvtsi128_si64(s);
}

__attribute__((target("avx2"))) void WrappingDotsAvx2(const int16_t* taps, int length,
                                                      const int16_t* x, int stride,
                                                      uint32_t sums[kBatch]) {
  const int16_t* w0 = x;
  const int16_t* w1 = x + stride;
  const int16_t* w2 = x + 2 * static_cast<long>(stride);
  const int16_t* w3 = x + 3 * static_cast<long>(stride);
  __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
  for (int i = 0; i < length; i += 16) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps + i));
    a0 = _mm256_add_epi32(
        a0, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w0 + i))));
    a1 = _mm256_add_epi32(
        a1, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + i))));
    a2 = _mm256_add_epi32(
        a2, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w2 + i))));
    a3 = _mm256_add_epi32(
        a3, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w3 + i))));
  }
  sums[0] = HorizontalSum(a0);
  sums[1] = HorizontalSum(a1);
  sums[2] = HorizontalSum(a2);
  sums[3] = HorizontalSum(a3);
}

__attribute__((target("avx2"))) inline __m256i Widen(__m256i acc, __m256i pairs) {
  acc = _mm256_add_epi64(acc, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(pairs)));
  return _mm256_add_epi64(acc, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(pairs, 1)));
}

__attribute__((target("avx2"))) void WideDotsAvx2(const int16_t* taps, int length,
                                                  const int16_t* x, int stride,
                                                  int64_t sums[kBatch]) {
  const int16_t* w0 = x;
  const int16_t* w1 = x + stride;
  const int16_t* w2 = x + 2 * static_cast<long>(stride);
  const int16_t* w3 = x + 3 * static_cast<long>(stride);
  __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
  for (int i = 0; i < length; i += 16) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps + i));
    a0 = Widen(a0, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w0 + i))));
    a1 = Widen(a1, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + i))));
    a2 = Widen(a2, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w2 + i))));
    a3 = Widen(a3, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w3 + i))));
  }
  sums[0] = HorizontalSum64(a0);
  sums[1] = HorizontalSum64(a1);
  sums[2] = HorizontalSum64(a2);
  sums[3] = HorizontalSum64(a3);
}

#endif  // __x86_64__

std::vector<DotKernels> FindKernels() {
  std::vector<DotKernels> kernels = {{"portable", WrappingDotsPortable, WideDotsPortable}};
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", WrappingDotsAvx2, WideDotsAvx2});
#endif
  return kernels;
}

}  // namespace

const std::vector<DotKernels>& AvailableDotKernels() {
  static const std::vector<DotKernels>* const kernels = new std::vector<DotKernels>(FindKernels());
  return *kernels;
}

}  // namespace polyphase
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
