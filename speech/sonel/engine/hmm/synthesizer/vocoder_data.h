// VocoderData: the synthesis back end of the full HMM synthesizer for one
// utterance. It owns the MLSA vocoder and one excitation of each kind,
// picks the excitation by the configured excitation type (0 aperiodicity-
// shaped, 1 cosine band-mixed, 2 pulse band-mixed, anything else the plain
// pulse-or-noise excitation) and passes frames of the spectral stream and
// the excitation to the vocoder.
//
// Calling order: Initialise once; ExcitationGenerateFirst and
// SynthesisFilterPrepare for frame 0; then, for each later frame,
// ExcitationGenerateNext and SynthesisFilterGenerateSamples. Every failure
// is logged where it happens and returned; the samples or excitation of a
// failed frame are zeros. Used by one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_VOCODER_DATA_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_VOCODER_DATA_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/sonel/engine/hmm/dsp/matrix_proxy.h"
#include "speech/sonel/engine/hmm/dsp/mlsa_vocoder.h"
#include "speech/sonel/engine/hmm/synthesizer/mixed_excitation.h"
#include "speech/sonel/engine/hmm/synthesizer/pulse_excitation.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

// The generated streams of one utterance that the back end reads, owned by
// the caller and unchanged during the utterance.
struct VocoderInputs {
  ExcitationInputs excitation;
  // One row of spectral parameters per frame; the stride is the dimension.
  MatrixProxy<float> spectrum;
  // Per-frame pole-scaling values, or null.
  const std::vector<std::vector<float>>* pole_scaling = nullptr;
};

class VocoderData {
 public:
  // Sets up the vocoder (order: the voice's cepstral model dimension minus
  // one; the MLSA filter is refused to voice types 1, 4 and 7) and the
  // excitation of excitation_type. False after "Failed to initialize
  // vocoder" or the excitation's "Failed to initialize mixed excitation
  // (voicing strength)" / "(aperiodicity)".
  bool Initialise(const MlsaVocoderParams& params, int voice_type, int order,
                  int excitation_type);

  // One frame period of excitation for frame 0 / the next frame; only the
  // aperiodicity-shaped excitation reads voiced (false: silent frame).
  bool ExcitationGenerateFirst(const VocoderInputs& inputs, float* excitation, bool voiced);
  bool ExcitationGenerateNext(const VocoderInputs& inputs, float* excitation, bool voiced);

  // Starts the filter from row 0 of the spectrum. The second form also
  // installs the pole-scaling postfilter (scale, de-emphasis, high-pass)
  // when there are per-frame values for at least two frames.
  bool SynthesisFilterPrepare(const VocoderInputs& inputs);
  bool SynthesisFilterPrepare(const VocoderInputs& inputs, float scale, bool deemphasis,
                              bool high_pass);
  // Filters one frame period of excitation through row `frame` of the
  // spectrum into samples[0 .. frame_period - 1].
  bool SynthesisFilterGenerateSamples(const VocoderInputs& inputs, unsigned frame,
                                      const float* excitation, bool voiced, int16_t* samples);

  int excitation_type() const { return excitation_type_; }
  int frame_period() const { return params_.frame_period; }

 private:
  bool Generate(const VocoderInputs& inputs, float* excitation, bool voiced, bool first);
  // Row `frame` of the spectrum copied into frame_; false when absent.
  bool LoadFrame(const VocoderInputs& inputs, unsigned frame);

  MlsaVocoderParams params_;
  int excitation_type_ = 3;
  std::unique_ptr<MlsaVocoder> mlsa_;
  PulseExcitation pulse_{0, 0};
  AperiodicMixedExcitation aperiodic_;
  CosineEmbeddedMixedExcitation cosine_;
  PulsesEmbeddedMixedExcitation pulses_;
  std::vector<float> frame_;
};

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_VOCODER_DATA_H_
