/*
 * Runs a SelectVariants owned elsewhere as a pipeline stage: InitFromResources borrows it and
 * ModifyUtterance passes each utterance to it.
 */
#include "speech/tts/engine/pipeline/textnorm/select_variants/select_variants_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res SelectVariantsStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<SelectVariants>(references.select_variants_algo_ref(),
                                                 &algorithm_);
}

bool SelectVariantsStream::ModifyUtterance(Utterance* utterance) const {
  // Needs a successful InitFromResources first, because algorithm_ is null until then.
  return algorithm_->Run(utterance);
}

REGISTER_CLASS(SelectVariantsStream);

}  // namespace tts
}  // namespace speech
