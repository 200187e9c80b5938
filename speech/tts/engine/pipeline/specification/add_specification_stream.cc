/*
 * Adds specifications to an utterance in three steps that depend on each other: create the stream
 * of specifications, calculate the features of each, and with an HMM feature set label them. The
 * resource looked up in InitFromResources supplies the step, the stream type and the features, so
 * that call must succeed before ModifyUtterance runs.
 */
#include "speech/tts/engine/pipeline/specification/add_specification_stream.h"

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/hmm/labels/hmm_label_generator.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {

Res AddSpecificationStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<AddSpecificationResource>(references.add_specification_ref(),
                                                           &resource_);
}

bool AddSpecificationStream::ModifyUtterance(Utterance* utterance) const {
  const Specification::Type type = resource_->specification_type();
  // AddSpecification::Run, with the request's cancel seen between
  // specifications (a long sentence's features take tens of milliseconds).
  const AddSpecification& add_specification = resource_->add_specification();
  bool added = add_specification.AddSpecificationStream(utterance, type, false);
  // The size is taken after the specifications are added; when adding fails it is 0 and the loop
  // is skipped.
  const int size = added ? SpecificationHelper(*utterance, type).Size() : 0;
  for (int i = 0; added && i < size; ++i) {
    // Returning here leaves the utterance with features on its first `i` specifications and none
    // calculated for the rest.
    if (mirel::Cancelled()) return false;
    added = add_specification.CalculateFeatures(utterance, type, i);
  }
  if (!added) {
    LOG(ERROR) << "Failed to add specification!";
    return false;
  }
  if (resource_->feature_set_type() == AddSpecificationResourceParams::HMM &&
      !HmmLabelGenerator::Add(resource_->hmm_features(), type, utterance)) {
    LOG(ERROR) << "Failed to add HMM features!";
    return false;
  }
  return true;
}

REGISTER_CLASS(AddSpecificationStream);

}  // namespace tts
}  // namespace speech
