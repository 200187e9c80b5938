// hmm::embedded::HmmSynthesizerImp<Voice>: the synthesis operations of the
// embedded HMM voices (Voice is a SpecializedHmmVoiceBase). Only buffered
// synthesis exists:
//
//   CreateSynthesisState, then GenerateBuffer until the state's status is
//   finished (3) or failed (2).
//
// The models come from the voice's trees and pools as for the full voices,
// without custom models and without copy-synthesis: durations always come
// from the trees. Parameters are generated frame by frame while the
// buffers are filled (pdf2speech_converter-inl.h).
#ifndef SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_HMM_SYNTHESIZER_IMP_INL_H_
#define SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_HMM_SYNTHESIZER_IMP_INL_H_

#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/embedded_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/pdf2speech_converter-inl.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesizer_imp-inl.h"
#include "speech/sonel/engine/hmm/voice_modification/hmm_voice_modification.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/voice_conversion/voice_converter.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {

template <typename Voice>
class HmmSynthesizerImp {
 public:
  explicit HmmSynthesizerImp(const Voice& voice) : voice_(voice) {}

  // Always false: "Only buffered synthesis is supported in this mode".
  bool Synthesize(TreeMap* config, bool copycat, SynthesisOutput* output) const;
  // A new state (the caller's) with its models, unit times and pdf lists,
  // or null after an ERROR line.
  SynthesisState* CreateSynthesisState(TreeMap* config, const SpeechMorphingTransform* transform,
                                       LinguisticUtterance* utterance) const;
  // 0 at once for a finished or failed state, else up to `size` samples.
  int GenerateBuffer(int16_t* buffer, unsigned size, SynthesisState* state) const;

  // A new initialised state with checked parameters and its models, or
  // null after an ERROR line.
  std::unique_ptr<EmbeddedHmmSynthesisState> InitializeState(
      const TreeMap* config, const SpeechMorphingTransform* transform,
      const LinguisticUtterance& utterance) const;

 private:
  const Voice& voice_;
};

template <typename Voice>
bool HmmSynthesizerImp<Voice>::Synthesize(TreeMap*, bool, SynthesisOutput*) const {
  SONEL_ERROR("Only buffered synthesis is supported in this mode");
  return false;
}

template <typename Voice>
std::unique_ptr<EmbeddedHmmSynthesisState> HmmSynthesizerImp<Voice>::InitializeState(
    const TreeMap* config, const SpeechMorphingTransform* transform,
    const LinguisticUtterance& utterance) const {
  auto state = std::make_unique<EmbeddedHmmSynthesisState>(voice_, config, &utterance);
  if (!state->Initialize()) {
    SONEL_ERROR("Failed to initialize synthesis state");
    return nullptr;
  }
  if (!state->params.UpdateAndCheck(utterance)) {
    SONEL_ERROR("Failed to update and check synthesis parameters");
    return nullptr;
  }
  SynthParams* params = &state->params;
  state->converter =
      std::make_unique<VoiceConverter>(params, transform, &voice_.regression_class_mapping());
  if (!state->converter->Initialize()) {
    SONEL_ERROR("Error: !(voice_converter.Initialize())");
    return nullptr;
  }
  // The full voices' model set-up, without custom models or copy-synthesis.
  if (!hmm::HmmSynthesizerImp<Voice>(voice_).SetupModels(
          params, utterance, state->utterance_hmm, state->converter.get(), nullptr, false,
          state->use_mixed_excitation)) {
    return nullptr;
  }
  return state;
}

template <typename Voice>
SynthesisState* HmmSynthesizerImp<Voice>::CreateSynthesisState(
    TreeMap* config, const SpeechMorphingTransform* transform,
    LinguisticUtterance* utterance) const {
  if (utterance == nullptr) {
    SONEL_ERROR("Failed to setup models");
    return nullptr;
  }
  std::unique_ptr<EmbeddedHmmSynthesisState> state =
      InitializeState(config, transform, *utterance);
  if (state == nullptr) {
    SONEL_ERROR("Failed to setup models");
    return nullptr;
  }
  const SynthParams& params = state->params;
  HmmVoiceModification modification(*utterance, params, state->utterance_hmm);
  if (!modification.Init()) {
    SONEL_ERROR("Failed to initialize HMM voice modification.");
    return nullptr;
  }
  if (!modification.ModifyDurations()) {
    SONEL_ERROR("Failed to modify the durations of the models");
    return nullptr;
  }
  if (!synthesis::SetUnitTimes(*state->utterance_hmm, params, utterance)) return nullptr;
  if (!Pdf2SpeechConverter<Voice>::Initialise(state.get(), voice_, nullptr, modification)) {
    SONEL_ERROR("Failed to initialize parameter generator");
    return nullptr;
  }
  state->set_status(SYNTHESIS_NOT_STARTED);
  return state.release();
}

template <typename Voice>
int HmmSynthesizerImp<Voice>::GenerateBuffer(int16_t* buffer, unsigned size,
                                             SynthesisState* base) const {
  EmbeddedHmmSynthesisState* state = dynamic_cast<EmbeddedHmmSynthesisState*>(base);
  if (state == nullptr || buffer == nullptr) {
    SONEL_ERROR("GenerateBuffer needs a state of this synthesizer and a buffer");
    return 0;
  }
  if (state->failed() || state->finished()) return 0;
  return Pdf2SpeechConverter<Voice>::GenerateBuffered(state, buffer, size);
}

}  // namespace embedded
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_HMM_SYNTHESIZER_IMP_INL_H_
