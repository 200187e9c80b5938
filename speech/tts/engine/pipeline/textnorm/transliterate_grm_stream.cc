/*
 * Fetches one algorithm during initialisation and runs it in place on each utterance, passing its
 * success flag straight back. algorithm_ starts null, so InitFromResources must succeed before
 * ModifyUtterance is called.
 */
#include "speech/tts/engine/pipeline/textnorm/transliterate_grm_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res TransliterateGrmStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<TransliterateGrm>(references.transliterate_grm_algo_ref(), &algorithm_);
}

bool TransliterateGrmStream::ModifyUtterance(Utterance* utterance) const {
  return algorithm_->Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(TransliterateGrmStream);

}  // namespace tts
}  // namespace speech
