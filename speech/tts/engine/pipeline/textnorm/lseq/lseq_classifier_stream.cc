/*
 * Borrows a const classifier from the resource manager and runs it on the utterances it is given;
 * algorithm_ is null until InitFromResources succeeds, so ModifyUtterance must not be called
 * before that.
 */
#include "speech/tts/engine/pipeline/textnorm/lseq/lseq_classifier_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res LseqClassifierStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<LseqClassifier>(references.lseq_classifier_algo_ref(),
                                                 &algorithm_);
}

bool LseqClassifierStream::ModifyUtterance(Utterance* utterance) const {
  return algorithm_->Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(LseqClassifierStream);

}  // namespace tts
}  // namespace speech
