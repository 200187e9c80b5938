/*
 * Turns each utterance message into an event paired with its converted linguistic utterance, after
 * Init has checked that the phonology resource exists.
 */
#include "speech/tts/engine/pipeline/sonel/utt2_to_utt1_converter_stream.h"

#include <memory>

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance_utils.h"
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {

Res Utt2ToUtt1ConverterStream::Init(const mirel::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  return resource_manager()->Get<Phonology>(references.phonology_ref(), &phonology_);
}

Sonel1ControllerEvent* Utt2ToUtt1ConverterStream::ModifyProto(
    const sonel::UtteranceP& message) const {
  auto* utterance = new sonel::LinguisticUtterance;
  auto* event = new TtsControllerEvent;
  *event->mutable_utterance() = message;
  // The pair is held by a unique_ptr before the conversion, so the early return below deletes it.
  std::unique_ptr<Sonel1ControllerEvent> pair(new Sonel1ControllerEvent(event, utterance));
  if (!sonel::Convert(true, message, utterance)) {
    LOG(ERROR) << "Failed to convert utterance";
    return nullptr;
  }
  // This needs the converted utterance, because the features are copied from its words to the
  // specifications that the conversion made.
  sonel::LinguisticUtteranceUtils::PropagateFeaturesFromWordToSpecification(
      sonel::LinguisticUtteranceUtils::kUnitControlKeys, utterance);
  utterance->set_runtime_id(message.id());
  // Ownership passes to the caller; null is how a failed conversion is reported.
  return pair.release();
}

REGISTER_CLASS(Utt2ToUtt1ConverterStream);

}  // namespace tts
}  // namespace speech
