// The frequency-warping factor of the first-order all-pass that mel-cepstra
// of a sampling rate are computed with.
#ifndef SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_ALLPASS_WARPING_FACTOR_H_
#define SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_ALLPASS_WARPING_FACTOR_H_

#include "speech/sonel/engine/dsp/core/interpolator.h"

namespace speech {
namespace sonel {

class AllpassDelayElementFrequencyWarpingFactor {
 public:
  // Sets the interpolator up on the fixed table of factors (8000 Hz: 0.31,
  // 10000: 0.35, 12000: 0.37, 16000: 0.42, 22050 Hz and above: 0.46).
  AllpassDelayElementFrequencyWarpingFactor();
  AllpassDelayElementFrequencyWarpingFactor(const AllpassDelayElementFrequencyWarpingFactor&) =
      delete;
  AllpassDelayElementFrequencyWarpingFactor& operator=(
      const AllpassDelayElementFrequencyWarpingFactor&) = delete;

  // Chooses the factor of the sampling rate: linear between the table's
  // rates, the end values below 8000 and above 48000 Hz. Always true.
  bool Initialize(float sampling_rate);

  // The factor chosen by Initialize (0 before).
  float factor() const { return factor_; }

 private:
  sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>> interp_;
  float factor_ = 0;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_ALLPASS_WARPING_FACTOR_H_
