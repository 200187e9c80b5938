// speech::tts::Sonel2UtteranceToEventStream (registered
// "Sonel2UtteranceToEventStream"): turns each engine-core utterance
// (speech::sonel::UtteranceP) into a controller event that carries a copy of
// it in `utterance`, stamped with the current time. Every event of one stage
// has the type its UtteranceToEventParams name (TTS_EVENT_SIGNAL without
// them); `output`, `audio` and `read_status` stay unset. No resources.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_UTTERANCE_TO_EVENT_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_UTTERANCE_TO_EVENT_STREAM_H_

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"

namespace speech {
namespace tts {

class Sonel2UtteranceToEventStream
    : public ProtoInputStream<sonel::UtteranceP, TtsControllerEvent> {
 public:
  // Takes event_type from the UtteranceToEventParams extension; success.
  Res Init(const mirel::Params& params) override;
  // Never null.
  TtsControllerEvent* ModifyProto(const sonel::UtteranceP& utterance) const override;

 private:
  TtsControllerEventType event_type_ = TTS_EVENT_SIGNAL;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_UTTERANCE_TO_EVENT_STREAM_H_
