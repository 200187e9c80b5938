/*
 * Sets up one transliterator, held by value, from the grammar manager it fetches, then runs that
 * same object on the utterances it is given, so InitFromResources must succeed before
 * ModifyUtterance is called.
 */
#include "speech/tts/engine/pipeline/textnorm/japanese/japanese_transliterator_stream.h"

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res JapaneseTransliteratorStream::InitFromResources(const ResourceReferenceParams& references) {
  const GrmManager* grm = nullptr;
  Res res = resource_manager()->Get<GrmManager>(references.grm_far_ref(), &grm);
  if (!res.ok()) return res;
  if (!transliterator_.InitGrm(*grm)) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  return Res(0);
}

// Run's result is passed on, and the session's diagnostics flag goes in with the utterance.
bool JapaneseTransliteratorStream::ModifyUtterance(Utterance* utterance) const {
  return transliterator_.Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(JapaneseTransliteratorStream);

}  // namespace tts
}  // namespace speech
