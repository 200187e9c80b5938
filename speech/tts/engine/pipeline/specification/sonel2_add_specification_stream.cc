/*
 * Runs the specification step and then, for an HMM feature set, the installed label hook, both on
 * the same target: the caller's utterance or a working copy. InitFromResources has to succeed
 * first, because ModifyUtterance takes its settings and its specification step from resource_.
 */
#include "speech/tts/engine/pipeline/specification/sonel2_add_specification_stream.h"

#include <memory>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

Res Sonel2AddSpecificationStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<Sonel2AddSpecificationResource>(
      references.add_specification_ref(), &resource_);
}

bool Sonel2AddSpecificationStream::ModifyUtterance(sonel::Utterance* utterance) const {
  const bool supra_segmental = resource_->hmm_features().is_supra_segmental();
  std::unique_ptr<sonel::Utterance> copy;
  // target points into this copy, so it has to live until the names have been read back. A failure
  // in either step returns before that, leaving the caller's syllables as they were.
  if (supra_segmental) copy = std::make_unique<sonel::Utterance>(utterance->utterance_proto());
  sonel::Utterance* target = supra_segmental ? copy.get() : utterance;
  if (!resource_->add_specification().Run(target, false)) {
    LOG(ERROR) << "Failed to add specification!";
    return false;
  }
  if (resource_->feature_set_type() == AddSpecificationResourceParams::HMM) {
    const Sonel2HmmLabelAdder add_labels = GetSonel2HmmLabelAdder();
    if (add_labels == nullptr || !add_labels(resource_->hmm_features(), target)) {
      LOG(ERROR) << "Failed to add HMM features!";
      return false;
    }
  }
  if (supra_segmental) {
    sonel::UtteranceP* proto = utterance->mutable_utterance_proto();
    const sonel::UtteranceP& worked = copy->utterance_proto();
    // Syllables are paired by index up to the shorter list: with 5 here and 4 in the copy, indices
    // 0 to 3 are updated and the fifth keeps its name.
    for (int i = 0; i < proto->syllables_size() && i < worked.syllables_size(); ++i) {
      sonel::Syllable* syllable = proto->mutable_syllables(i);
      if (worked.syllables(i).has_supra_segmental_model_name()) {
        syllable->set_supra_segmental_model_name(worked.syllables(i).supra_segmental_model_name());
      } else {
        // Clearing carries absence over too, so an earlier name does not outlive a run that set
        // none.
        syllable->clear_supra_segmental_model_name();
      }
    }
  }
  return true;
}

REGISTER_CLASS(Sonel2AddSpecificationStream);

}  // namespace tts
}  // namespace speech
