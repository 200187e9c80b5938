// Case conversion for the language of a phonology, as the resource class
// "Utf8UtilsResource": a speech::tts::Utf8CaseConverter made for the
// language code of the phonology stored earlier under the entry's
// Utf8UtilsResourceParams `phonology_ref`. Stages fetch it through their
// `utf8_utils_ref`. Its only failure is the fetch of the phonology.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_UTF8_UTILS_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_UTF8_UTILS_RESOURCE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "i18n/unicode/utf8_case_converter.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/utf8_utils_resource_params.pb.h"

namespace speech {
namespace tts {

class Utf8UtilsResource
    : public CompoundResource<Utf8UtilsResource, Utf8UtilsResourceParams, Utf8UtilsResource> {
 public:
  Res Init(const mirel::Params& params, const Utf8UtilsResourceParams& utf8_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<Utf8UtilsResource>* out) const override;

  // The converter; null in the registered (empty) builder instance.
  const Utf8CaseConverter* case_converter() const { return case_converter_.get(); }

 private:
  std::unique_ptr<Utf8CaseConverter> case_converter_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_UTF8_UTILS_RESOURCE_H_
