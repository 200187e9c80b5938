/*
 * Collects a grammar manager, a phonology and a lexicon, initialises the stream's own classifier
 * with them, and then passes each utterance to that classifier. Nothing is classified during
 * initialisation, but a failure there surfaces before any utterance is read.
 */
#include "speech/tts/engine/pipeline/textnorm/classify_grm_stream.h"

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"

namespace speech {
namespace tts {

Res ClassifyGrmStream::InitFromResources(const ResourceReferenceParams& references) {
  const GrmManager* grm = nullptr;
  Res res = resource_manager()->Get<GrmManager>(references.grm_far_ref(), &grm);
  if (!res.ok()) return res;
  const Phonology* phonology = nullptr;
  res = resource_manager()->Get<Phonology>(references.phonology_ref(), &phonology);
  if (!res.ok()) return res;
  const LexiconResource* lexicon = nullptr;
  res = resource_manager()->Get<LexiconResource>(references.lexicon_ref(), &lexicon);
  if (!res.ok()) return res;
  // Reached only with all three fetches successful, so lexicon can be dereferenced here. The
  // classifier gets the lexicon inside the resource, not the resource wrapper.
  if (!algorithm_.InitGrm(grm, phonology, lexicon->lexicon())) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  return Res(0);
}

bool ClassifyGrmStream::ModifyUtterance(Utterance* utterance) const {
  return algorithm_.Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(ClassifyGrmStream);

}  // namespace tts
}  // namespace speech
