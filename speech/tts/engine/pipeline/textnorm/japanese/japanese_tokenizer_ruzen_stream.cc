/*
 * Wraps each incoming sentence in an utterance and has a shared tokenizer fill it in. Init must
 * succeed before ModifyProto is called, because it sets the tokenizer pointer and the session
 * parameters that ModifyProto reads.
 */
#include "speech/tts/engine/pipeline/textnorm/japanese/japanese_tokenizer_ruzen_stream.h"

#include <memory>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {

Res JapaneseTokenizerRuzenStream::Init(const mirel::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  Res res = resource_manager()->Get<JapaneseTokenizerRuzen>(
      references.japanese_tokenizer_ruzen_ref(), &tokenizer_);
  if (!res.ok()) return res;
  session_params_.CopyFrom(params.GetExtension(SessionParams::id));
  return Res(0);
}

// The caller owns the returned utterance. On failure the result is null and the partly filled
// utterance is freed by its unique_ptr.
Utterance* JapaneseTokenizerRuzenStream::ModifyProto(const Sentence& sentence) const {
  auto utterance = std::make_unique<Utterance>();
  *utterance->mutable_sentence() = sentence;
  if (!tokenizer_->Run(utterance.get(), session_params_.generate_diagnostics())) {
    LOG(ERROR) << "Failed to tokenize sentence!" << "\n\t" << sentence.DebugString();
    return nullptr;
  }
  // Set after Run, so the tokenizer works on an utterance that does not yet carry the session id.
  utterance->set_id(session_params_.session_id());
  return utterance.release();
}

REGISTER_CLASS(JapaneseTokenizerRuzenStream);

}  // namespace tts
}  // namespace speech
