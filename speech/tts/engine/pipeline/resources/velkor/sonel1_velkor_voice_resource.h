// Sonel1VelkorVoiceResource: the Velkor voice of the stage
// "Sonel1VelkorTargetCost". The voice factory makes no voice of this kind,
// so this resource pairs the three parts itself, built by
// "Sonel1VelkorVoiceResourceResourceBuilder" from
//
//   resource { name: 'velkor' classname: 'Sonel1VelkorVoiceResource'
//     params { [speech.tts.Sonel1VelkorVoiceResourceParams.id] {
//       data_source { path: 'unit/slt_unit_di.velkor' type: MEMORY }
//       usel_voice_ref: 'usel_voice' hmm_voice_ref: 'hmm_voice' } } }
//
// The data is parsed into the voice at Init (in place from a MEMORY
// source), so the file is not kept open. The phone map is the DI voice's
// own attributes. The DI voice stays owned by its Sonel1UnitSelectionVoiceResource and the
// HMM voice by its HmmVoiceResource; both must be defined before this
// resource and outlive it (the manager keeps them for its whole life).
//
// Failures (a failed lookup's Res unchanged, else TTS_INITIALIZATION_ERROR):
// "The Velkor voice needs a unit selection voice of set DI", "The Velkor
// voice needs a standard HMM voice", "Cannot open \"path\" for reading",
// "Corrupt Velkor data \"path\": <reason>", and "The Velkor data does not
// fit its voices" when VelkorVoice::Check fails (its ERROR line tells why).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_VELKOR_SONEL1_VELKOR_VOICE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_VELKOR_SONEL1_VELKOR_VOICE_RESOURCE_H_

#include <memory>
#include <string>

#include "speech/sonel/engine/hybrid/velkor/velkor_hmm_models.h"
#include "speech/sonel/engine/hybrid/velkor/velkor_voice.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel1_velkor_voice_resource_params.pb.h"

namespace speech {
namespace tts {

class Sonel1VelkorVoiceResource
    : public CompoundResource<Sonel1VelkorVoiceResource, Sonel1VelkorVoiceResourceParams,
                              Sonel1VelkorVoiceResource> {
 public:
  Res Init(const mirel::Params& params, const Sonel1VelkorVoiceResourceParams& velkor_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<Sonel1VelkorVoiceResource>* out) const override;

  const sonel::VelkorVoice* voice() const { return voice_.get(); }
  // The DI voice the Velkor voice describes (owned by its resource).
  const sonel::FastUnitSelectionVoice<sonel::DIVoiceTraits>* di_voice() const { return di_voice_; }

 private:
  const sonel::FastUnitSelectionVoice<sonel::DIVoiceTraits>* di_voice_ = nullptr;
  std::unique_ptr<sonel::StandardVelkorHmmModels> hmm_;
  std::unique_ptr<sonel::VelkorVoice> voice_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_VELKOR_SONEL1_VELKOR_VOICE_RESOURCE_H_
