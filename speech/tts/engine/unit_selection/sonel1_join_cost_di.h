// speech::tts::Sonel1JoinCostDI (registered "Sonel1JoinCostDI"): the
// unit-selection search of a set-DI voice (sonel1_join_cost_base.h).
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_DI_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_DI_H_

#include "speech/tts/engine/unit_selection/sonel1_join_cost_base.h"

namespace speech {
namespace tts {

class Sonel1JoinCostDI : public Sonel1JoinCostBase<sonel::JoinCostDI, sonel::DIVoiceTraits> {};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_SONEL1_JOIN_COST_DI_H_
