// Normalised maps from linear angular frequency (0 to pi) onto a perceptual
// frequency scale with the same range: the mel scale, or its approximation
// by the first-order all-pass warping of the sampling rate's factor.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_FREQUENCY_SCALE_CONVERTER_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_FREQUENCY_SCALE_CONVERTER_H_

#include "speech/sonel/engine/dsp/frequency_warping/allpass_warping_factor.h"

namespace speech {
namespace sonel {

enum class FrequencyScaleType {
  // 1127 ln(1 + f / 700), scaled so that the Nyquist frequency maps to pi.
  kMel = 1,
  // The all-pass warped frequency W(w, alpha).
  kAllpass = 3,
};

class FrequencyScaleConverter {
 public:
  static constexpr float kMinAcceptableSampleRate = 1000.0f;

  explicit FrequencyScaleConverter(FrequencyScaleType type);
  virtual ~FrequencyScaleConverter() = default;
  FrequencyScaleConverter(const FrequencyScaleConverter&) = delete;
  FrequencyScaleConverter& operator=(const FrequencyScaleConverter&) = delete;

  // Sets the factors up for the sample rate; false (with an ERROR line) for
  // a rate below kMinAcceptableSampleRate. May be called again.
  bool Initialize(float sample_rate);

  // The scale value (0 to range()) of the angular frequency w.
  float Warp(float w) const;

  FrequencyScaleType type() const { return type_; }
  float range() const { return range_; }
  float sample_rate() const { return sample_rate_; }
  // The all-pass factor of the sample rate (both kinds hold it).
  float alpha() const { return allpass_approximation_.factor(); }
  // range / Nyquist frequency in Hz, and its reciprocal.
  float forward_linear_factor() const { return forward_linear_factor_; }
  float inverse_linear_factor() const { return inverse_linear_factor_; }
  // range over the scale value of the Nyquist frequency, and its reciprocal.
  float forward_scale_factor() const { return forward_scale_factor_; }
  float inverse_scale_factor() const { return inverse_scale_factor_; }

 private:
  FrequencyScaleType type_;
  float range_;
  float sample_rate_ = 0;
  float forward_linear_factor_ = 0;
  float inverse_linear_factor_ = 0;
  float forward_scale_factor_ = 0;
  float inverse_scale_factor_ = 0;
  AllpassDelayElementFrequencyWarpingFactor allpass_approximation_;
};

// The mel value 1127 ln(1 + f / 700) of f Hz (the logarithm in double).
float MelOfHertz(float hz);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_FREQUENCY_SCALE_CONVERTER_H_
