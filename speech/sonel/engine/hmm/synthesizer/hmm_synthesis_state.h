// speech::sonel::HmmSynthesisState: the per-utterance state of the full HMM
// synthesizer. Beside the common HMM state (voice, configuration,
// parameters, the utterance's models) it holds the parameter-to-speech
// context the parameter generation fills, the vocoder back end, and the
// progress of buffered waveform generation.
//
//   HmmSynthesisState state(voice, config, &utterance);
//   if (!state.Initialize()) ...   // the state must not be used then
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_SYNTHESIS_STATE_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_SYNTHESIS_STATE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/hmm/core/common_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/synthesizer/pdf2speech_context.h"
#include "speech/sonel/engine/hmm/synthesizer/vocoder_data.h"
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"
#include "speech/sonel/engine/voice_conversion/voice_converter.h"

namespace speech {
namespace sonel {

class HmmSynthesisState : public hmm::CommonHmmSynthesisState {
 public:
  // Neither the voice nor the configuration is owned; both, and the
  // utterance, must outlive the state.
  HmmSynthesisState(const hmm::HmmVoice& voice, const TreeMap* config,
                    const LinguisticUtterance* utterance);
  ~HmmSynthesisState() override = default;

  // The common initialisation, then an empty context and the vocoder.
  // False after "Core HMM state initialization failed!" (the context stays
  // null) or the vocoder's own error line.
  bool Initialize();

  // The vocoder's views of the generated streams of the context.
  hmm::dsp::VocoderInputs vocoder_inputs() const;
  // Frames of the sentence (0 before its parameters are laid out).
  int num_frames() const { return context == nullptr ? 0 : context->frames; }

  std::unique_ptr<hmm::Pdf2SpeechContext> context;
  hmm::dsp::VocoderData vocoder;
  // The voice conversion the models refer to.
  std::unique_ptr<hmm::VoiceConverter> converter;
  // Set once the parameters of the context are generated.
  bool parameters_ready = false;
  // When set (buffered synthesis), the models' cepstrum and
  // mixed-excitation pdfs are looked up as parameter generation reaches
  // them: setup_spectra(i) gives them to models spectra_ready .. i and
  // advances spectra_ready; false after an ERROR line.
  std::function<bool(size_t model)> setup_spectra;
  size_t spectra_ready = 0;
  // Unvoiced frames of silence models (with process_silences).
  BitVector silence;
  // One frame period of excitation.
  std::vector<float> excitation;
  // Buffered generation: the models' markup, the next frame to filter,
  // one frame of samples and how many of them were delivered (0: none
  // pending).
  std::unique_ptr<hmm::HmmVoiceModification> modification;
  int next_frame = 0;
  std::vector<int16_t> frame_samples;
  int delivered = 0;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_HMM_SYNTHESIS_STATE_H_
