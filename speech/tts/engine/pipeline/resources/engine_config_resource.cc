/*
 * Merges the text of a command-line flag into an engine configuration that has been read, and
 * registers the builder for such resources.
 */
#include "speech/tts/engine/pipeline/resources/engine_config_resource.h"

#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"

BASE_DEFINE_string(engine_config_overrides, "",
                   "An engine config proto in text format to be merged with the final result of "
                   "the engine config factory. Note that repeated fields will be added, not "
                   "overwritten.");

namespace speech {
namespace tts {

Res EngineConfigResource::InitImpl() {
  const std::string& overrides = FLAGS_engine_config_overrides;
  if (overrides.empty()) return Res(0);
  // Merging keeps the file's values, where parsing would clear them first. A failed merge can
  // leave message_ partly changed, hence the error.
  if (!google::protobuf::TextFormat::MergeFromString(overrides, message_.get())) {
    return Res(speech::TTS_RUNTIME_ERROR, "Could not merge engine overrides into engine config.");
  }
  return Res(0);
}

REGISTER_CLASS(EngineConfigResourceBuilder);

}  // namespace tts
}  // namespace speech
