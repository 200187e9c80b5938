// speech::sonel::hmm::CommonHmmSynthesisState: what the whole-utterance and
// the embedded HMM synthesis states share: the voice and configuration, the
// synthesis parameters built from them, the utterance's models and the
// excitation decisions that follow from the voice type.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_COMMON_HMM_SYNTHESIS_STATE_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_COMMON_HMM_SYNTHESIS_STATE_H_

#include <memory>

#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"

namespace speech {
namespace sonel {

class LinguisticUtterance;
class TreeMap;

namespace hmm {

class HmmVoice;

class CommonHmmSynthesisState : public SynthesisState {
 public:
  // None of the three is owned; they must outlive the state. The
  // parameters are built from the voice and the configuration (a null
  // configuration counts as an empty one).
  CommonHmmSynthesisState(const HmmVoice* voice, const TreeMap* config,
                          const LinguisticUtterance* utterance);
  ~CommonHmmSynthesisState() override;

  // Makes an empty UtteranceHmm and decides the excitation from the voice
  // type. False after an ERROR line for a voice type without a known
  // excitation ("Unknown mixed excitation type defined in voice") or when a
  // mixed excitation is configured for a voice without one.
  bool Initialize();

  const HmmVoice* voice;
  const TreeMap* config;
  SynthParams params;
  const LinguisticUtterance* utterance;
  UtteranceHmm* utterance_hmm = nullptr;  // owned
  bool f0_is_frequency = false;  // else F0 values are periods in samples
  bool use_mixed_excitation = false;
  ExcitationType voice_excitation_type = kExcitationUnknown;
  bool f0_gtd = false;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_COMMON_HMM_SYNTHESIS_STATE_H_
