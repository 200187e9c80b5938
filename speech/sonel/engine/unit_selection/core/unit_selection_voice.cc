/*
 * Sets up a voice from its configuration and manages the units a streamed synthesis owns. Clear
 * frees them all and resets the state for reuse, while ClearUnprocessedAudioQueue replaces only
 * the queue. Both, and the destructor, free queued units through FreeQueue.
 */
#include "speech/sonel/engine/unit_selection/core/unit_selection_voice.h"

#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {

UnitSelectionVoice::~UnitSelectionVoice() = default;

std::string UnitSelectionVoice::GetDebugString(int, unsigned) const { return TreeMap().ToString(); }

bool UnitSelectionVoice::Initialize(const TreeMap& config) {
  if (config.contains("unit_type")) {
    const std::string* type = config.GetVal("unit_type")->string_value();
    if (type != nullptr && *type == "diphone") diphone_ = true;
  }
  return attributes_.Init(config);
}
UnitSelectionSynthesisState::~UnitSelectionSynthesisState() {
  delete next_unit;
  delete current_unit;
  FreeQueue();
}

void UnitSelectionSynthesisState::FreeQueue() {
  // Slots can be null after ClearUnprocessedAudioQueue; deleting null does nothing.
  for (UnitAudio* unit : unprocessed_audio_queue) delete unit;
  unprocessed_audio_queue.clear();
}

void UnitSelectionSynthesisState::Clear() {
  delete next_unit;
  delete current_unit;
  // Nulled so that a later Clear or the destructor does not delete the same units twice.
  next_unit = nullptr;
  current_unit = nullptr;
  FreeQueue();
  set_status(SYNTHESIS_NOT_STARTED);
  total_samples = position = units_emitted = units_total = 0;
  joint_smoothing = false;
}

void UnitSelectionSynthesisState::ClearUnprocessedAudioQueue() {
  if (!joint_smoothing) return;
  FreeQueue();
  unprocessed_audio_queue.assign(3, nullptr);
}

}  // namespace sonel
}  // namespace speech
