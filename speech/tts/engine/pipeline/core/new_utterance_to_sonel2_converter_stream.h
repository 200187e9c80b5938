// speech::tts::NewUtteranceToSonel2ConverterStream (registered
// "NewUtteranceToSonel2ConverterStream"): turns each pipeline utterance into
// an engine-core utterance (speech::sonel::UtteranceP), so that engine-core
// stages can follow pipeline ones. No specification stream is carried
// (ConvertToSonel2Utterance with Specification::NONE). A conversion that
// fails fails the read with TTS_RUNTIME_ERROR "<name>: Failed to process
// proto!". No parameters, no resources.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_NEW_UTTERANCE_TO_SONEL2_CONVERTER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_NEW_UTTERANCE_TO_SONEL2_CONVERTER_STREAM_H_

#include "base/res.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class NewUtteranceToSonel2ConverterStream : public ProtoInputStream<Utterance, sonel::UtteranceP> {
 public:
  // Ignores the parameters; success.
  Res Init(const mirel::Params& params) override;
  // The converted utterance, or null when the conversion fails.
  sonel::UtteranceP* ModifyProto(const Utterance& in) const override;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_NEW_UTTERANCE_TO_SONEL2_CONVERTER_STREAM_H_
