/*
 * Converts the utterance of a pronunciation-ready event into its linguistic form, then enriches
 * that form in place: specifications are filled, word features are passed down to them and HMM
 * labels are added where needed. Init has to succeed first, since ModifyProto reads the
 * configuration and the builder it sets up. A step that reports failure logs one error and yields
 * null.
 */
#include "speech/tts/engine/pipeline/sonel/sonel1_fill_specification_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance_utils.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"

namespace speech {
namespace tts {

Res Sonel1FillSpecificationStream::Init(const mirel::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  Res res = resource_manager()->Get<TreeMapConfigResource>(references.treemap_config_ref(),
                                                           &config_);
  if (!res.ok()) return res;
  builder_ = std::make_unique<sonel::LinguisticBuilder>(config_->tree_map(),
                                                        config_->linguistic_attributes());
  return Res(0);
}

Sonel1ControllerEvent* Sonel1FillSpecificationStream::ModifyProto(
    const TtsControllerEvent& event) const {
  if (event.event_type() != TTS_EVENT_PRONUNCIATIONS_READY) {
    LOG(ERROR) << "Failed to add specification, pronuncations are not ready";
    return nullptr;
  }
  auto* utterance = new sonel::LinguisticUtterance;
  // From here the pair owns both the event copy and the utterance, so each early return below
  // frees them. The plain utterance pointer is only an alias for the steps that modify it.
  std::unique_ptr<Sonel1ControllerEvent> pair(
      new Sonel1ControllerEvent(new TtsControllerEvent(event), utterance));
  const sonel::TreeMap& map = config_->tree_map();
  // The key is looked up only when present; a missing key and a value without a string end in the
  // same error.
  const sonel::Val* unit_type = map.contains("unit_type") ? map.GetVal("unit_type") : nullptr;
  if (unit_type == nullptr || unit_type->string_value() == nullptr) {
    LOG(ERROR) << "Feature 'unit_type' not defined!";
    return nullptr;
  }
  // Only the exact value "diphone" selects diphone units; any other string, such as "phone", gives
  // false.
  const bool diphone = *unit_type->string_value() == "diphone";
  VLOG(2) << "Setting up the sonel1 utterance ...";
  if (!sonel::Convert(diphone, event.utterance(), utterance)) {
    LOG(ERROR) << "Failed to convert sonel2 to sonel1 utterance";
    return nullptr;
  }
  if (!builder_->FillSpecification(utterance, false, false)) {
    LOG(ERROR) << "Failed to fill specifications";
    return nullptr;
  }
  sonel::LinguisticUtteranceUtils::PropagateFeaturesFromWordToSpecification(
      sonel::LinguisticUtteranceUtils::kUnitControlKeys, utterance);
  if (!sonel::AddHmmLabelsWhenNeeded(map, utterance)) {
    LOG(ERROR) << "Failed to add the HMM labels";
    return nullptr;
  }
  utterance->set_runtime_id(event.utterance().id());
  // Ownership passes to the caller only once every step has succeeded.
  return pair.release();
}

REGISTER_CLASS(Sonel1FillSpecificationStream);

}  // namespace tts
}  // namespace speech
