/*
 * Registers the set-DI join-cost stage so that pipeline definitions can create it by class name.
 */
#include "speech/tts/engine/unit_selection/sonel1_join_cost_di.h"

#include "speech/mirel3/core/object_registry.h"

namespace speech {
namespace tts {

REGISTER_CLASS(Sonel1JoinCostDI);

}  // namespace tts
}  // namespace speech
