// speech::tts::Utt2ToUtt1ConverterStream (registered
// "Utt2ToUtt1ConverterStream"): opens the engine-core unit-selection chain
// from a bare engine-core utterance message. Each message becomes a
// Sonel1ControllerEvent: a new event (no event type set) carrying a copy
// of the message, paired with the linguistic utterance converted from it
// with diphone units, whatever the voice, whose specifications carry the
// words' "unit_exclude", "model_exclude" and "unit_include". The linguistic
// utterance's runtime id is the message's id.
//
// Resources (ResourceReferenceParams): the Phonology named by
// phonology_ref must exist (the conversion does not use it). A failed
// conversion logs "Failed to convert utterance" and fails the read with
// TTS_RUNTIME_ERROR "<name>: Failed to process proto!".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_UTT2_TO_UTT1_CONVERTER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_UTT2_TO_UTT1_CONVERTER_STREAM_H_

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"

namespace speech {
namespace tts {

class Utt2ToUtt1ConverterStream
    : public ProtoInputStream<sonel::UtteranceP, Sonel1ControllerEvent> {
 public:
  Res Init(const mirel::Params& params) override;
  Sonel1ControllerEvent* ModifyProto(const sonel::UtteranceP& utterance) const override;

 private:
  const Phonology* phonology_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_UTT2_TO_UTT1_CONVERTER_STREAM_H_
