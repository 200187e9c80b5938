// speech::sonel::EmbeddedHmmSynthesisState: the per-utterance state of the
// embedded (frame-by-frame) HMM synthesizer, and its parameter-to-speech
// context hmm::embedded::Pdf2SpeechContext.
//
// The context keeps the utterance's per-frame pdfs and three recursive-
// least-squares streams (mel-cepstrum, log F0, band aperiodicity) that turn
// them into parameters a fixed number of frames behind their input, so no
// whole-utterance parameter matrix exists. The vocoder back end
// (hmm::dsp::embedded::VocoderData) is held by value.
//
//   EmbeddedHmmSynthesisState state(voice, config, &utterance);
//   if (!state.Initialize()) ...   // the state must not be used then
#ifndef SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_EMBEDDED_HMM_SYNTHESIS_STATE_H_
#define SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_EMBEDDED_HMM_SYNTHESIS_STATE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/hmm/core/common_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/frame_pdfs.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/vocoder_data.h"
#include "speech/sonel/engine/hmm/parameter_generator/rls_parameter_generator.h"
#include "speech/sonel/engine/hmm/pdf_pools/pdf.h"
#include "speech/sonel/engine/voice_conversion/voice_converter.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {

struct Pdf2SpeechContext {
  Pdf2SpeechContext() = default;
  Pdf2SpeechContext(const Pdf2SpeechContext&) = delete;
  Pdf2SpeechContext& operator=(const Pdf2SpeechContext&) = delete;

  // One frame of excitation and one of pending samples; nothing started,
  // nothing pending.
  void Initialize(unsigned frame_samples);

  // Frames of the utterance (one cepstral pdf entry per frame).
  unsigned num_frames() const { return static_cast<unsigned>(mcep_pdfs.size()); }

  RlsMlParameterStream mcep_stream;
  RlsMlParameterStream lf0_stream;
  RlsMlParameterStream me_stream;
  BitVector voiced;  // bit i set when frame i is voiced
  std::vector<float> excitation;  // one frame of excitation
  unsigned next_frame = 0;        // 0: not started
  std::vector<int16_t> pending_samples;  // one frame that did not fit
  unsigned pending_offset = 0;    // samples of it delivered; 0: none pending
  // (mean, precision) pairs per frame (cepstrum, aperiodicity; one list
  // per state) and per voiced frame (log F0).
  FramePdfs mcep_pdfs;
  std::vector<std::vector<OneDimPdf>> lf0_pdfs;
  FramePdfs me_pdfs;
  bool initialised = false;  // the pdf lists and streams are set up
};

}  // namespace embedded
}  // namespace hmm

class EmbeddedHmmSynthesisState : public hmm::CommonHmmSynthesisState {
 public:
  // Neither the voice nor the configuration is owned; both, and the
  // utterance, must outlive the state.
  EmbeddedHmmSynthesisState(const hmm::HmmVoice& voice, const TreeMap* config,
                            const LinguisticUtterance* utterance);
  ~EmbeddedHmmSynthesisState() override = default;

  // The common initialisation ("Core HMM state initialization failed!"),
  // then an empty context and the vocoder back end for the configured
  // excitation. False when either fails; the state must not be used then.
  bool Initialize();

  std::unique_ptr<hmm::embedded::Pdf2SpeechContext> context;
  hmm::dsp::embedded::VocoderData vocoder;
  // The voice converter the utterance's models refer to.
  std::unique_ptr<hmm::VoiceConverter> converter;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_EMBEDDED_HMM_SYNTHESIS_STATE_H_
