/*
 * Turns a voice file and a configuration tree into a loaded HMM voice stored together with its
 * open file. The registered path enters through Init, which only resolves the configuration
 * reference and passes the rest to the static Load, so direct callers of Load go through the same
 * checks. Load works in a fixed order (open, header type, voice class, contents, settings) and
 * returns at the first step that fails.
 */
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/synthesizer_common/abstract_voice_factory.h"
#include "speech/sonel/engine/synthesizer/voice_info.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"

namespace speech {
namespace tts {

bool HmmVoiceResource::IsEmbedded(const sonel::TreeMap& config) {
  if (!config.contains("synthesis_method")) return false;
  // The key being present does not prove that it holds a string, so the value and its text are
  // both tested for null; either one being null counts as not embedded.
  const sonel::Val* method = config.GetVal("synthesis_method");
  const std::string* text = method == nullptr ? nullptr : method->string_value();
  return text != nullptr && *text == "embedded_hmm";
}

Res HmmVoiceResource::Load(const sonel::TreeMap& config, const std::string& search_path,
                           const DataSourceParams& data_source,
                           std::unique_ptr<HmmVoiceResource>* out) {
  const bool embedded = IsEmbedded(config);
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, data_source));
  if (file == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR,
               "Cannot open \"" + data_source.path() + "\" for reading");
  }
  const sonel::voiceinfo::Type type = sonel::VoiceInfo().Load(file.get());
  if (type != sonel::voiceinfo::HMM && type != sonel::voiceinfo::COMPRESSED_HMM) {
    return Res(TTS_INITIALIZATION_ERROR, "Expecting HMM voice");
  }
  std::unique_ptr<sonel::hmm::HmmVoice> voice(
      embedded ? sonel::hmm::ManufactureEmbeddedVoice(file.get())
               : sonel::hmm::ManufactureFullVoice(file.get()));
  if (voice == nullptr) return Res(TTS_INITIALIZATION_ERROR, "Failed to manufacture HMM voice");
  // Has to come before the settings check below, which builds SynthParams from the voice as well
  // as from the configuration.
  if (!voice->Load(file.get(), nullptr)) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to load HMM voice");
  }
  // Every request checks its settings again (they may change them), but
  // a configuration no request could use is refused here.
  if (!sonel::hmm::SynthParams(*voice, config).Check()) {
    return Res(TTS_INITIALIZATION_ERROR,
               "The voice configuration holds a synthesis setting out of range");
  }
  // Reached only once every check has passed. An earlier return destroys the local voice first and
  // the file after it, the reverse of their declaration, which is the order the class keeps for
  // its members too.
  std::unique_ptr<HmmVoiceResource> resource(new HmmVoiceResource);
  resource->file_ = std::move(file);
  resource->voice_ = std::move(voice);
  *out = std::move(resource);
  return Res(0);
}

Res HmmVoiceResource::Init(const mirel::Params& /*params*/,
                           const HmmVoiceResourceParams& hmm_params,
                           const mirel::ResourceManager& manager, const std::string& search_path,
                           std::unique_ptr<HmmVoiceResource>* out) const {
  const TreeMapConfigResource* config = nullptr;
  Res res = manager.Get<TreeMapConfigResource>(hmm_params.treemap_config_ref(), &config);
  if (!res.ok()) return res;
  return Load(config->tree_map(), search_path, hmm_params.data_source(), out);
}

REGISTER_COMPOUND_RESOURCE(HmmVoiceResource);

}  // namespace tts
}  // namespace speech
