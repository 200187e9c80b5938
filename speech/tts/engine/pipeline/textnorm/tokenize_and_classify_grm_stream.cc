/*
 * Turns each incoming Sentence into a processed Utterance, using an algorithm object obtained
 * through the resource manager. Init must succeed before ModifyProto runs, because ModifyProto
 * uses algorithm_ without a check and takes its settings from session_params_.
 */
#include "speech/tts/engine/pipeline/textnorm/tokenize_and_classify_grm_stream.h"

#include <memory>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {

Res TokenizeAndClassifyGrmStream::Init(const mirel::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  const Phonology* phonology = nullptr;
  Res res = resource_manager()->Get<Phonology>(references.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  res = resource_manager()->Get<TokenizeAndClassifyGrm>(
      references.tokenize_and_classify_grm_algo_ref(), &algorithm_);
  if (!res.ok()) return res;
  // An absent extension yields the default SessionParams here, so it is no error.
  session_params_.CopyFrom(params.GetExtension(SessionParams::id));
  return Res(0);
}

// A unique_ptr holds the utterance so that the null return frees it; on success release() passes
// ownership to the caller.
Utterance* TokenizeAndClassifyGrmStream::ModifyProto(const Sentence& sentence) const {
  auto utterance = std::make_unique<Utterance>();
  *utterance->mutable_sentence() = sentence;
  if (!algorithm_->Run(utterance.get(), session_params_.generate_diagnostics())) {
    LOG(ERROR) << "Failed to tokenize and classify utterance!";
    return nullptr;
  }
  utterance->set_id(session_params_.session_id());
  return utterance.release();
}

REGISTER_CLASS(TokenizeAndClassifyGrmStream);

}  // namespace tts
}  // namespace speech
