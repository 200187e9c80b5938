/*
 * Sets up a second-order filter and runs it one sample at a time over its stored past inputs and
 * outputs. Initialize has to come before Process: until then all coefficients are zero and the
 * output is silence.
 */
#include "speech/sonel/engine/dsp/core/low_shelf_equalizer.h"

#include <cmath>

namespace speech {
namespace sonel {
namespace dsp {

bool LowShelfEqualizer::Initialize(float sample_rate) {
  const double omega = 2.0 * M_PI * 800.0 / sample_rate;
  const double s = std::sin(omega), c = std::cos(omega);
  const double norm = 2.0 * s + 2.0;
  b0_ = static_cast<float>(5.5 * (2.0 * s + 2.0) / norm);
  b1_ = static_cast<float>(-22.0 * c / norm);
  b2_ = static_cast<float>(5.5 * (2.0 - 2.0 * s) / norm);
  a1_ = static_cast<float>(4.0 * c / norm);
  a2_ = static_cast<float>((2.0 * s - 2.0) / norm);
  x1_ = x2_ = y0_ = y1_ = y2_ = 0;
  return true;
}

float LowShelfEqualizer::Process(float x) {
  y0_ = b0_ * x + b1_ * x1_ + b2_ * x2_ + a1_ * y1_ + a2_ * y2_;
  // The older value moves first; the other order would put x into both slots.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y0_;
  return y0_;
}

}  // namespace dsp
}  // namespace sonel
}  // namespace speech
