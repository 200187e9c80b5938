/*
 * Looks up the verbalizer once, then lets it edit each utterance in place; its boolean result
 * becomes the stream's own. ModifyUtterance relies on the pointer that a successful
 * InitFromResources leaves behind.
 */
#include "speech/tts/engine/pipeline/textnorm/verbalize_grm_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res VerbalizeGrmStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<VerbalizeGrm>(references.verbalize_grm_algo_ref(), &algorithm_);
}

bool VerbalizeGrmStream::ModifyUtterance(Utterance* utterance) const {
  return algorithm_->Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(VerbalizeGrmStream);

}  // namespace tts
}  // namespace speech
