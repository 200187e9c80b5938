/*
 * Copies the VoiceParams extension of a resource entry to the heap, logs it and hands it with a
 * status to StoreBuiltResource, whose result becomes the result of the build.
 */
#include "speech/tts/engine/pipeline/resources/voice_params_resource_builder.h"

#include <memory>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/built_resource.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"
#include "speech/tts/engine/pipeline/resources/voice_params.pb.h"

namespace speech {
namespace tts {

Res VoiceParamsResourceBuilder::Build(const std::string& name, const mirel::Params& params,
                                      const std::list<std::string>& /*search_paths*/,
                                      mirel::ResourceManager* manager) {
  std::unique_ptr<VoiceParams> value;
  // Failure is the starting state; finding the extension sets both the value and the good status,
  // so a null value goes with the error.
  Res status(speech::TTS_INITIALIZATION_ERROR, "Expected VoiceParams proto!");
  if (params.HasExtension(VoiceParams::id)) {
    value.reset(new VoiceParams(params.GetExtension(VoiceParams::id)));
    LOG(INFO) << "Voice information: " << PrintToString(*value, false, false);
    status = Res(0);
  }
  // Ownership moves on here. Storing can still fail after a good status.
  return StoreBuiltResource(name, params, status, std::move(value), "VoiceParams", manager);
}

REGISTER_CLASS(VoiceParamsResourceBuilder);

}  // namespace tts
}  // namespace speech
