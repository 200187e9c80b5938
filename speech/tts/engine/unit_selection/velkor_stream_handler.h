// speech::tts::VelkorStreamHandler: the scored streams of the Velkor target
// cost by name and id (the ids of the configuration schema's
// UnitSelectionConfig.Preselection.Velkor.StreamWeight.StreamId), and one
// weight per stream read from that schema's Velkor message. The target cost
// itself reads its weights from the voice configuration, not from here.
//
//   id  name
//   0   "track_mfc"
//   1   "track_cmp"
//   2   "track_f0"
//   3   "track_dur"
//   4   "track_supra_segmental_f0"
#ifndef SPEECH_TTS_ENGINE_UNIT_SELECTION_VELKOR_STREAM_HANDLER_H_
#define SPEECH_TTS_ENGINE_UNIT_SELECTION_VELKOR_STREAM_HANDLER_H_

#include <array>
#include <string>

#include "speech/tts/engine/unit_selection/unit_selection_config.pb.h"

namespace speech {
namespace tts {

class VelkorStreamHandler {
 public:
  static constexpr int kNumStreams = 5;
  static const char* const kStreamNames[kNumStreams];

  // Every stream weighs 1.
  VelkorStreamHandler();
  // Weights of 1, then each listed stream_weights entry's weight at its
  // stream_id (a later entry for the same stream wins).
  explicit VelkorStreamHandler(const UnitSelectionConfig::Preselection::Velkor& velkor);

  // The id of the stream `name`; -1 after the ERROR line "Unknown stream
  // name: <name>" for another name.
  static int NameToId(const std::string& name);

  // The weight of stream `id` (0 ... kNumStreams - 1).
  float weight(int id) const { return weights_[id]; }
  const std::array<float, kNumStreams>& weights() const { return weights_; }

 private:
  std::array<float, kNumStreams> weights_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UNIT_SELECTION_VELKOR_STREAM_HANDLER_H_
