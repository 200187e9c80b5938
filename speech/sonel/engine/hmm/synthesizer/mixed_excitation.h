// The mixed excitations of the full HMM synthesizer, one frame per call:
//   PulsesEmbeddedMixedExcitation: pulses and noise mixed band by band by
//     the frame's band aperiodicities (MeEmbedded over PulsesExcitationImpl);
//   CosineEmbeddedMixedExcitation: the same over the band-limited cosine
//     pulse train (MeEmbedded over CosineExcitationImpl);
//   AperiodicMixedExcitation: the aperiodicity-shaped pitch-synchronous
//     excitation (MeApExcitation), from per-bin aperiodicities when the
//     voice has them, else from the band ones.
//
// Calling order: Initialise once, then GenerateFirst for frame 0 and
// GenerateNext for each later frame of the utterance. Each writes one frame
// period of samples; a failed frame (its error logged by the mixer) is
// zero-filled and reported as false. Used by one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_MIXED_EXCITATION_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_MIXED_EXCITATION_H_

#include <memory>
#include <vector>

#include "speech/sonel/engine/hmm/dsp/matrix_proxy.h"
#include "speech/sonel/engine/hmm/dsp/me_ap_excitation.h"
#include "speech/sonel/engine/hmm/dsp/me_embedded.h"
#include "speech/sonel/engine/hmm/dsp/me_excitation_impl.h"

namespace speech {
namespace sonel {
namespace hmm {

class HmmVoice;

namespace dsp {

// The per-utterance inputs of the excitations, owned by the caller and
// unchanged during the utterance.
struct ExcitationInputs {
  const std::vector<float>* f0 = nullptr;  // one value per frame, Hz (0 unvoiced)
  MatrixProxy<float> band_ap;              // one row of band aperiodicities per frame
  MatrixProxy<float> bin_ap;               // per-bin rows (dB); empty when the voice has none
  bool use_linear_ap = false;              // band values are linear, not dB
};

template <typename Impl>
class EmbeddedMixedExcitation {
 public:
  // False after "Failed to initialize mixed excitation" (and the mixer's
  // own line) for a rate without band filters or a frame period of 0.
  bool Initialise(const HmmVoice& voice);
  bool Initialise(int sample_rate, int frame_period);

  // Starts the utterance of inputs.f0 and writes frame 0.
  bool GenerateFirst(const ExcitationInputs& inputs, float* out);
  // Writes the next frame; false past the last aperiodicity row.
  bool GenerateNext(const ExcitationInputs& inputs, float* out);

  unsigned frame_count() const { return frame_count_; }

 private:
  std::unique_ptr<sonel::dsp::me::MeEmbedded<Impl>> me_;
  int frame_period_ = 0;
  unsigned frame_count_ = 0;
};

using PulsesEmbeddedMixedExcitation = EmbeddedMixedExcitation<sonel::dsp::me::PulsesExcitationImpl>;
using CosineEmbeddedMixedExcitation = EmbeddedMixedExcitation<sonel::dsp::me::CosineExcitationImpl>;

class AperiodicMixedExcitation {
 public:
  // False after "Failed to initialize mixed excitation" for a rate the
  // excitation cannot serve (16000 and 22050 Hz can be served).
  bool Initialise(const HmmVoice& voice);
  bool Initialise(int sample_rate, int frame_period);

  // silent suppresses the pulses and quietens the noise of the frame.
  bool GenerateFirst(const ExcitationInputs& inputs, float* out, bool silent);
  bool GenerateNext(const ExcitationInputs& inputs, float* out, bool silent);

  unsigned frame_count() const { return frame_count_; }
  // Every sample generated so far in the utterance.
  const std::vector<float>& excitation() const;

 private:
  bool Generate(const ExcitationInputs& inputs, float* out, bool silent, bool first);

  std::unique_ptr<sonel::dsp::me::MeApExcitation> me_;
  int frame_period_ = 0;
  unsigned frame_count_ = 0;
};

extern template class EmbeddedMixedExcitation<sonel::dsp::me::PulsesExcitationImpl>;
extern template class EmbeddedMixedExcitation<sonel::dsp::me::CosineExcitationImpl>;

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_MIXED_EXCITATION_H_
