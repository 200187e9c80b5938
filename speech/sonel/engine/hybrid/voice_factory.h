// speech::sonel::VoiceFactory: makes the unit-selection voice a voice
// configuration asks for, from its "synthesis_method",
// "target_cost_method", "cost_function_set" and "prosody_method" (all four
// required):
//
//   fast = false: "manhattan" gives the flexible build-time voice;
//   fast = true:  "unit_selection" with "manhattan", or "hmm" with prosody
//                 method "unit_selection", gives the D or DI synthesis voice
//                 of the cost-function set.
//
// Every other combination is refused with an ERROR line naming it (the
// Velkor target cost is not built on the device). A made voice is given
// Initialize(config); a voice that fails it is discarded.
#ifndef SPEECH_SONEL_ENGINE_HYBRID_VOICE_FACTORY_H_
#define SPEECH_SONEL_ENGINE_HYBRID_VOICE_FACTORY_H_

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"

namespace speech {
namespace sonel {

class VoiceFactory {
 public:
  // A new voice owned by the caller, or null after an ERROR line.
  static UnitSelectionVoice* Manufacture(const TreeMap& config, bool fast);
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HYBRID_VOICE_FACTORY_H_
