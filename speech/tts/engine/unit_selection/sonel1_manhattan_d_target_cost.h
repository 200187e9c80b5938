// speech::tts::Sonel1ManhattanDTargetCost (registered
// "Sonel1ManhattanDTargetCost"): the Manhattan target cost of a set-D voice
// on the engine-core utterance of each event. It attaches the voice's
// target features ("fast_mf") to every specification and writes the
// ranked "model_scores", "model_cutoff" and "unit_scores" (see
// manhattan_target_cost.h) for the join-cost stage, which removes the
// working data again. Parameters and diagnostics: sonel1_unit_selection_stage.h.
//
// A read fails with TTS_RUNTIME_ERROR "<name>: Failed to process proto!"
// after an ERROR line when the target features cannot be attached or the
// target cost fails (the working data is then removed); an empty
// specification stream passes unchanged.
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_MANHATTAN_D_TARGET_COST_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_MANHATTAN_D_TARGET_COST_H_

#include "speech/tts/engine/unit_selection/sonel1_unit_selection_stage.h"

namespace speech {
namespace tts {

class Sonel1ManhattanDTargetCost : public Sonel1UnitSelectionStage<sonel::DVoiceTraits> {
 public:
  Sonel1ControllerEvent* ModifyProto(const Sonel1ControllerEvent& event) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_MANHATTAN_D_TARGET_COST_H_
