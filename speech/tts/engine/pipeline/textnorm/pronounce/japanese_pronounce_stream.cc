/*
 * Fetches a shared JapanesePronounce once and lets it edit each utterance in place.
 * InitFromResources must succeed before ModifyUtterance is called, because algorithm_ is null
 * until then.
 */
#include "speech/tts/engine/pipeline/textnorm/pronounce/japanese_pronounce_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res JapanesePronounceStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<JapanesePronounce>(references.japanese_pronounce_ref(),
                                                    &algorithm_);
}

bool JapanesePronounceStream::ModifyUtterance(Utterance* utterance) const {
  return algorithm_->Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(JapanesePronounceStream);

}  // namespace tts
}  // namespace speech
