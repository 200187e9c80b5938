// The builder registered as "JapanesePronounceResourceBuilder" (class word
// "JapanesePronounce"): builds one JapanesePronounce from the parameter
// extension JapanesePronounceResourceParams: the Phonology named by
// ref.phonology_ref and the mora table file `mora_phonemes`.
//
// Failures: no `ref`, TTS_RUNTIME_ERROR "Resource references not found!";
// the phonology's fetch error unchanged; TTS_INITIALIZATION_ERROR "Failed to
// open mora phonemes table!", "Failed to load mora phonemes table!" or
// "Failed to initialize the algorithm!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_RESOURCE_BUILDER_H_

#include <memory>
#include <string>

#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/textnorm/pronounce/japanese_pronounce_resource_params.pb.h"
#include "speech/tts/engine/textnorm/pronounce/japanese_pronounce.h"

namespace speech {
namespace tts {

class JapanesePronounceResourceBuilder
    : public CompoundResource<JapanesePronounceResourceBuilder, JapanesePronounceResourceParams,
                              JapanesePronounce> {
 public:
  Res Init(const mirel::Params& params, const JapanesePronounceResourceParams& japanese_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<JapanesePronounce>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_RESOURCE_BUILDER_H_
