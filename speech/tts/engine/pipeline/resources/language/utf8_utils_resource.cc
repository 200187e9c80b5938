/*
 * Makes a case converter from the language code of an already stored phonology and hands it out in
 * a new resource, without opening any file.
 */
#include "speech/tts/engine/pipeline/resources/language/utf8_utils_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/tts/engine/phonology/base/phonology.h"

namespace speech {
namespace tts {

Res Utf8UtilsResource::Init(const mirel::Params& /*params*/,
                            const Utf8UtilsResourceParams& utf8_params,
                            const mirel::ResourceManager& manager,
                            const std::string& /*search_path*/,
                            std::unique_ptr<Utf8UtilsResource>* out) const {
  const Phonology* phonology = nullptr;
  Res res = manager.Get<Phonology>(utf8_params.phonology_ref(), &phonology);
  // Passes the manager's own status on, so callers can tell an unknown name from a wrong type.
  if (!res.ok()) return res;
  std::unique_ptr<Utf8UtilsResource> resource(new Utf8UtilsResource);
  // Only the language code is used; the resource keeps no pointer to the phonology.
  resource->case_converter_.reset(new Utf8CaseConverter(phonology->language()));
  *out = std::move(resource);
  return Res(0);
}

REGISTER_COMPOUND_RESOURCE(Utf8UtilsResource);

}  // namespace tts
}  // namespace speech
