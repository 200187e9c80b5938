// speech::tts::Sonel1FillSpecificationStream (registered
// "Sonel1FillSpecificationStream"): opens the engine-core unit-selection
// chain. Each pronunciation-ready controller event becomes a
// Sonel1ControllerEvent: a copy of the event paired with the linguistic
// utterance converted from its `utterance`, whose specifications a
// linguistic builder over the voice configuration has filled (diphone
// units when its "unit_type" is "diphone") and which carry the words'
// "unit_exclude", "model_exclude" and "unit_include". When the
// configuration names a method that reads HMM labels (the Velkor target
// cost: "target_cost_method" "velkor"), every specification gets its
// "hmm_label" as the synthesizer's label step gives it
// (AddHmmLabelsWhenNeeded, synthesizer.h). The linguistic utterance's
// runtime id is the message's id.
//
// Resources (ResourceReferenceParams): the TreeMapConfigResource named by
// treemap_config_ref. A read fails (TTS_RUNTIME_ERROR "<name>: Failed to
// process proto!") after one ERROR line for an event that is not
// TTS_EVENT_PRONUNCIATIONS_READY, a configuration without "unit_type", or
// a failed conversion, filling or labelling.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_FILL_SPECIFICATION_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_FILL_SPECIFICATION_STREAM_H_

#include <memory>

#include "base/res.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"

namespace speech {
namespace tts {

class Sonel1FillSpecificationStream
    : public ProtoInputStream<TtsControllerEvent, Sonel1ControllerEvent> {
 public:
  Res Init(const mirel::Params& params) override;
  Sonel1ControllerEvent* ModifyProto(const TtsControllerEvent& event) const override;

 private:
  const TreeMapConfigResource* config_ = nullptr;
  std::unique_ptr<sonel::LinguisticBuilder> builder_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_FILL_SPECIFICATION_STREAM_H_
