/*
 * Looks up three shared resources and builds a TransliterateGrm out of them. Every lookup must
 * succeed before the algorithm is created, and the result reaches the caller only once InitGrm has
 * accepted the data.
 */
#include "speech/tts/engine/pipeline/textnorm/transliterate_grm_resource_builder.h"

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"

namespace speech {
namespace tts {

// out is assigned only on the success path, so after an error return it still holds what the
// caller put there.
Res TransliterateGrmResourceBuilder::Init(const mirel::Params& /*params*/,
                                          const ResourceReferenceParams& references,
                                          const mirel::ResourceManager& manager,
                                          const std::string& /*search_path*/,
                                          std::unique_ptr<TransliterateGrm>* out) const {
  const GrmManager* grm = nullptr;
  Res res = manager.Get<GrmManager>(references.grm_far_ref(), &grm);
  if (!res.ok()) return res;
  const EngineConfig* config = nullptr;
  res = manager.Get<EngineConfig>(references.engine_config_ref(), &config);
  if (!res.ok()) return res;
  const LexiconResource* lexicon = nullptr;
  res = manager.Get<LexiconResource>(references.lexicon_ref(), &lexicon);
  if (!res.ok()) return res;
  auto algorithm = std::make_unique<TransliterateGrm>();
  // InitGrm gets the lexicon inside the LexiconResource, not the wrapper; if it returns false, the
  // unique_ptr deletes the unfinished algorithm.
  if (!algorithm->InitGrm(config->textnorm(), *lexicon->lexicon(), *grm)) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  *out = std::move(algorithm);
  return Res(0);
}

REGISTER_CLASS(TransliterateGrmResourceBuilder);

}  // namespace tts
}  // namespace speech
