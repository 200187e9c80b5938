/*
 * Scores an event's candidate units in one of two ways. Both first attach the target features;
 * then either the whole utterance is scored here, or a per-item scorer is left in the event for
 * the join-cost stage to call.
 */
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
  auto cost = std::make_shared<sonel::ManhattanTargetCost<sonel::DVoiceTraits>>(
      voice(), &config(), diagnostics());
  if (commits_as_it_goes()) {
    // Capturing the shared pointer by value keeps the cost object alive after this method returns,
    // for as long as the scorer exists.
    out->set_item_scorer(
        [cost](sonel::LinguisticItem* item) { return cost->TargetCostOfItem(item); });
    return out.release();
  }
  if (!cost->TargetCost(utterance)) {
    // A cancelled request also fails here, but without an error line.
    if (!mirel::Cancelled()) LOG(ERROR) << name() << ": the target cost failed";
    voice()->DefastifyUtterance(utterance);
    return nullptr;
  }
  return out.release();
}

REGISTER_CLASS(Sonel1ManhattanDTargetCost);

}  // namespace tts
}  // namespace speech
