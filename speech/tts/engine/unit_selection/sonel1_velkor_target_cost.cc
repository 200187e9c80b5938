/*
 * Scores an event's specifications with the Velkor cost, either at once or one by one through a
 * scorer left on the event. Init must succeed first, since it binds the voice that ModifyProto
 * reads; each event then gets its own cost object.
 */
#include "speech/tts/engine/unit_selection/sonel1_velkor_target_cost.h"

#include <memory>
#include <string>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_target_cost.h"

namespace speech {
namespace tts {

Res Sonel1VelkorTargetCost::Init(const mirel::Params& params) {
  Res res = Sonel1UnitSelectionStage<sonel::DIVoiceTraits>::Init(params);
  if (!res.ok()) return res;
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  res = this->resource_manager()->template Get<Sonel1VelkorVoiceResource>(
      references.sonel1_velkor_voice_ref(), &velkor_);
  if (!res.ok()) return res;
  // Compares identity, not content: a second loaded copy of the same DI voice is refused too.
  if (velkor_->di_voice() != voice()) {
    const std::string message =
        name() + ": the Velkor voice does not describe the unit-selection voice";
    LOG(ERROR) << message;
    return Res(speech::TTS_INITIALIZATION_ERROR, message);
  }
  return Res(0);
}

Sonel1ControllerEvent* Sonel1VelkorTargetCost::ModifyProto(
    const Sonel1ControllerEvent& event) const {
  // The copied event shares its utterance with the input, so features and scores written below
  // show there as well.
  auto out = std::make_unique<Sonel1ControllerEvent>(event);
  sonel::LinguisticUtterance* utterance = out->utterance().get();
  if (utterance->specifications()->head() == nullptr) return out.release();
  if (!voice()->FastifyUtterance(utterance, &attributes())) {
    LOG(ERROR) << name() << ": failed to attach the target features";
    return nullptr;
  }
  auto cost = std::make_shared<sonel::VelkorTargetCost>(velkor_->voice(), &config(), diagnostics());
  if (commits_as_it_goes()) {
    // Capturing the shared_ptr keeps the cost alive after this call returns; no item has been
    // scored yet.
    out->set_item_scorer(
        [cost](sonel::LinguisticItem* item) { return cost->TargetCostOfItem(item); });
    return out.release();
  }
  if (!cost->TargetCost(utterance)) {
    // Cancellation skips only the log line; cleanup and the null result still follow.
    if (!mirel::Cancelled()) LOG(ERROR) << name() << ": the target cost failed";
    voice()->DefastifyUtterance(utterance);
    return nullptr;
  }
  return out.release();
}

REGISTER_CLASS(Sonel1VelkorTargetCost);

}  // namespace tts
}  // namespace speech
