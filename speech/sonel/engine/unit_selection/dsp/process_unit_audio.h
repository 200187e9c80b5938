// ProcessUnitAudio: prepares one selected unit's audio for concatenation.
// With joint smoothing it sees the unit between its neighbours (a queue of
// three: previous, current, next; an outer slot may be null) and decides
// per join whether to glide pitch and duration towards the neighbour; it
// then applies the voice-modification tracks of the unit's specification
// item ("voicemod_factors": "dur", "f0", "power", "secpulse", "jitter",
// "shimmer", one value per 5 ms) by PSOLA, tapers the unit's ends when
// nothing re-synthesised it, and carries out the item's "voicemod_command"
// map ("pause_duration" with "left"/"right" seconds, "mute", "audioclip").
//
// Reads from the parameter map: "joint_smoothing" ("use_prosodic_joint_
// smoothing", "use_pitch_joint_smoothing", "use_duration_joint_smoothing";
// absent flags are false) and "voicemod" ("output_diagnostics",
// "frequency_warping_factor", default 1). From the unit's specification
// (its path sub-map): "val_duration_left", "val_duration_right",
// "val_f0_first", "val_f0_last".
//
// Failures are values: a failed voice modification leaves the unit tapered;
// a failed command (a pause that cannot be made, or "audioclip", whose clips
// this build cannot load) is reported as a failure by both ProcessSingleUnit
// and ProcessUnitQueue, which still hands back the processed copy.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_PROCESS_UNIT_AUDIO_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_PROCESS_UNIT_AUDIO_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"

namespace speech {
namespace sonel {

class LinguisticAttributes;
class LinguisticUtterance;
class TreeMap;
class UnitAudio;
class SpectralSmoother;

class ProcessUnitAudio {
 public:
  // Keeps the three pointers (not owned; attributes and utterance may be
  // null when no spectral smoothing is asked for).
  ProcessUnitAudio(const TreeMap* params, const LinguisticAttributes* attributes,
                   const LinguisticUtterance* utterance);
  ~ProcessUnitAudio();

  // A processed copy of queue[1] (owned by the caller), or null for a queue
  // of another size or an empty slot 1. *ok (may be null) becomes false
  // when a command failed.
  UnitAudio* ProcessUnitQueue(bool voice_modification, const std::vector<UnitAudio*>& queue,
                              bool* ok = nullptr);
  // Processes `unit` in place without neighbours; false for no unit or a
  // failed command.
  bool ProcessSingleUnit(bool voice_modification, UnitAudio* unit);

  // Fills the six decisions; returns whether spectral smoothing is on.
  bool SetJointSmoothingDecisions(const std::vector<UnitAudio*>& queue);
  void DurationJointSmoothingDecision(const std::vector<UnitAudio*>& queue, bool* left,
                                      bool* right) const;
  void PitchJointSmoothingDecision(const std::vector<UnitAudio*>& queue, bool* left,
                                   bool* right) const;
  // Whether the unit's first (at_start) or last four periods are voiced and
  // vary by a ratio below 1.3.
  static bool DetectReliablePitchmarkPerturbation(const UnitAudio* unit, bool at_start);
  // Multiply the per-5-ms factors by a curve that moves the current unit a
  // share of the way towards its neighbours at the smoothed joins.
  void ApplyDurationJointSmoothingStrategy(const std::vector<UnitAudio*>& queue, bool left,
                                           bool right, std::vector<float>* factors) const;
  void ApplyPitchJointSmoothingStrategy(const std::vector<UnitAudio*>& queue, bool left,
                                        bool right, std::vector<float>* factors) const;
  // PSOLA over the unit with the given tracks (5 ms grid); on failure the
  // unit is unchanged.
  bool VoiceModificationEngine(const std::vector<float>& dur, const std::vector<float>& f0,
                               const std::vector<float>& power, const std::vector<float>& secpulse,
                               const std::vector<float>& jitter,
                               const std::vector<float>& shimmer, UnitAudio* unit) const;

  bool spectral_left() const { return spectral_left_; }
  bool spectral_right() const { return spectral_right_; }
  bool duration_left() const { return duration_left_; }
  bool duration_right() const { return duration_right_; }
  bool pitch_left() const { return pitch_left_; }
  bool pitch_right() const { return pitch_right_; }

 private:
  const TreeMap* params_;
  const LinguisticUtterance* utterance_;
  bool spectral_left_ = false;
  bool spectral_right_ = false;
  bool duration_left_ = false;
  bool duration_right_ = false;
  bool pitch_left_ = false;
  bool pitch_right_ = false;
  bool diagnostics_ = false;
  int unit_counter_ = 0;
  std::unique_ptr<SpectralSmoother> smoother_;
};

// Factor j of *factors times the map's `key` vector's value j, the last
// value beyond its end; nothing without the key or for an empty vector.
void ModulateModificationFactorsWithVoiceModFactors(const TreeMap& factors,
                                                    const std::string& key,
                                                    std::vector<float>* values);
// Runs the commands of the map in its order; false at the first failure.
bool ApplyVoicemodCommand(const TreeMap& command, UnitAudio* unit);
// Lengthens or shortens the two halves of a pause unit to "pause_duration"
// "left" and "right" seconds.
bool ApplyPauseCommand(const TreeMap& command, UnitAudio* unit);
// This build has no audio clips: logs and returns false.
bool LoadAndAppendAudioClip(const std::string& filename, UnitAudio* unit);
// Samples below n rise linearly from 0, those after a fall towards 0.
void TaperEnds(int n, int a, std::vector<int16_t>* samples);

// n copies of value in front; false for n < 0.
bool PushFront(int value, int n, std::vector<int>* v);
bool PushFront(bool value, int n, BitVector* v);
// Drops the first n (0 <= n < size); false otherwise (n = 0 does nothing).
template <typename T>
bool PopFront(int n, std::vector<T>* v);
bool PopFront(int n, BitVector* v);

namespace sigmod {
// Sample start + i scaled by i / (end - start) for i = 0 .. end - start.
bool ApplyFadeIn(int start, int end, std::vector<int16_t>* samples);
// Sample end - i scaled by i / (end - start): sample end becomes 0.
bool ApplyFadeOut(int start, int end, std::vector<int16_t>* samples);
// Every value in [low, high] and not NaN.
bool IsVectorWithinBounds(const std::vector<float>& v, float low, float high);
bool Exists(const std::vector<int>& v, int value);
}  // namespace sigmod

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_PROCESS_UNIT_AUDIO_H_
