// The builder registered as "VerbalizeGrmResourceBuilder" (a definition's
// class "VerbalizeGrm"): builds one VerbalizeGrm from the resources its
// ResourceReferenceParams name, fetched in this order: grm_far_ref
// (GrmManager), phonology_ref (Phonology), lexicon_ref (LexiconResource),
// engine_config_ref (EngineConfig, its textnorm part). The first failed
// fetch is returned unchanged; a failed initialisation is TTS_RUNTIME_ERROR
// "Failed to initialize algorithm!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_VERBALIZE_GRM_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_VERBALIZE_GRM_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/verbalize_grm.h"

namespace speech {
namespace tts {

class VerbalizeGrmResourceBuilder
    : public CompoundResource<VerbalizeGrmResourceBuilder, ResourceReferenceParams, VerbalizeGrm> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<VerbalizeGrm>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_VERBALIZE_GRM_RESOURCE_BUILDER_H_
