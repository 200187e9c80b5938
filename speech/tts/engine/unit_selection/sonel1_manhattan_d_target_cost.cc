#include "speech/tts/engine/unit_selection/sonel1_manhattan_d_target_cost.h"

#include <memory>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/unit_selection/cost_functions/manhattan_target_cost.h"

namespace speech {
namespace tts {

Sonel1ControllerEvent* Sonel1ManhattanDTargetCost::ModifyProto(
    const Sonel1ControllerEvent& event) const {
  auto out = std::make_unique<Sonel1ControllerEvent>(event);
  sonel::LinguisticUtterance* utterance = out->utterance().get();
  if (utterance->specifications()->head() == nullptr) return out.release();
  if (!voice()->FastifyUtterance(utterance, &attributes())) {
    LOG(ERROR) << name() << ": failed to attach the target features";
    return nullptr;
  }
  sonel::ManhattanTargetCost<sonel::DVoiceTraits> cost(voice(), &config(), diagnostics());
  if (!cost.TargetCost(utterance)) {
    if (!mirel::Cancelled()) LOG(ERROR) << name() << ": the target cost failed";
    voice()->DefastifyUtterance(utterance);
    return nullptr;
  }
  return out.release();
}

REGISTER_CLASS(Sonel1ManhattanDTargetCost);

}  // namespace tts
}  // namespace speech
