/*
 * Adapts ConvertToSonel2Utterance to a pipeline stage that can be created by its class name.
 */
#include "speech/tts/engine/pipeline/core/new_utterance_to_sonel2_converter_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

namespace speech {
namespace tts {

Res NewUtteranceToSonel2ConverterStream::Init(const mirel::Params& /*params*/) { return Res(0); }

sonel::UtteranceP* NewUtteranceToSonel2ConverterStream::ModifyProto(const Utterance& in) const {
  // Ownership passes to Read; a null result stays null and becomes its processing error.
  return ConvertToSonel2Utterance(in, Specification::NONE).release();
}

REGISTER_CLASS(NewUtteranceToSonel2ConverterStream);

}  // namespace tts
}  // namespace speech
