// The builder registered as "TokenizeAndClassifyGrmResourceBuilder" (a
// definition's class "TokenizeAndClassifyGrm"): builds one
// TokenizeAndClassifyGrm from the resources its ResourceReferenceParams
// name, fetched in this order: grm_far_ref (GrmManager), lexicon_ref
// (LexiconResource), engine_config_ref (EngineConfig, its textnorm part),
// utf8_utils_ref (Utf8UtilsResource), phonology_ref (Phonology). The first
// failed fetch is returned unchanged; a failed initialisation is
// TTS_RUNTIME_ERROR "Failed to initialize data!".
//
// The grammar manager is changed while the engine loads its resources: its
// look-ahead tokenizer rules are replaced by their expanded form, which every
// later user of the manager then reads.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"

namespace speech {
namespace tts {

class TokenizeAndClassifyGrmResourceBuilder
    : public CompoundResource<TokenizeAndClassifyGrmResourceBuilder, ResourceReferenceParams,
                              TokenizeAndClassifyGrm> {
 public:
  Res Init(const mirel::Params& params, const ResourceReferenceParams& references,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<TokenizeAndClassifyGrm>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TOKENIZE_AND_CLASSIFY_GRM_RESOURCE_BUILDER_H_
