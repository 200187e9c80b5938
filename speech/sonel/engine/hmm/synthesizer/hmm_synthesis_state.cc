/*
 * Sets up the per-utterance state, the common part first and then context, buffers and vocoder,
 * and lends the context's generated streams to the vocoder as pointers.
 */
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesis_state.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"

namespace speech {
namespace sonel {

HmmSynthesisState::HmmSynthesisState(const hmm::HmmVoice& voice, const TreeMap* config,
                                     const LinguisticUtterance* utterance)
    : hmm::CommonHmmSynthesisState(&voice, config, utterance) {}

bool HmmSynthesisState::Initialize() {
  // Dropped before the common initialisation, so a repeated call that fails there leaves no
  // earlier context and num_frames() gives 0.
  context.reset();
  parameters_ready = false;
  if (!hmm::CommonHmmSynthesisState::Initialize()) {
    SONEL_ERROR("Core HMM state initialization failed!");
    return false;
  }
  context = std::make_unique<hmm::Pdf2SpeechContext>();
  // A frame period of 80 gives 80 zeros; zero or a negative period still gives one element, and
  // frame_samples takes the same size.
  excitation.assign(params.frame_period > 0 ? params.frame_period : 1, 0.0f);
  frame_samples.assign(excitation.size(), 0);
  return vocoder.Initialise(params.ToMlsaVocoderParams(), voice->voice_type(),
                            voice->GetCepstralOrder(), params.excitation_type);
}

hmm::dsp::VocoderInputs HmmSynthesisState::vocoder_inputs() const {
  hmm::dsp::VocoderInputs inputs;
  if (context == nullptr) return inputs;
  // The views copy no stream data, so they must not be used after the context is replaced.
  const hmm::Pdf2SpeechContext& c = *context;
  inputs.excitation.f0 = &c.f0;
  inputs.excitation.use_linear_ap = params.use_linear_ap;
  if (use_mixed_excitation && c.me_parameters != nullptr) {
    inputs.excitation.band_ap.data = c.me_parameters;
    inputs.excitation.band_ap.stride = static_cast<unsigned>(c.me.static_size);
    inputs.excitation.band_ap.rows = static_cast<unsigned>(c.frames);
  }
  inputs.spectrum.data = c.mcep_parameters;
  inputs.spectrum.stride = static_cast<unsigned>(c.mcep.static_size);
  inputs.spectrum.rows = static_cast<unsigned>(c.frames);
  // Without frame factors, pole_scaling keeps its default.
  if (!c.mcep.frame_factors.empty()) inputs.pole_scaling = &c.mcep.frame_factors;
  return inputs;
}

}  // namespace sonel
}  // namespace speech
