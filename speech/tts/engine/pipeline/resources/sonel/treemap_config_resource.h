// The engine-core voice configuration, as the resource class
// "TreeMapConfigResource": one tree map merged from the parameter files
// named by the entry's TreeMapConfigResourceParams `data_sources` (in
// order; a later file replaces the values an earlier one set), with the
// linguistic attributes compiled from it. Engine-core stages and resources
// fetch it through their `treemap_config_ref`; both parts are read-only
// once built.
//
// Failures, all TTS_INITIALIZATION_ERROR unless fetched: "Failed to open
// tree map data source"; "Failed to parse tree map data source" (a file
// that opens but does not parse; the loader logs the line); the fetch of
// the VoiceParams named by `voice_params_ref` when that is set
// (RESOURCE_NOT_DEFINED, RESOURCE_TYPE_MISMATCH); "Failed to initialize
// linguistic attributes!" (for instance when no file sets "phone_defs").
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SONEL_TREEMAP_CONFIG_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SONEL_TREEMAP_CONFIG_RESOURCE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/treemap_config_resource_params.pb.h"
#include "speech/tts/engine/pipeline/resources/voice_params.pb.h"

namespace speech {
namespace tts {

class TreeMapConfigResource
    : public CompoundResource<TreeMapConfigResource, TreeMapConfigResourceParams,
                              TreeMapConfigResource> {
 public:
  Res Init(const mirel::Params& params, const TreeMapConfigResourceParams& config_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<TreeMapConfigResource>* out) const override;

  // Loads one parameter file into the tree map.
  Res LoadConfig(const std::string& search_path, const DataSourceParams& data_source);
  // Compiles the linguistic attributes from the tree map; the voice
  // parameters (may be null) are not used.
  Res Init(const VoiceParams* voice_params);

  const sonel::TreeMap& tree_map() const { return tree_map_; }
  const sonel::LinguisticAttributes& linguistic_attributes() const {
    return linguistic_attributes_;
  }

 private:
  sonel::TreeMap tree_map_;
  sonel::LinguisticAttributes linguistic_attributes_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SONEL_TREEMAP_CONFIG_RESOURCE_H_
