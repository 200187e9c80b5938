// VoiceParamsResourceBuilder: stores the VoiceParams written into a
// "VoiceParams" resource entry (its parameter extension) as they are, for
// the stages and resources that name them in a voice_params_ref.
//
// Failures: TTS_INITIALIZATION_ERROR "Expected VoiceParams proto!" without
// the extension, and those of storing (built_resource.h).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_VOICE_PARAMS_RESOURCE_BUILDER_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_VOICE_PARAMS_RESOURCE_BUILDER_H_

#include <list>
#include <string>

#include "base/res.h"
#include "speech/mirel3/resource/resource_builder.h"

namespace speech {
namespace tts {

class VoiceParamsResourceBuilder : public mirel::ResourceBuilder {
 public:
  // Copies the extension, logs it ("Voice information: " and its text) and
  // stores the copy under `name`. The search paths are not used.
  Res Build(const std::string& name, const mirel::Params& params,
            const std::list<std::string>& search_paths, mirel::ResourceManager* manager) override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_VOICE_PARAMS_RESOURCE_BUILDER_H_
