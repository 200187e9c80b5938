/*
 * Derives scale factors from the sample rate and uses them to map angular frequency onto a scale
 * that ends at pi. Initialize() must succeed before Warp(), since the factors are 0 until then.
 */
#include "speech/sonel/engine/hmm/core/frequency_scale_converter.h"

#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/dsp/allpass_warped_frequency.h"

namespace speech {
namespace sonel {

float MelOfHertz(float hz) {
  return static_cast<float>(1127.0 * std::log(1.0 + hz * 0.0014285714));
}

FrequencyScaleConverter::FrequencyScaleConverter(FrequencyScaleType type)
    : type_(type), range_(static_cast<float>(M_PI)) {}

bool FrequencyScaleConverter::Initialize(float sample_rate) {
  sample_rate_ = sample_rate;
  SOFT_CHECK_GE(sample_rate_, kMinAcceptableSampleRate, false);
  // This must come before the switch, because alpha() reads the factor computed here.
  SOFT_CHECK(allpass_approximation_.Initialize(sample_rate_), false);
  const float nyquist = sample_rate_ * 0.5f;
  forward_linear_factor_ = range_ / nyquist;
  inverse_linear_factor_ = 1.0f / forward_linear_factor_;
  switch (type_) {
    case FrequencyScaleType::kMel:
      forward_scale_factor_ = range_ / MelOfHertz(nyquist);
      break;
    case FrequencyScaleType::kAllpass:
      // The warped Nyquist frequency is pi itself, so both factors are 1
      // up to rounding.
      forward_scale_factor_ = range_ / AllpassWarpedFrequency(range_, alpha());
      break;
  }
  inverse_scale_factor_ = 1.0f / forward_scale_factor_;
  return true;
}

float FrequencyScaleConverter::Warp(float w) const {
  switch (type_) {
    case FrequencyScaleType::kMel:
      // The mel formula needs Hz, so w is converted first: at 16000 Hz, w = pi becomes 8000 Hz,
      // and the scale factor brings its mel value back to pi.
      return forward_scale_factor_ * MelOfHertz(w * inverse_linear_factor_);
    case FrequencyScaleType::kAllpass:
      return forward_scale_factor_ * AllpassWarpedFrequency(w, alpha());
  }
  return w;
}

}  // namespace sonel
}  // namespace speech
