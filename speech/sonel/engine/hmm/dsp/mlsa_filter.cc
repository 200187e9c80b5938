#include "speech/sonel/engine/hmm/dsp/mlsa_filter.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "speech/sonel/engine/hmm/dsp/sptk.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MLSA_FILTER_HAS_AVX 1
#endif

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// Lanes of a row of second-stage delays: one per Pade section, padded to a
// 256-bit vector.
constexpr int kLanes = 8;

#ifdef MLSA_FILTER_HAS_AVX
// The whole second stage of one sample in eight lanes: the portable path's
// operations (AVX2 has no fused multiply-add, so none can be contracted into
// one), the sections' outputs summed in mlsadf's order, and the next
// sample's inputs left in `in` by one store, which the next sample's load
// takes straight from the store.
__attribute__((target("avx2"))) float Avx2SecondStage(float x, const float* b, int m,
                                                      float a, int pd, const float* pade,
                                                      float* in, float* e) {
  const __m256 va = _mm256_set1_ps(a);
  const __m256 vaa = _mm256_set1_ps(1 - a * a);
  __m256 previous = _mm256_add_ps(_mm256_mul_ps(vaa, _mm256_load_ps(in)),
                                  _mm256_mul_ps(va, _mm256_load_ps(e + kLanes)));
  _mm256_store_ps(e + kLanes, previous);
  __m256 y = _mm256_setzero_ps();
  __m256 delay = _mm256_load_ps(e + 2 * kLanes);
  for (int k = 2; k <= m; ++k) {
    float* row = e + k * kLanes;
    const __m256 next = _mm256_load_ps(row + kLanes);
    const __m256 current =
        _mm256_add_ps(delay, _mm256_mul_ps(va, _mm256_sub_ps(next, previous)));
    y = _mm256_add_ps(y, _mm256_mul_ps(current, _mm256_set1_ps(b[k])));
    _mm256_store_ps(row, previous);
    previous = current;
    delay = next;
  }
  _mm256_store_ps(e + (m + 1) * kLanes, previous);
  alignas(32) float outputs[kLanes];
  _mm256_store_ps(outputs, y);
  // MlsaCombineSections with pt[i] = outputs[i - 1].
  float out = 0;
  for (int i = pd; i >= 1; --i) {
    const float v = outputs[i - 1] * pade[i];
    x += (i & 1) ? v : -v;
    out += v;
  }
  // Lane j of the next sample reads x (j = 0) or section j - 1's output;
  // the lanes from pd on stay zero.
  __m256 inputs = _mm256_permutevar8x32_ps(y, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
  inputs = _mm256_blend_ps(inputs, _mm256_set1_ps(x), 1);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i used = _mm256_cmpgt_epi32(_mm256_set1_epi32(pd), lane);
  inputs = _mm256_and_ps(inputs, _mm256_castsi256_ps(used));
  _mm256_store_ps(in, inputs);
  return out + x;
}
#endif

}  // namespace

// mlsadf's section (sptk.cc, MlsaFir) on pd lanes at once.
void MlsaFilter::PortableSections(const float* in, const float* b, int m, float a, int pd,
                                  float* e, float* out) {
  const float aa = 1 - a * a;
  float previous[kLanes];
  float y[kLanes];
  for (int j = 0; j < pd; ++j) {
    previous[j] = aa * in[j] + a * e[kLanes + j];
    e[kLanes + j] = previous[j];
    y[j] = 0;
  }
  for (int k = 2; k <= m; ++k) {
    float* row = e + k * kLanes;
    const float coefficient = b[k];
    for (int j = 0; j < pd; ++j) {
      const float current = row[j] + a * (row[kLanes + j] - previous[j]);
      y[j] += current * coefficient;
      row[j] = previous[j];
      previous[j] = current;
    }
  }
  for (int j = 0; j < pd; ++j) {
    e[(m + 1) * kLanes + j] = previous[j];
    out[j] = y[j];
  }
}

void MlsaFilter::Reset(int m, int pd, Path path) {
  m_ = std::max(m, 1);
  pd_ = std::min(std::max(pd, 0), kPadeOrder);
  first_.assign(2 * (kPadeOrder + 1), 0.0f);
  // Section outputs pt[0..pd] and, after them, the lanes' inputs.
  second_.assign(kPadeOrder + 1 + kLanes, 0.0f);
  // One spare row of lanes lets the rows start on a 32-byte boundary.
  delays_.assign(static_cast<size_t>(m_ + 3) * kLanes, 0.0f);
  const uintptr_t address = reinterpret_cast<uintptr_t>(delays_.data());
  rows_ = delays_.data() + (kLanes - (address / sizeof(float)) % kLanes) % kLanes;
  pade_ = PadeRow(pd_);
  std::fill(std::begin(lanes_in_), std::end(lanes_in_), 0.0f);
  vector_ = false;
#ifdef MLSA_FILTER_HAS_AVX
  vector_ = path == Path::kFastest && __builtin_cpu_supports("avx2");
#else
  (void)path;
#endif
}

float MlsaFilter::Filter(float x, const float* b, float a) {
  x = MlsaFirstStage(x, b, a, pd_, first_.data());
#ifdef MLSA_FILTER_HAS_AVX
  if (vector_) return Avx2SecondStage(x, b, m_, a, pd_, pade_, lanes_in_, rows_);
#endif
  float* pt = second_.data();
  float* in = pt + kPadeOrder + 1;
  std::copy(pt, pt + pd_, in);
  PortableSections(in, b, m_, a, pd_, rows_, pt + 1);
  return MlsaCombineSections(x, pade_, pd_, pt);
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
