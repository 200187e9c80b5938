// The builder registered as "ResolveTokenHomographsResourceBuilder" (a
// definition's class "ResolveTokenHomographs"): builds one
// ResolveTokenHomographs from the GrmManager under grm_far_ref and the
// HomographDefinitionsResource under basic_homographs_ref, fetched in that
// order; the first failed fetch is returned unchanged, a failed
// initialisation is TTS_RUNTIME_ERROR "Failed to initialize algorithm!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_TOKEN_HOMOGRAPHS_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_TOKEN_HOMOGRAPHS_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_token_homographs.h"

namespace speech {
namespace tts {

class ResolveTokenHomographsResourceBuilder
    : public CompoundResource<ResolveTokenHomographsResourceBuilder, ResourceReferenceParams,
                              ResolveTokenHomographs> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<ResolveTokenHomographs>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_RESOLVE_TOKEN_HOMOGRAPHS_RESOURCE_BUILDER_H_
