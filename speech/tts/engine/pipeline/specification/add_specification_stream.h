// speech::tts::AddSpecificationStream: adds to each pipeline utterance the
// specification stream of the resource's specification_type, with the
// feature data of its feature set, and with an HMM feature set also the HMM
// labels. Resource: the AddSpecificationResource named by
// add_specification_ref (ResourceReferenceParams). A request cancelled
// while the features are computed (mirel::Cancelled) stops between two
// specifications, and the read gives STREAM_CANCELED.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_ADD_SPECIFICATION_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_ADD_SPECIFICATION_STREAM_H_

#include "base/res.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource.h"

namespace speech {
namespace tts {

class AddSpecificationStream : public UtteranceUpdatingStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override;
  // False after "Failed to add specification!" or "Failed to add HMM
  // features!"; false without a line once the request is cancelled.
  bool ModifyUtterance(Utterance* utterance) const override;

 private:
  const AddSpecificationResource* resource_ = nullptr;  // the manager's
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SPECIFICATION_ADD_SPECIFICATION_STREAM_H_
