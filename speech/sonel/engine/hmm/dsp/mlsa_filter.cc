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
// The portable path's operations on eight lanes at once (AVX has no fused
// multiply-add, so none can be contracted into one).
__attribute__((target("avx"))) void AvxSections(const float* in, const float* b, int m, float a,
                                                int pd, float* e, float* out) {
  const __m256 va = _mm256_set1_ps(a);
  const __m256 vaa = _mm256_set1_ps(1 - a * a);
  __m256 previous = _mm256_add_ps(_mm256_mul_ps(vaa, _mm256_loadu_ps(in)),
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
  alignas(32) float lanes[kLanes];
  _mm256_store_ps(lanes, y);
  std::copy(lanes, lanes + pd, out);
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
  sections_ = &PortableSections;
#ifdef MLSA_FILTER_HAS_AVX
  if (path == Path::kFastest && __builtin_cpu_supports("avx")) sections_ = &AvxSections;
#else
  (void)path;
#endif
}

float MlsaFilter::Filter(float x, const float* b, float a) {
  x = MlsaFirstStage(x, b, a, pd_, first_.data());
  float* pt = second_.data();
  float* in = pt + kPadeOrder + 1;
  std::copy(pt, pt + pd_, in);
  sections_(in, b, m_, a, pd_, rows_, pt + 1);
  return MlsaCombineSections(x, pade_, pd_, pt);
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
