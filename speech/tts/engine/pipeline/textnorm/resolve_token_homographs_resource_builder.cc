/*
 * Builds the token homograph resolver from a grammar manager and the homograph definitions.
 * Control runs through two fetches and one initialisation, each of which can end the build with an
 * error, and the result is handed over only after all three succeed.
 */
#include "speech/tts/engine/pipeline/textnorm/resolve_token_homographs_resource_builder.h"

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/language/homograph_definitions_resource.h"

namespace speech {
namespace tts {

Res ResolveTokenHomographsResourceBuilder::Init(
    const mirel::Params& /*params*/, const ResourceReferenceParams& references,
    const mirel::ResourceManager& manager, const std::string& /*search_path*/,
    std::unique_ptr<ResolveTokenHomographs>* out) const {
  const GrmManager* grm = nullptr;
  Res res = manager.Get<GrmManager>(references.grm_far_ref(), &grm);
  if (!res.ok()) return res;
  const HomographDefinitionsResource* homographs = nullptr;
  res = manager.Get<HomographDefinitionsResource>(references.basic_homographs_ref(),
                                                  &homographs);
  if (!res.ok()) return res;
  auto algorithm = std::make_unique<ResolveTokenHomographs>();
  // Initialisation can fail even when both resources were found; the unique_ptr then frees the
  // unfinished resolver and out keeps its previous value.
  if (!algorithm->InitGrm(grm, homographs->homographs())) {
    return Res(speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!");
  }
  *out = std::move(algorithm);
  return Res(0);
}

REGISTER_CLASS(ResolveTokenHomographsResourceBuilder);

}  // namespace tts
}  // namespace speech
