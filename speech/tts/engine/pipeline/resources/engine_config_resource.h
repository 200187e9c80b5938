// The engine configuration of a voice: an EngineConfig read from the data
// file of an "EngineConfig" resource entry (binary or text format), with the
// text of the flag engine_config_overrides merged over it, so that a
// deployment can change single values without editing the file. A repeated
// field named in the overrides gets their elements appended; a singular
// field or sub-message named in them replaces or merges into the file's.
//
// Failures: those of ProtoResourceBuilder, and TTS_RUNTIME_ERROR "Could not
// merge engine overrides into engine config." when the overrides do not
// parse as an EngineConfig in text format (nothing is stored).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ENGINE_CONFIG_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ENGINE_CONFIG_RESOURCE_H_

#include <string>

#include "base/commandlineflags.h"
#include "base/res.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/pipeline/resources/proto_resource.h"

// The text merged into every engine configuration loaded (empty: none).
BASE_DECLARE_string(engine_config_overrides);

namespace speech {
namespace tts {

class EngineConfigResource : public ProtoResource<EngineConfig> {
 public:
  // Merges the overrides flag into the configuration read.
  Res InitImpl() override;
};

class EngineConfigResourceBuilder : public ProtoResourceBuilder<EngineConfigResource> {
 public:
  EngineConfigResourceBuilder() : ProtoResourceBuilder("EngineConfig") {}
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ENGINE_CONFIG_RESOURCE_H_
