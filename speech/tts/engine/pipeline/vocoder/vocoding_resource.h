// VocodingResourceBuilder (definition class word "Vocoding"): builds the
// VocodingData of a voice from its AcousticFrameConfig resource
// (acoustic_frame_config_ref), the vocoder parameter file (corvane_params)
// and an optional speech-morphing palette file (morphing_palette, whose
// default speaker default_target_speaker_reference replaces), and stores it
// under the resource's name for the vocoding stages' vocoding_ref.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_VOCODER_VOCODING_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_VOCODER_VOCODING_RESOURCE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/tts/engine/dsp/vocoding/vocoding.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/vocoder/vocoding_resource_params.pb.h"

namespace speech {
namespace tts {

class VocodingResourceBuilder
    : public CompoundResource<VocodingResourceBuilder, VocodingResourceParams, VocodingData> {
 public:
  // The fetch's failure; otherwise TTS_INITIALIZATION_ERROR "Failed to open
  // corvane params data resource." / "Failed to read corvane params data
  // resource.", the same two for "morphing params", or "Failed to
  // initialize VocodingResource" when the data cannot be built.
  Res Init(const mirel::Params& params, const VocodingResourceParams& vocoding_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<VocodingData>* out) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_VOCODER_VOCODING_RESOURCE_H_
