#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"

namespace speech {
namespace sonel {

UnitSelectionVoice::~UnitSelectionVoice() = default;
UnitSelectionSynthesisState::~UnitSelectionSynthesisState() = default;

}  // namespace sonel
}  // namespace speech
