/*
 * Passes utterances to a resolver looked up by name at initialisation; the stage holds just a
 * pointer to it and does not delete it.
 */
#include "speech/tts/engine/pipeline/textnorm/resolve_homographs_simple_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res ResolveHomographsSimpleStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<ResolveHomographsSimple>(
      references.resolve_homographs_simple_algo_ref(), &algorithm_);
}

bool ResolveHomographsSimpleStream::ModifyUtterance(Utterance* utterance) const {
  // InitFromResources must have succeeded first, because algorithm_ is null until then.
  return algorithm_->Run(utterance);
}

REGISTER_CLASS(ResolveHomographsSimpleStream);

}  // namespace tts
}  // namespace speech
