// speech::tts::Sonel1ControllerEvent: what the engine-core unit-selection
// stages pass each other, a linguistic utterance paired with the
// controller event it came from. Both halves are shared, so a stage may
// keep either alive beyond the event (a buffered generation keeps the
// utterance between reads). A buffered request whose search commits units
// as it goes also carries, shared the same way, the target cost of one
// item (left by the target-cost stage for the search to call as it
// reaches each item) and then the search itself (left by the join-cost
// stage for the wave generation). It travels as a
// mirel::MessageObject<Sonel1ControllerEvent>; read errors name it
// "Sonel1ControllerEvent".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_CONTROLLER_EVENT_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_CONTROLLER_EVENT_H_

#include <functional>
#include <memory>
#include <string>

#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/pipeline/core/proto_input_stream.h"

namespace speech {
namespace tts {

class Sonel1ControllerEvent {
 public:
  // Takes ownership of both (neither may be null).
  Sonel1ControllerEvent(TtsControllerEvent* event, sonel::LinguisticUtterance* utterance);

  const std::shared_ptr<sonel::LinguisticUtterance>& utterance() const { return utterance_; }
  const std::shared_ptr<TtsControllerEvent>& event() const { return event_; }

  typedef std::function<bool(sonel::LinguisticItem*)> ItemScorer;
  // Null: every item is scored.
  const ItemScorer& item_scorer() const { return item_scorer_; }
  void set_item_scorer(ItemScorer scorer) { item_scorer_ = std::move(scorer); }
  // Null: every unit is chosen.
  const std::shared_ptr<sonel::PendingUnits>& pending_units() const { return pending_units_; }
  void set_pending_units(std::shared_ptr<sonel::PendingUnits> pending) {
    pending_units_ = std::move(pending);
  }

  // The event's debug text and the utterance's runtime id and size.
  std::string DebugString() const;

 private:
  // The utterance first, the event second.
  std::shared_ptr<sonel::LinguisticUtterance> utterance_;
  std::shared_ptr<TtsControllerEvent> event_;
  ItemScorer item_scorer_;
  std::shared_ptr<sonel::PendingUnits> pending_units_;
};

template <>
struct StageTypeName<Sonel1ControllerEvent> {
  static std::string Get() { return "Sonel1ControllerEvent"; }
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_CONTROLLER_EVENT_H_
