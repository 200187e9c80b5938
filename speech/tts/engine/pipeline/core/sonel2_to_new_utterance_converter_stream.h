// speech::tts::Sonel2ToNewUtteranceConverterStream (registered
// "Sonel2ToNewUtteranceConverterStream"): turns each engine-core utterance
// (speech::sonel::UtteranceP) into a pipeline utterance, so that pipeline
// stages can follow engine-core ones. No specification stream is carried
// (ConvertFromSonel2Utterance with Specification::NONE). A conversion that
// fails (an unknown stress value, a field the pipeline items lack) fails the
// read with TTS_RUNTIME_ERROR "<name>: Failed to process proto!". No
// parameters, no resources.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_TO_NEW_UTTERANCE_CONVERTER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_TO_NEW_UTTERANCE_CONVERTER_STREAM_H_

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class Sonel2ToNewUtteranceConverterStream : public ProtoInputStream<sonel::UtteranceP, Utterance> {
 public:
  // Ignores the parameters; success.
  Res Init(const mirel::Params& params) override;
  // The converted utterance, or null when the conversion fails.
  Utterance* ModifyProto(const sonel::UtteranceP& in) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_SONEL2_TO_NEW_UTTERANCE_CONVERTER_STREAM_H_
