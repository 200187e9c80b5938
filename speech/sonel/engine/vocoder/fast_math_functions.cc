/*
 * Fills a process-wide cosine table on first use and instantiates it for 10 bits, the one size its
 * users can link against.
 */
#include "speech/sonel/engine/vocoder/fast_math_functions.h"

#include <cmath>

namespace speech {
namespace sonel {
namespace math {

template <int kBits>
LinearCodebookSinCos<kBits>::LinearCodebookSinCos() {
  const double step = 2 * M_PI / kSize;
  for (int i = 0; i < kSize; ++i) {
    value_[i] = static_cast<float>(std::cos(i * step));
    // Slope per fraction step: with 10 bits the chord is divided by 8192.
    slope_[i] = static_cast<float>((std::cos((i + 1) * step) - std::cos(i * step)) /
                                   (1 << kFractionBits));
  }
}

template <int kBits>
const LinearCodebookSinCos<kBits>& LinearCodebookSinCos<kBits>::Get() {
  static const LinearCodebookSinCos codebook;
  return codebook;
}

template class LinearCodebookSinCos<10>;

}  // namespace math
}  // namespace sonel
}  // namespace speech
