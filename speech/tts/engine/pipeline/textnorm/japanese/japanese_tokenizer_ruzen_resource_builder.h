// The builder registered as "JapaneseTokenizerRuzenResourceBuilder": builds
// one JapaneseTokenizerRuzen from JapaneseTokenizerRuzenResourceParams: the
// GrmManager named by ref.grm_far_ref (its failure returned unchanged) and
// the dictionary data set `dict`, read whole. Failures:
// TTS_INITIALIZATION_ERROR "Failed to open Ruzen data source!" or "Failed to
// read Ruzen dictionary!", TTS_RUNTIME_ERROR "Failed to initialize
// algorithm!" (a data set or grammar the tokenizer refuses).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TOKENIZER_RUZEN_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TOKENIZER_RUZEN_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/textnorm/japanese/japanese_tokenizer_ruzen_resource_params.pb.h"
#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.h"

namespace speech {
namespace tts {

class JapaneseTokenizerRuzenResourceBuilder
    : public CompoundResource<JapaneseTokenizerRuzenResourceBuilder,
                              JapaneseTokenizerRuzenResourceParams, JapaneseTokenizerRuzen> {
 public:
  Res Init(const mirel::Params& params, const JapaneseTokenizerRuzenResourceParams& resource_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<JapaneseTokenizerRuzen>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_JAPANESE_JAPANESE_TOKENIZER_RUZEN_RESOURCE_BUILDER_H_
