/*
 * Builds the simple homograph resolver from two resources that it asks the manager for. Each fetch
 * must succeed before its pointer is used, and the finished resolver is moved to the caller only
 * at the end.
 */
#include "speech/tts/engine/pipeline/textnorm/resolve_homographs_simple_resource_builder.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/language/homograph_definitions_resource.h"
#include "speech/tts/engine/pipeline/resources/language/utf8_utils_resource.h"

namespace speech {
namespace tts {

Res ResolveHomographsSimpleResourceBuilder::Init(
    const mirel::Params& /*params*/, const ResourceReferenceParams& references,
    const mirel::ResourceManager& manager, const std::string& /*search_path*/,
    std::unique_ptr<ResolveHomographsSimple>* out) const {
  const HomographDefinitionsResource* homographs = nullptr;
  Res res = manager.Get<HomographDefinitionsResource>(references.basic_homographs_ref(),
                                                       &homographs);
  if (!res.ok()) return res;
  const Utf8UtilsResource* utf8 = nullptr;
  res = manager.Get<Utf8UtilsResource>(references.utf8_utils_ref(), &utf8);
  if (!res.ok()) return res;
  auto algorithm = std::make_unique<ResolveHomographsSimple>();
  // The resolver is initialised from objects reached through the manager's resources. Nothing has
  // been written to out so far, so an early return above leaves the caller's pointer as it was.
  algorithm->Init(homographs->homographs(), utf8->case_converter());
  *out = std::move(algorithm);
  return Res(0);
}

REGISTER_CLASS(ResolveHomographsSimpleResourceBuilder);

}  // namespace tts
}  // namespace speech
