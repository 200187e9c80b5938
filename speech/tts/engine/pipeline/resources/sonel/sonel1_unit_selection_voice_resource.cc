/*
 * Builds a voice from two inputs: a configuration fetched from the resource manager, which chooses
 * the voice, and a data file, which holds its contents. Init() goes from cheap checks to costly
 * ones and stops at the first failure with its own message. The finished resource owns both the
 * open file and the voice mapped from it.
 */
#include "speech/tts/engine/pipeline/resources/sonel/sonel1_unit_selection_voice_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/sonel/engine/hybrid/voice_factory.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"

namespace speech {
namespace tts {

// `out` is set only after every step has succeeded. On an early return the local unique_ptr frees
// the half-built resource, the voice before the file.
Res Sonel1UnitSelectionVoiceResource::Init(
    const mirel::Params& /*params*/, const Sonel1UnitSelectionVoiceResourceParams& voice_params,
    const mirel::ResourceManager& manager, const std::string& search_path,
    std::unique_ptr<Sonel1UnitSelectionVoiceResource>* out) const {
  const TreeMapConfigResource* config = nullptr;
  Res res = manager.Get<TreeMapConfigResource>(voice_params.treemap_config_ref(), &config);
  // The manager's own status is passed on unchanged, so a missing configuration is not reported as
  // a voice failure.
  if (!res.ok()) return res;
  std::unique_ptr<Sonel1UnitSelectionVoiceResource> resource(
      new Sonel1UnitSelectionVoiceResource);
  resource->file_.reset(DataSource::Create(search_path, voice_params.data_source()));
  if (resource->file_ == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR,
               "Cannot open \"" + voice_params.data_source().path() + "\" for reading");
  }
  sonel::VoiceInfo info;
  // This reads the header and leaves the file just after it, where LoadMemoryMapped() goes on; the
  // two calls must keep this order.
  const sonel::voiceinfo::Type type = info.Load(resource->file_.get());
  if (type == sonel::voiceinfo::UNKNOWN) {
    return Res(TTS_INITIALIZATION_ERROR, "Unsupported voice type");
  }
  if (type != sonel::voiceinfo::MEMORY_MAPPED) {
    return Res(TTS_INITIALIZATION_ERROR, "Expecting memory mapped unit selection voice");
  }
  const sonel::TreeMap& tree_map = config->tree_map();
  // Tested before the factory runs, so that a missing key gets its own message and not the general
  // "Failed to manufacture".
  if (!tree_map.contains("synthesis_method")) {
    return Res(TTS_INITIALIZATION_ERROR, "Synthesis method not specified in configuration");
  }
  resource->voice_.reset(sonel::VoiceFactory::Manufacture(tree_map, true));
  if (resource->voice_ == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to manufacture unit selection voice");
  }
  // The voice reads its sections from just after the header line.
  if (!resource->voice_->LoadMemoryMapped(resource->file_.get())) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to load unit selection voice");
  }
  // A configuration the voice cannot work with (no join or target function
  // weights) is refused here, not met later by a search with zero weights.
  if (!resource->voice_->Init(tree_map, resource->voice_->attributes())) {
    // The reference points into the voice, which dies with `resource` on return; the message
    // copies the text first. A reason "x" ends the message with ": x", an empty one adds nothing.
    const std::string& reason = resource->voice_->init_error();
    return Res(TTS_INITIALIZATION_ERROR, "Failed to initialize unit selection voice" +
                                             (reason.empty() ? "" : ": " + reason));
  }
  *out = std::move(resource);
  return Res(0);
}

REGISTER_COMPOUND_RESOURCE(Sonel1UnitSelectionVoiceResource);

}  // namespace tts
}  // namespace speech
