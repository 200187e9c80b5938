/*
 * Sets up an utterance's state in a fixed order: the common HMM state first, then an empty
 * context, then the vocoder back end, with a failure of the common part ending it early.
 */
#include "speech/sonel/engine/hmm/embedded_synthesizer/embedded_hmm_synthesis_state.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {

void Pdf2SpeechContext::Initialize(unsigned frame_samples) {
  excitation.assign(frame_samples, 0.0f);
  pending_samples.assign(frame_samples, 0);
  next_frame = 0;
  pending_offset = 0;
}

}  // namespace embedded
}  // namespace hmm

EmbeddedHmmSynthesisState::EmbeddedHmmSynthesisState(const hmm::HmmVoice& voice,
                                                     const TreeMap* config,
                                                     const LinguisticUtterance* utterance)
    : hmm::CommonHmmSynthesisState(&voice, config, utterance) {}

bool EmbeddedHmmSynthesisState::Initialize() {
  // Dropped before anything can fail, so after a failed common initialisation the context is null,
  // not one left from an earlier call.
  context.reset();
  if (!hmm::CommonHmmSynthesisState::Initialize()) {
    SONEL_ERROR("Core HMM state initialization failed!");
    return false;
  }
  context = std::make_unique<hmm::embedded::Pdf2SpeechContext>();
  return vocoder.Initialise(params, *voice);
}

}  // namespace sonel
}  // namespace speech
