// Sonel1UnitSelectionVoiceResource: a memory-mapped unit-selection voice
// (set D or DI) for the pipeline, built by its own compound builder
// "Sonel1UnitSelectionVoiceResourceResourceBuilder" from
//
//   resource { name: 'usel' classname: 'Sonel1UnitSelectionVoiceResource'
//     params { [speech.tts.Sonel1UnitSelectionVoiceResourceParams.id] {
//       data_source { path: 'voice.bin' type: MEMORY }
//       treemap_config_ref: 'config' } } }
//
// The voice configuration (TreeMapConfigResource) chooses the voice
// (VoiceFactory::Manufacture with fast = true); the voice is mapped from the
// file, so the resource keeps the file open for the voice's life. Both are
// read-only once built.
//
// Failures, TTS_INITIALIZATION_ERROR unless fetched: "Cannot open \"path\"
// for reading", "Unsupported voice type" (no voice header), "Expecting
// memory mapped unit selection voice" (another voice type), "Synthesis
// method not specified in configuration", "Failed to manufacture unit
// selection voice", "Failed to load unit selection voice" (a file that is
// not addressable in memory, or whose records fail the load checks),
// "Failed to initialize unit selection voice" (the voice refused the
// configuration, e.g. without "join_function" or "target_function"; its
// reason is the engine-core ERROR line before).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SONEL_SONEL1_UNIT_SELECTION_VOICE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SONEL_SONEL1_UNIT_SELECTION_VOICE_RESOURCE_H_

#include <memory>
#include <string>

#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel1_unit_selection_voice_resource_params.pb.h"

namespace speech {
namespace tts {

class Sonel1UnitSelectionVoiceResource
    : public CompoundResource<Sonel1UnitSelectionVoiceResource,
                              Sonel1UnitSelectionVoiceResourceParams,
                              Sonel1UnitSelectionVoiceResource> {
 public:
  Res Init(const mirel::Params& params, const Sonel1UnitSelectionVoiceResourceParams& voice_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<Sonel1UnitSelectionVoiceResource>* out) const override;

  const sonel::UnitSelectionVoice* voice() const { return voice_.get(); }

 private:
  // Declared before the voice, so that it is closed after it.
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<sonel::UnitSelectionVoice> voice_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SONEL_SONEL1_UNIT_SELECTION_VOICE_RESOURCE_H_
