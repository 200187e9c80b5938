// The builder registered as "ResolveHomographsSimpleResourceBuilder" (a
// definition's class "ResolveHomographsSimple"): builds one
// ResolveHomographsSimple from the HomographDefinitionsResource under
// basic_homographs_ref and the case converter of the Utf8UtilsResource under
// utf8_utils_ref, fetched in that order; the first failed fetch is returned
// unchanged.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_HOMOGRAPHS_SIMPLE_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_HOMOGRAPHS_SIMPLE_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_homographs_simple.h"

namespace speech {
namespace tts {

class ResolveHomographsSimpleResourceBuilder
    : public CompoundResource<ResolveHomographsSimpleResourceBuilder, ResourceReferenceParams,
                              ResolveHomographsSimple> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<ResolveHomographsSimple>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_HOMOGRAPHS_SIMPLE_RESOURCE_BUILDER_H_
