// The builder registered as "SelectVariantsResourceBuilder" (a definition's
// class "SelectVariants"): builds one SelectVariants from the
// ClassificationModel named by classification_model_ref and the
// LexiconResource named by lexicon_ref, fetched in this order (the first
// failure returned unchanged); a failed Init is TTS_RUNTIME_ERROR "Failed to
// initialize algorithm!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/select_variants/select_variants.h"

namespace speech {
namespace tts {

class SelectVariantsResourceBuilder
    : public CompoundResource<SelectVariantsResourceBuilder, ResourceReferenceParams,
                              SelectVariants> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<SelectVariants>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_SELECT_VARIANTS_SELECT_VARIANTS_RESOURCE_BUILDER_H_
