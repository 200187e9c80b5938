// Speech morphing inside the harmonic vocoder: a speaker's transform of the
// voice's morphing palette gives a piecewise-linear warping from the
// target's to the source's frequency axis, a bias cepstrum and both
// speakers' f0 statistics. Once active, every voiced f0 is shifted by the
// difference of the mean log f0 values and the samplers read the envelope
// and the band aperiodicities at the source frequencies of the target's
// harmonics.
#ifndef SPEECH_SONEL_ENGINE_VOCODER_SPEECH_MORPHER_H_
#define SPEECH_SONEL_ENGINE_VOCODER_SPEECH_MORPHER_H_

#include <vector>

#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/hmm/core/mel_frequency_warper.h"
#include "speech/sonel/engine/voice_conversion/voice_conversion_freq_warp_transforms.pb.h"
#include "speech/sonel/public/speech_morphing_transform.pb.h"

namespace speech {
namespace sonel {

class SpeechMorpher {
 public:
  using Interpolator = sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>>;

  SpeechMorpher() = default;
  SpeechMorpher(const SpeechMorpher&) = delete;
  SpeechMorpher& operator=(const SpeechMorpher&) = delete;

  // Takes the voice's warper (borrowed) and, when the transform has one,
  // its frequency warping; then the morpher is active. False (logged) for a
  // warping without breakpoints, bias or prosody.
  bool Initialize(const MelFrequencyWarper<float>* mel_warper,
                  const SpeechMorphingTransform& speech_morphing);
  bool Initialize(const FrequencyWarpAndWeightTransforms& transforms);

  // Back to no morphing (after a transform that failed half-way).
  void Deactivate() { active_ = false; }

  // exp(ln f0 + target mean - source mean) for a voiced f0 when active;
  // otherwise f0 unchanged.
  float MapF0(float f0) const;

  bool active() const { return active_; }
  float linear_factor() const { return linear_factor_; }
  const std::vector<float>& source_freq_in_radians() const { return source_freq_in_radians_; }
  const std::vector<float>& target_freq_in_radians() const { return target_freq_in_radians_; }
  const std::vector<float>& bias_mcep() const { return bias_mcep_; }
  const MelFrequencyWarper<float>* mel_warper() const { return mel_warper_; }
  // Source frequency of a target frequency, on the linear and on the
  // warped axis (radians).
  float TargetToSourceInRadians(float w) { return target_to_source_in_radians_.Interpolate(w); }
  float TargetToSourceInMelRadians(float w) {
    return target_to_source_in_mel_radians_.Interpolate(w);
  }

 private:
  bool active_ = false;
  float linear_factor_ = 1;
  std::vector<float> source_freq_in_radians_;
  std::vector<float> target_freq_in_radians_;
  std::vector<float> source_freq_in_mel_radians_;
  std::vector<float> target_freq_in_mel_radians_;
  std::vector<float> bias_mcep_;
  float target_f0_mean_ = 0;
  float target_f0_std_ = 0;
  float source_f0_mean_ = 0;
  float source_f0_std_ = 0;
  const MelFrequencyWarper<float>* mel_warper_ = nullptr;
  Interpolator target_to_source_in_radians_;
  Interpolator target_to_source_in_mel_radians_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOCODER_SPEECH_MORPHER_H_
