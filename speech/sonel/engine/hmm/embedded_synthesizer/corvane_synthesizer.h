// hmm::dsp::embedded::CorvaneSynthesizer: the harmonic vocoder (Corvane)
// behind the frame-by-frame HMM synthesizer, for excitation types 5
// (mel-cepstrum with mel-cepstral aperiodicity), 6 (mel-cepstrum with band
// aperiodicities and postfilter) and 7 (mel-LSP with band aperiodicities).
//
// Per utterance: Initialize builds the vocoder of the type over the voice's
// corvane prerequisite data and applies the synthesis parameters;
// GenerateFirst primes the context's spectral and aperiodicity streams and
// resets the vocoder; it and each GenerateNext push one frame (the streams'
// current outputs and the frame's f0) and pull one frame period. Until the
// vocoder's latency is filled a pull gives nothing: the state's status then
// becomes 4 (no samples yet, the caller skips the frame); otherwise the
// samples go to `out` as floats and the status becomes 1.
//
// Every failure logs its message and returns false; the status is set only
// on success. One utterance at a time, from one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_CORVANE_SYNTHESIZER_H_
#define SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_CORVANE_SYNTHESIZER_H_

#include <vector>

#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/parameter_generator/rls_parameter_generator.h"
#include "speech/sonel/engine/vocoder/corvane.h"
#include "speech/sonel/engine/vocoder/fast_math_functions.h"
#include "speech/sonel/engine/vocoder/spectral_sampler.h"

namespace speech {
namespace sonel {
class EmbeddedHmmSynthesisState;
namespace hmm {
class HmmVoice;
namespace dsp {
namespace embedded {

// The status with which a frame that gave no samples yet is reported.
constexpr int kCorvaneNoSamplesStatus = 4;

class CorvaneSynthesizer {
 public:
  using MathFunctions = FastMathFunctions<float>;
  using McepVocoder = Corvane<float, MathFunctions, SpectralSamplerForMcep<float, MathFunctions>>;
  using McepBandApVocoder = Corvane<
      float, MathFunctions,
      SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, MathFunctions>>;
  using MlspBandApVocoder =
      Corvane<float, MathFunctions,
              SpectralSamplerForMelLspWithBandAperiodicities<float, MathFunctions>>;

  // False after "Unrecognized corvane synthesizer" for a type other than 5
  // to 7, or after the creator's or a parameter's message.
  bool Initialize(const HmmVoice& voice, const SynthParams& cfg, ExcitationType type);

  // The corvane settings of `cfg` on one vocoder; with a duration factor at
  // most -6 the vocoder's duration factor becomes 0.5 - (-6 - d) 0.1.
  template <typename Instance>
  bool SetParameters(const SynthParams& cfg, Instance* corvane);

  // Type 7 only: the gain at least 1e-15, the LSPs ordered, postfiltered
  // and ordered again. Other types leave `raw` unchanged.
  bool ProcessSpectralParameters(const SynthParams& cfg, float f0, std::vector<float>* raw) const;

  // `initial_f0s` must not be empty ("Error: !(!initial_f0s.empty())").
  bool GenerateFirst(EmbeddedHmmSynthesisState* state, const std::vector<float>& initial_f0s,
                     float* out);
  bool GenerateNext(EmbeddedHmmSynthesisState* state, float f0, float* out);
  bool PushAndSynthesizeIfPossible(const RlsMlParameterStream& spectral,
                                   const RlsMlParameterStream& aperiodicity, float f0,
                                   EmbeddedHmmSynthesisState* state, float* out);

  int frame_count() const { return frame_count_; }
  ExcitationType type() const { return type_; }
  // The duration factor of the vocoder of the type (1 before Initialize).
  float duration_scaling_factor() const;

 private:
  int frame_count_ = 0;
  ExcitationType type_ = kExcitationCorvaneMcep;
  McepVocoder corvane_mcep_;
  McepBandApVocoder corvane_mcep_band_ap_;
  MlspBandApVocoder corvane_mlsp_band_ap_;
  const CorvanePrerequisiteData<float>* prerequisite_data_ = nullptr;
  std::vector<float> raw_amplitudes_;
  std::vector<float> raw_aperiodicities_;
  std::vector<float> waveform_;
};

}  // namespace embedded
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_CORVANE_SYNTHESIZER_H_
