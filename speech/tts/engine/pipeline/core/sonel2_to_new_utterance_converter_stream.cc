/*
 * Adapts the utterance conversion function to the one-message-in, one-message-out stage interface
 * and registers the stage under its class name, so that a pipeline definition can name it.
 */
#include "speech/tts/engine/pipeline/core/sonel2_to_new_utterance_converter_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

namespace speech {
namespace tts {

Res Sonel2ToNewUtteranceConverterStream::Init(const mirel::Params& /*params*/) { return Res(0); }

Utterance* Sonel2ToNewUtteranceConverterStream::ModifyProto(const sonel::UtteranceP& in) const {
  // Ownership passes to the caller as a raw pointer; a failed conversion arrives as null and is
  // passed on as null.
  return ConvertFromSonel2Utterance(in, Specification::NONE).release();
}

REGISTER_CLASS(Sonel2ToNewUtteranceConverterStream);

}  // namespace tts
}  // namespace speech
