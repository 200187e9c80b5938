/*
 * Wraps utterances in controller events: Init fixes the event type once, and ModifyProto then
 * builds a new event for each message it is given.
 */
#include "speech/tts/engine/pipeline/core/sonel2_utterance_to_event_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/pipeline/core/event_timestamp.h"
#include "speech/tts/engine/pipeline/core/utterance_to_event_params.pb.h"

namespace speech {
namespace tts {

Res Sonel2UtteranceToEventStream::Init(const mirel::Params& params) {
  // An absent extension reads as its defaults, so no presence check is needed.
  event_type_ = params.GetExtension(UtteranceToEventParams::id).event_type();
  return Res(0);
}

TtsControllerEvent* Sonel2UtteranceToEventStream::ModifyProto(
    const sonel::UtteranceP& utterance) const {
  TtsControllerEvent* event = new TtsControllerEvent();
  // Set even when the type equals the default, so that has_event_type() holds for the receiver.
  event->set_event_type(event_type_);
  event->mutable_utterance()->CopyFrom(utterance);
  UpdateEventTimestamp(event);
  return event;
}

REGISTER_CLASS(Sonel2UtteranceToEventStream);

}  // namespace tts
}  // namespace speech
