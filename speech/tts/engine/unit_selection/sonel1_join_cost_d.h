// speech::tts::Sonel1JoinCostD (registered "Sonel1JoinCostD"): the
// unit-selection search of a set-D voice (sonel1_join_cost_base.h).
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_D_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_D_H_

#include "speech/tts/engine/unit_selection/sonel1_join_cost_base.h"

namespace speech {
namespace tts {

class Sonel1JoinCostD : public Sonel1JoinCostBase<sonel::JoinCostD, sonel::DVoiceTraits> {};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_D_H_
