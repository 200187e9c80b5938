/*
 * Holds the one template body behind both stages: the Stage argument picks the resource type, the
 * reference field and the log text, and the registrations at the end let pipeline definitions
 * create the stages by class name.
 */
#include "speech/tts/engine/pipeline/neural_network/lstm_prediction_streams.h"

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

template <typename Stage>
Res LstmPredictStream<Stage>::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->template Get<typename Stage::Resource>(Stage::Reference(references),
                                                                    &resource_);
}

template <typename Stage>
bool LstmPredictStream<Stage>::ModifyUtterance(Utterance* utterance) const {
  if (!resource_->algo()->Run(utterance)) {
    // Run also gives false when the request was cancelled inside it, so this test comes before the
    // log line; otherwise a cancellation would be logged as a prediction error.
    if (mirel::Cancelled()) return false;
    LOG(ERROR) << Stage::kFailure;
    return false;
  }
  return true;
}

template class LstmPredictStream<DurationsStage>;
template class LstmPredictStream<SpeechParamsStage>;

REGISTER_CLASS(LstmPredictDurationsStream);
REGISTER_CLASS(LstmPredictSpeechParamsStream);

}  // namespace tts
}  // namespace speech
