/*
 * Adapts a rewriter that works on utterances to a stream of sentences. Init gathers the grammar,
 * the engine configuration and the session settings and must succeed before ModifyProto runs;
 * ModifyProto then wraps a sentence, rewrites it and returns a new one.
 */
#include "speech/tts/engine/pipeline/textnorm/rewrite_grm_stream.h"

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

Res RewriteGrmStream::Init(const mirel::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  const GrmManager* grm = nullptr;
  Res res = resource_manager()->Get<GrmManager>(references.grm_far_ref(), &grm);
  if (!res.ok()) return res;
  const EngineConfig* config = nullptr;
  res = resource_manager()->Get<EngineConfig>(references.engine_config_ref(), &config);
  if (!res.ok()) return res;
  // Copied, since ModifyProto reads these settings after Init has returned.
  session_params_.CopyFrom(params.GetExtension(SessionParams::id));
  if (!rewrite_.InitGrm(config->textnorm(), grm)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize rewrite!");
  }
  return Res(0);
}

Sentence* RewriteGrmStream::ModifyProto(const Sentence& sentence) const {
  Utterance scratch;
  *scratch.mutable_sentence() = sentence;
  // Text the grammar rejects need not end here: the tests show it kept unchanged while the stage
  // still delivers the sentence.
  if (!rewrite_.Run(&scratch, session_params_.generate_diagnostics())) {
    LOG(ERROR) << "Failed to rewrite input!";
    return nullptr;
  }
  // A heap copy, because scratch ends with this call; the receiver takes ownership.
  return new Sentence(scratch.sentence());
}

REGISTER_CLASS(RewriteGrmStream);

}  // namespace tts
}  // namespace speech
