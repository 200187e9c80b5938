// speech::tts::Sonel1VelkorTargetCost (registered "Sonel1VelkorTargetCost"):
// the Velkor target cost (velkor_target_cost.h) of a DI voice scored through
// the HMM voice of the same speaker, on the engine-core utterance of each
// event. It attaches the DI voice's target features ("fast_mf", for the
// join-cost stage that follows and removes them) and writes the ranked
// "model_scores", "model_cutoff" and empty "unit_scores" of every
// specification from its "hmm_label". Parameters and diagnostics:
// sonel1_unit_selection_stage.h, with the set-DI voice resource named by
// sonel1_usel_voice_ref; the Velkor voice comes from the
// Sonel1VelkorVoiceResource named by sonel1_velkor_voice_ref, since the
// voice factory makes no voice of that kind. Init fails with
// TTS_INITIALIZATION_ERROR "<name>: the Velkor voice does not describe the
// unit-selection voice" when the two name different DI voices.
//
// A read fails with TTS_RUNTIME_ERROR "<name>: Failed to process proto!"
// after an ERROR line when the target features cannot be attached or the
// target cost fails (the working data is then removed); an item without
// "hmm_label" fails alone; an empty specification stream passes unchanged.
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_VELKOR_TARGET_COST_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_VELKOR_TARGET_COST_H_

#include "speech/tts/engine/pipeline/resources/velkor/sonel1_velkor_voice_resource.h"
#include "speech/tts/engine/unit_selection/sonel1_unit_selection_stage.h"

namespace speech {
namespace tts {

class Sonel1VelkorTargetCost : public Sonel1UnitSelectionStage<sonel::DIVoiceTraits> {
 public:
  Res Init(const mirel::Params& params) override;
  Sonel1ControllerEvent* ModifyProto(const Sonel1ControllerEvent& event) const override;

 private:
  const Sonel1VelkorVoiceResource* velkor_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_VELKOR_TARGET_COST_H_
