/*
 * Computes the warp with atan2; fabs keeps w = pi positive when float rounding makes its sine
 * slightly negative.
 */
#include "speech/sonel/engine/hmm/dsp/allpass_warped_frequency.h"

#include <cmath>

namespace speech {
namespace sonel {

float AllpassWarpedFrequency(float w, float alpha) {
  const double a = alpha;
  const double x = w;
  return static_cast<float>(
      std::fabs(std::atan2((1.0 - a * a) * std::sin(x), (1.0 + a * a) * std::cos(x) - 2.0 * a)));
}

}  // namespace sonel
}  // namespace speech
