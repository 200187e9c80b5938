/*
 * Runs a token homograph resolver, found through the resource manager, over each utterance; the
 * stage neither builds nor deletes it.
 */
#include "speech/tts/engine/pipeline/textnorm/resolve_token_homographs_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res ResolveTokenHomographsStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<ResolveTokenHomographs>(
      references.resolve_token_homographs_algo_ref(), &algorithm_);
}

bool ResolveTokenHomographsStream::ModifyUtterance(Utterance* utterance) const {
  // Needs a successful InitFromResources, which sets algorithm_; the diagnostics flag is read anew
  // on each call.
  return algorithm_->Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(ResolveTokenHomographsStream);

}  // namespace tts
}  // namespace speech
