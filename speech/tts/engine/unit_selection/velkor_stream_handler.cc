/*
 * Keeps one weight per stream in an array indexed by stream id, and finds an id by comparing
 * names.
 */
#include "speech/tts/engine/unit_selection/velkor_stream_handler.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

// A name's position here is its id, so the order must stay that of the schema's stream ids.
const char* const VelkorStreamHandler::kStreamNames[kNumStreams] = {
    "track_mfc", "track_cmp", "track_f0", "track_dur", "track_supra_segmental_f0"};

VelkorStreamHandler::VelkorStreamHandler() { weights_.fill(1.0f); }

VelkorStreamHandler::VelkorStreamHandler(
    const UnitSelectionConfig::Preselection::Velkor& velkor)
    : VelkorStreamHandler() {
  // Entries overwrite the ones filled in by the delegated constructor, in message order.
  for (const auto& entry : velkor.stream_weights()) {
    const int id = entry.stream_id();
    // The schema's enum holds exactly the stream ids.
    if (id >= 0 && id < kNumStreams) weights_[id] = entry.weight();
  }
}

int VelkorStreamHandler::NameToId(const std::string& name) {
  for (int id = 0; id < kNumStreams; ++id) {
    if (name == kStreamNames[id]) return id;
  }
  LOG(ERROR) << "Unknown stream name: " << name;
  return -1;
}

}  // namespace tts
}  // namespace speech
