/*
 * Fetches the phonology and then the PronounceGrm, stopping at the first error, and runs the
 * algorithm on each utterance in place. ModifyUtterance needs a successful InitFromResources,
 * because algorithm_ is null until the second fetch.
 */
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_grm_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res PronounceGrmStream::InitFromResources(const ResourceReferenceParams& references) {
  Res res = resource_manager()->Get<Phonology>(references.phonology_ref(), &phonology_);
  if (!res.ok()) return res;
  return resource_manager()->Get<PronounceGrm>(references.pronounce_grm_algo_ref(), &algorithm_);
}

bool PronounceGrmStream::ModifyUtterance(Utterance* utterance) const {
  return algorithm_->Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(PronounceGrmStream);

}  // namespace tts
}  // namespace speech
