// speech::sonel::UnitAudio: the audio of one selected unit, a stretch of one
// recording from the pitchmark before its first frame centre to the
// pitchmark after its last, ready for signal processing: samples,
// pitchmarks and voicing relative to the first sample, the first, middle
// and last frame centres, and optional extra samples on both sides (the
// caller sizes the extra vectors before a read; the audio collection fills
// them). AudioCollection (audio_collection.h) fills one from the unit's
// specification.
//
// Also the utilities that turn a unit into one float waveform and back and
// that bound a modified waveform's energy.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_UNIT_AUDIO_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_UNIT_AUDIO_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/dsp/core/time_warper.h"

namespace speech {
namespace sonel {

class AudioCollection;
class LinguisticItem;
class TreeMap;

// The spectral envelope and gain of one side of a unit, filled by the
// spectral smoother.
struct JointDescription {
  std::vector<float> envelope;
  float gain = 0.0f;
};

class UnitAudio {
 public:
  UnitAudio() = default;
  ~UnitAudio();
  UnitAudio(const UnitAudio&) = delete;
  UnitAudio& operator=(const UnitAudio&) = delete;

  // Keeps `item` (not owned); the specification is its sub-map `path`, or
  // its own features when `path` is empty (null when the sub-map is absent).
  void SetSpec(LinguisticItem* item, const std::string& path);
  // A new, independent copy (owned by the caller); a time warper is copied.
  UnitAudio* CreateCopy() const;
  // Empties samples, extras, pitchmarks and voicing; deletes the warper.
  void ClearSamplesAndPitchmarks();
  // The invariants of a loaded unit; false after an "Error: !(...)" line.
  bool IsValid() const;
  // The fields as INFO lines.
  void LogInfo() const;

  float sampling_rate = 0.0f;
  int wave_start = 0;  // absolute sample of the first sample in the recording
  int first_frame_centre = 0;  // relative to wave_start, as the rest
  int mid_frame_centre = 0;
  int last_frame_centre = 0;
  int last_frame_end = 0;
  int unit_duration = 0;
  LinguisticItem* specification_item = nullptr;
  TreeMap* specification = nullptr;
  std::vector<int16_t> samples;
  std::vector<int16_t> leading_extra_samples;
  std::vector<int16_t> trailing_extra_samples;
  std::vector<int> pitchmarks;
  const AudioCollection* collection = nullptr;
  BitVector voicing;
  std::unique_ptr<sigmod::TimeWarper> time_warper;
  JointDescription start_joint;
  JointDescription end_joint;
};

// The first x1 values of `waveform` become the leading extras, the next n
// the samples, the next x2 the trailing extras (sizes as the unit has them),
// each truncated to 16 bits; false when the waveform is shorter than that.
bool DecomposeWaveformToUnitAudio(const std::vector<float>& waveform, UnitAudio* unit);
// Leading extras, samples and trailing extras as one float waveform.
void ComposeWaveformFromUnitAudio(const UnitAudio& unit, std::vector<float>* waveform);
// The left (or right) phoneme of the unit's diphone name; false without an
// item, a "name", or a name of exactly two parts joined by "-".
bool ExtractPhonemeFromUnitAudio(const UnitAudio& unit, bool left, std::string* phoneme);
// Scales `modified` down so that it is no louder than `original` and peaks
// below 32757; replaced by `original` when that would take a gain below
// 0.75; never amplified.
void ApplyEnergyAndMaxValueConstraints(const std::vector<float>& original,
                                       std::vector<float>* modified);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_UNIT_AUDIO_H_
