// The builder registered as "TransliterateGrmResourceBuilder" (a
// definition's class "TransliterateGrm"): builds one TransliterateGrm from
// the resources its ResourceReferenceParams name, fetched in this order:
// grm_far_ref (GrmManager), engine_config_ref (EngineConfig, its textnorm
// part), lexicon_ref (LexiconResource). The first failed fetch is returned
// unchanged; a failed initialisation is TTS_RUNTIME_ERROR "Failed to
// initialize algorithm!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TRANSLITERATE_GRM_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TRANSLITERATE_GRM_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/transliterate_grm.h"

namespace speech {
namespace tts {

class TransliterateGrmResourceBuilder
    : public CompoundResource<TransliterateGrmResourceBuilder, ResourceReferenceParams, TransliterateGrm> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<TransliterateGrm>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TRANSLITERATE_GRM_RESOURCE_BUILDER_H_
