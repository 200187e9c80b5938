// speech::tts::Sonel2AddSpecificationStream: adds to each module-system
// utterance its specifications (with feature data) and, with an HMM
// feature set, the HMM labels. With supra-segmental HMM features the work
// is done on a copy and only each syllable's supra_segmental_model_name is
// copied back: the utterance gains no specifications. Resource: the
// Sonel2AddSpecificationResource named by add_specification_ref
// (ResourceReferenceParams).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_SONEL2_ADD_SPECIFICATION_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_SONEL2_ADD_SPECIFICATION_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/sonel2_utterance_updating_stream.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource.h"

namespace speech {
namespace tts {

class Sonel2AddSpecificationStream : public Sonel2UtteranceResourceReferenceStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  // False after "Failed to add specification!" or "Failed to add HMM
  // features!".
  bool ModifyUtterance(sonel::Utterance* utterance) const override;

 private:
  const Sonel2AddSpecificationResource* resource_ = nullptr;  // the manager's
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_SONEL2_ADD_SPECIFICATION_STREAM_H_
