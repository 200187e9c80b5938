/*
 * Puts a controller event and its linguistic utterance under shared ownership and renders the pair
 * as text, with the utterance cut down to its id and specification count.
 */
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"

namespace speech {
namespace tts {

// Each pointer starts a new ownership count, so neither may already have another owner.
Sonel1ControllerEvent::Sonel1ControllerEvent(TtsControllerEvent* event,
                                             sonel::LinguisticUtterance* utterance)
    : utterance_(utterance), event_(event) {}

std::string Sonel1ControllerEvent::DebugString() const {
  std::string text = "event { " + event_->ShortDebugString() + " }\n";
  text += "linguistic utterance { runtime_id: " + std::to_string(utterance_->runtime_id()) +
          " specifications: " + std::to_string(utterance_->specifications()->size()) + " }\n";
  return text;
}

}  // namespace tts
}  // namespace speech
