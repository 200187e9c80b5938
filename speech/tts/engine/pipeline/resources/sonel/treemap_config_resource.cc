/*
 * Builds a voice configuration by loading each listed data source into one tree map and then
 * compiling linguistic attributes from the merged result. The five-argument Init acts as a
 * factory: it leaves its own object alone and fills a new one through LoadConfig and the
 * one-argument Init. That second Init has to come last, because it reads the finished map. A
 * failure at any step returns early, and *out is left untouched.
 */
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

Res TreeMapConfigResource::Init(const mirel::Params& /*params*/,
                                const TreeMapConfigResourceParams& config_params,
                                const mirel::ResourceManager& manager,
                                const std::string& search_path,
                                std::unique_ptr<TreeMapConfigResource>* out) const {
  std::unique_ptr<TreeMapConfigResource> resource(new TreeMapConfigResource);
  for (const DataSourceParams& data_source : config_params.data_sources()) {
    Res res = resource->LoadConfig(search_path, data_source);
    if (!res.ok()) return res;
  }
  // The reference is resolved even though the result goes unused, so an entry naming an undefined
  // voice fails here. An empty reference skips the lookup and passes null on.
  const VoiceParams* voice_params = nullptr;
  if (!config_params.voice_params_ref().empty()) {
    Res res = manager.Get<VoiceParams>(config_params.voice_params_ref(), &voice_params);
    if (!res.ok()) return res;
  }
  Res res = resource->Init(voice_params);
  if (!res.ok()) return res;
  *out = std::move(resource);
  return Res(0);
}

Res TreeMapConfigResource::LoadConfig(const std::string& search_path,
                                      const DataSourceParams& data_source) {
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, data_source));
  if (file == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to open tree map data source");
  }
  if (!tree_map_.Load(file.get())) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to parse tree map data source");
  }
  return Res(0);
}

Res TreeMapConfigResource::Init(const VoiceParams* /*voice_params*/) {
  if (!linguistic_attributes_.Init(tree_map_)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize linguistic attributes!");
  }
  return Res(0);
}

REGISTER_COMPOUND_RESOURCE(TreeMapConfigResource);

}  // namespace tts
}  // namespace speech
