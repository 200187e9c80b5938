/*
 * Shapes the audio of one speech unit before it is joined to its neighbours. The queue entry point
 * takes previous, current and next unit, decides for each side of the current one whether
 * spectrum, pitch and duration need smoothing, and works on a copy; the single-unit entry point
 * skips smoothing and edits its unit in place. Both may run PSOLA with scale factors, taper the
 * unit's ends if PSOLA gave no result, and then carry out the commands on the unit's specification
 * item. The smoothing decisions are kept in members between the deciding and the applying step.
 * Pitch marks and voicing bits run in parallel, so the pause editing changes both by the same
 * number of entries.
 */
#include "speech/sonel/engine/unit_selection/dsp/process_unit_audio.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/psola.h"
#include "speech/sonel/engine/unit_selection/dsp/spectral_smoother.h"
#include "speech/sonel/engine/unit_selection/dsp/voicemod_diagnostics.h"

namespace speech {
namespace sonel {
namespace {

// The number under `key` of the map (an int read as a float), or `fallback`.
float Number(const TreeMap* map, const std::string& key, float fallback) {
  if (map == nullptr || !map->contains(key)) return fallback;
  const Val* v = map->GetVal(key);
  if (v->type() == Val::INT) return static_cast<float>(v->int_value());
  if (v->type() == Val::FLOAT) return v->float_value();
  // A value of another type counts as absent, so a string under the key also gives the fallback.
  return fallback;
}

// A measure of the unit: from its specification (the path map), else from
// its specification item, where the voice-modification interface writes
// the durations.
float UnitNumber(const UnitAudio* unit, const std::string& key) {
  // The path map wins as soon as it holds the key: a value there that is no number gives 0, and
  // the item is not asked.
  if (unit->specification != nullptr && unit->specification->contains(key)) {
    return Number(unit->specification, key, 0);
  }
  if (unit->specification_item != nullptr) {
    return Number(&unit->specification_item->features(), key, 0);
  }
  return 0;
}

// Null parameters or a missing path read as false, so a feature that is not configured stays off.
bool Flag(const TreeMap* params, const std::string& path) {
  return params != nullptr && params->dot_contains(path) && params->flag(path);
}

// The nested map under `key` of the unit's specification item, or null.
const TreeMap* ItemMap(const UnitAudio* unit, const std::string& key) {
  if (unit == nullptr || unit->specification_item == nullptr) return nullptr;
  const TreeMap& features = unit->specification_item->features();
  if (!features.contains(key)) return nullptr;
  // The value may not be a map, so callers test the result for null before they use it.
  return features.GetVal(key)->feats();
}

// A float vector under `key` of the map (empty when absent).
std::vector<float> Floats(const TreeMap* map, const std::string& key) {
  if (map == nullptr || !map->contains(key)) return {};
  const Val* v = map->GetVal(key);
  if (const std::vector<float>* f = v->float_list()) return *f;
  // A lone float becomes a list of one, which ModulateModificationFactorsWithVoiceModFactors then
  // applies to the whole unit.
  if (v->type() == Val::FLOAT) return {v->float_value()};
  if (const std::vector<int32_t>* i = v->int_list()) return {i->begin(), i->end()};
  return {};
}

std::string ItemName(const UnitAudio* unit) {
  std::string name = "UNKNOWN";
  if (unit != nullptr && unit->specification_item != nullptr) {
    unit->specification_item->GetString("name", &name);
  }
  return name;
}

// Multiplies factor i by the curve through (times, values) at 0.005 i s.
void MultiplyByCurve(const std::vector<float>& times, const std::vector<float>& values,
                     std::vector<float>* factors) {
  sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>> curve;
  // If the curve can't be built from these points, the factors stay as they are and no error
  // reaches the caller.
  if (!curve.Initialize(times, values)) return;
  for (size_t i = 0; i < factors->size(); ++i) {
    (*factors)[i] *= curve.Interpolate(0.005f * static_cast<float>(i));
  }
}

}  // namespace

// The smoother receives the addresses of diagnostics_ and unit_counter_, not their values, so it
// sees each later change. params and utterance are kept as plain pointers and must outlive this
// object.
ProcessUnitAudio::ProcessUnitAudio(const TreeMap* params, const LinguisticAttributes* attributes,
                                   const LinguisticUtterance* utterance)
    : params_(params), utterance_(utterance) {
  smoother_.reset(new SpectralSmoother(params, attributes, &diagnostics_, &unit_counter_));
}

// Defined here, where SpectralSmoother is a complete type, because smoother_ has to delete it.
ProcessUnitAudio::~ProcessUnitAudio() = default;

void ProcessUnitAudio::DurationJointSmoothingDecision(const std::vector<UnitAudio*>& queue,
                                                      bool* left, bool* right) const {
  *left = *right = false;
  if (!Flag(params_, "joint_smoothing.use_prosodic_joint_smoothing") ||
      !Flag(params_, "joint_smoothing.use_duration_joint_smoothing")) {
    return;
  }
  if (queue[0] != nullptr && queue[1] != nullptr) {
    const float a = UnitNumber(queue[0], "val_duration_right");
    const float b = UnitNumber(queue[1], "val_duration_left");
    *left = b > 0 && (a - b) / b > 0.5f;
  }
  if (queue[1] != nullptr && queue[2] != nullptr) {
    const float a = UnitNumber(queue[1], "val_duration_right");
    const float b = UnitNumber(queue[2], "val_duration_left");
    *right = a > 0 && (a - b) / a > 0.5f;
  }
}

// Unlike the duration test, a jump in either direction counts, but only where the pitch marks on
// both sides of the joint are regular and voiced. The current unit's value is the divisor: 120
// before and 98 after the joint give 22 / 98 = 0.22 on the left, above 0.2, but 22 / 120 = 0.18 on
// the right, below it.
void ProcessUnitAudio::PitchJointSmoothingDecision(const std::vector<UnitAudio*>& queue,
                                                   bool* left, bool* right) const {
  *left = *right = false;
  if (!Flag(params_, "joint_smoothing.use_prosodic_joint_smoothing") ||
      !Flag(params_, "joint_smoothing.use_pitch_joint_smoothing")) {
    return;
  }
  if (queue[0] != nullptr && queue[1] != nullptr) {
    const float a = UnitNumber(queue[0], "val_f0_last");
    const float b = UnitNumber(queue[1], "val_f0_first");
    *left = DetectReliablePitchmarkPerturbation(queue[0], false) &&
            DetectReliablePitchmarkPerturbation(queue[1], true) && b > 0 &&
            std::fabs(a - b) / b > 0.2f;
  }
  if (queue[1] != nullptr && queue[2] != nullptr) {
    const float a = UnitNumber(queue[1], "val_f0_last");
    const float b = UnitNumber(queue[2], "val_f0_first");
    *right = DetectReliablePitchmarkPerturbation(queue[1], false) &&
             DetectReliablePitchmarkPerturbation(queue[2], true) && a > 0 &&
             std::fabs(a - b) / a > 0.2f;
  }
}

// True means that the periods at the chosen end are steady, so the f0 measured there can be
// compared with a neighbour's. It looks at no more than the four periods nearest that end.
bool ProcessUnitAudio::DetectReliablePitchmarkPerturbation(const UnitAudio* unit, bool at_start) {
  if (unit == nullptr || unit->pitchmarks.empty()) return false;
  const std::vector<int>& p = unit->pitchmarks;
  const int k = static_cast<int>(p.size());
  // Each mark needs its voicing bit, since the loops below test the bits by mark index.
  if (static_cast<int>(unit->voicing.size()) < k) return false;
  std::vector<float> periods;
  if (at_start) {
    // The stretch from the first sample to the first mark counts as a period too; at the other end
    // it is the stretch from the last mark to the last sample.
    periods.push_back(static_cast<float>(p[0]));
    const int count = std::min(k, 4);
    for (int i = 1; i < count; ++i) periods.push_back(static_cast<float>(p[i] - p[i - 1]));
    for (int i = 0; i < count; ++i) {
      if (!unit->voicing.test(i)) return false;
    }
  } else {
    periods.push_back(static_cast<float>(static_cast<int>(unit->samples.size()) - 1 - p[k - 1]));
    const int m = k <= 4 ? 0 : k - 4;
    for (int i = k - 1; i > m; --i) periods.push_back(static_cast<float>(p[i] - p[i - 1]));
    for (int i = k - 1; i > m; --i) {
      if (!unit->voicing.test(i)) return false;
    }
  }
  const float high = *std::max_element(periods.begin(), periods.end());
  const float low = *std::min_element(periods.begin(), periods.end());
  // A low of zero or less comes from marks that coincide or run backwards; testing it first also
  // keeps the division valid. Periods of 80, 90 and 100 samples give 1.25 and pass, 80 and 110
  // give 1.375 and fail.
  return low > 0 && high / low < 1.3f;
}

// Builds a curve through three factors, at the unit's start, middle and end, and multiplies the
// per-frame factors by it. Each outer factor moves the current half 65 % of the way to the mean of
// the two halves at that joint.
void ProcessUnitAudio::ApplyDurationJointSmoothingStrategy(const std::vector<UnitAudio*>& queue,
                                                           bool left, bool right,
                                                           std::vector<float>* factors) const {
  const UnitAudio& c = *queue[1];
  const float rate = c.sampling_rate;
  std::vector<float> y = {1, 1, 1};
  if (left && queue[0] != nullptr && c.mid_frame_centre > 0) {
    const UnitAudio& p = *queue[0];
    const float h1 = static_cast<float>(p.last_frame_centre - p.mid_frame_centre);
    const float h2 = static_cast<float>(c.mid_frame_centre);
    // With h1 = 1200 and h2 = 800 the mean is 1000, so the factor is 200 * 0.65 / 800 + 1 = 1.1625
    // and the current half grows. The check on mid_frame_centre above keeps h2 from being zero.
    y[0] = ((h1 + h2) / 2 - h2) * 0.65f / h2 + 1;
  }
  if (right && queue[2] != nullptr && c.last_frame_centre > c.mid_frame_centre) {
    const UnitAudio& n = *queue[2];
    const float h1 = static_cast<float>(c.last_frame_centre - c.mid_frame_centre);
    const float h2 = static_cast<float>(n.mid_frame_centre);
    y[2] = ((h1 + h2) / 2 - h1) * 0.65f / h1 + 1;
    // The middle leaves 1 only when both sides are smoothed. It is taken from the outer factors
    // before they are limited.
    if (left) y[1] = (y[0] + y[2]) / 2;
  }
  // Limits how far a strong mismatch can stretch or shrink the unit: a computed 1.8 becomes 1.3.
  for (float& v : y) v = std::max(0.7f, std::min(1.3f, v));
  MultiplyByCurve({0.0f, c.mid_frame_centre / rate, c.unit_duration / rate}, y, factors);
}

// Works like the duration strategy, but on f0 at the joints, with a 75 % step and narrower limits.
void ProcessUnitAudio::ApplyPitchJointSmoothingStrategy(const std::vector<UnitAudio*>& queue,
                                                        bool left, bool right,
                                                        std::vector<float>* factors) const {
  const UnitAudio& c = *queue[1];
  const float rate = c.sampling_rate;
  std::vector<float> y = {1, 1, 1};
  if (left && queue[0] != nullptr) {
    const float a = UnitNumber(queue[0], "val_f0_last");
    const float b = UnitNumber(&c, "val_f0_first");
    // With a = 120 and b = 100 the mean is 110, so the factor is 10 * 0.75 / 100 + 1 = 1.075. A
    // current f0 of 0 leaves the factor at 1.
    if (b > 0) y[0] = ((a + b) / 2 - b) * 0.75f / b + 1;
  }
  if (right && queue[2] != nullptr) {
    const float a = UnitNumber(&c, "val_f0_last");
    const float b = UnitNumber(queue[2], "val_f0_first");
    if (a > 0) y[2] = ((a + b) / 2 - a) * 0.75f / a + 1;
    if (left) y[1] = (y[0] + y[2]) / 2;
  }
  for (float& v : y) v = std::max(0.75f, std::min(1.25f, v));
  MultiplyByCurve({0.0f, c.mid_frame_centre / rate, c.unit_duration / rate}, y, factors);
}

// Stores all six decisions for the steps that follow, but returns only whether the spectrum needs
// smoothing; pitch and duration must be read from the members.
bool ProcessUnitAudio::SetJointSmoothingDecisions(const std::vector<UnitAudio*>& queue) {
  PitchJointSmoothingDecision(queue, &pitch_left_, &pitch_right_);
  DurationJointSmoothingDecision(queue, &duration_left_, &duration_right_);
  spectral_left_ = spectral_right_ = false;
  smoother_->SpectralJointSmoothingDecision(queue, &spectral_left_, &spectral_right_);
  return spectral_left_ || spectral_right_;
}

// Runs PSOLA in a fixed order: load the unit, set the factors, transform, write back. Every
// failure returns before the write back, so the unit receives output only from a complete run, and
// the callers take false as the sign to taper instead.
bool ProcessUnitAudio::VoiceModificationEngine(
    const std::vector<float>& dur, const std::vector<float>& f0, const std::vector<float>& power,
    const std::vector<float>& secpulse, const std::vector<float>& jitter,
    const std::vector<float>& shimmer, UnitAudio* unit) const {
  if (unit == nullptr) {
    SONEL_ERROR("The input unit is invalid!");
    return false;
  }
  sigmod::Psola psola;
  if (!psola.Initialize(*unit)) {
    SONEL_ERROR("Error occurred during PSOLA initialization.");
    return false;
  }
  if (!psola.SetDurationFactors(dur, true) || !psola.SetPitchFactors(f0, true) ||
      !psola.SetPowerFactors(power, true)) {
    SONEL_ERROR("Incorrect prosody scale factors were given to PSOLA.");
    return false;
  }
  if (!psola.SetPulseEffectFactors(secpulse, jitter, shimmer, true)) {
    SONEL_ERROR("Incorrect pulse effect factors were given to PSOLA.");
    return false;
  }
  const TreeMap* voicemod =
      params_ != nullptr && params_->contains("voicemod") ? params_->GetVal("voicemod")->feats()
                                                          : nullptr;
  // Without a voicemod map in the parameters the factor is 1.
  psola.set_frequency_scaling_factor(Number(voicemod, "frequency_warping_factor", 1.0f));
  if (!psola.VoiceTransformation()) {
    SONEL_ERROR("Error occurred during PSOLA voice transformations.");
    return false;
  }
  psola.SetOutputToUnitAudio(unit);
  return true;
}

// Expects exactly three entries, where either neighbour may be null. A null middle entry returns
// null with *ok still true, while a wrong queue size returns null with *ok false. The result is a
// new copy, handed to the caller and not freed here, and ok itself may be null.
UnitAudio* ProcessUnitAudio::ProcessUnitQueue(bool voice_modification,
                                              const std::vector<UnitAudio*>& queue, bool* ok) {
  if (ok != nullptr) *ok = true;
  if (queue.size() != 3) {
    SONEL_ERROR("Unexpected problem occurred with audio_queue (queue size = %d)",
                static_cast<int>(queue.size()));
    if (ok != nullptr) *ok = false;
    return nullptr;
  }
  if (queue[1] == nullptr) return nullptr;
  // Set before the decisions are made, because the smoother reads this member through its pointer.
  diagnostics_ = Flag(params_, "voicemod.output_diagnostics");
  // params_ can't be null here: Flag returns true only for a map that exists.
  if (diagnostics_) SONEL_INFO("params: %s", params_->ToString().c_str());
  SetJointSmoothingDecisions(queue);
  UnitAudio* copy = queue[1]->CreateCopy();
  if (spectral_left_ || spectral_right_) {
    smoother_->ApplySpectralJointSmoothing(spectral_left_, spectral_right_, queue, copy);
  }
  const bool pitch = pitch_left_ || pitch_right_;
  const bool duration = duration_left_ || duration_right_;
  if (diagnostics_) {
    SONEL_INFO("- unit %d: `%s` ------------------------------------------", unit_counter_,
               ItemName(copy).c_str());
    SONEL_INFO(
        "voice_modifications = %d, joint_smoothing = 1, spectral_joint_smoothing = %d (left = "
        "%d, right = %d), prosodic_joint_smoothing = %d (pitch = %d {left = %d, right = %d}, "
        "duration = %d {left = %d, right = %d})",
        voice_modification, spectral_left_ || spectral_right_, spectral_left_, spectral_right_,
        pitch || duration, pitch, pitch_left_, pitch_right_, duration, duration_left_,
        duration_right_);
  }
  bool modified = false;
  if (voice_modification || pitch || duration) {
    // One factor for each 5 ms, the step that MultiplyByCurve assumes, so a unit of one second
    // gets 200. A sampling rate of 0 gives no factors and no division by zero.
    const int n = copy->sampling_rate > 0
                      ? static_cast<int>(copy->unit_duration / copy->sampling_rate * 200)
                      : 0;
    // f0 and power are copied while dur is still all ones, so every list starts out neutral.
    std::vector<float> dur(std::max(n, 0), 1.0f), f0(dur), power(dur);
    std::vector<float> secpulse, jitter, shimmer;
    if (pitch) ApplyPitchJointSmoothingStrategy(queue, pitch_left_, pitch_right_, &f0);
    if (duration) ApplyDurationJointSmoothingStrategy(queue, duration_left_, duration_right_, &dur);
    // The requested factors are multiplied onto the smoothing curves, so both take effect. The
    // three pulse lists have no curve to combine with and are passed on as they are, empty when
    // absent.
    if (const TreeMap* factors = ItemMap(copy, "voicemod_factors")) {
      ModulateModificationFactorsWithVoiceModFactors(*factors, "dur", &dur);
      ModulateModificationFactorsWithVoiceModFactors(*factors, "f0", &f0);
      ModulateModificationFactorsWithVoiceModFactors(*factors, "power", &power);
      secpulse = Floats(factors, "secpulse");
      jitter = Floats(factors, "jitter");
      shimmer = Floats(factors, "shimmer");
    }
    modified = VoiceModificationEngine(dur, f0, power, secpulse, jitter, shimmer, copy);
    // A failed run is logged but leaves *ok alone; the copy goes on and is tapered below.
    if (!modified) {
      SONEL_ERROR("Error occurred during voice modification.");
      if (diagnostics_ && utterance_ != nullptr) {
        voicemod_diagnostics::SaveLinguisticUtteranceToWavesurferTranscriptionLabelFiles(
            *utterance_, "utterance");
      }
    }
  }
  if (diagnostics_) ++unit_counter_;
  // Comes before the command, because a pause command can add silence and move the frame centres,
  // and the ramps must lie on the unit's own ends.
  if (!modified) TaperEnds(copy->first_frame_centre, copy->last_frame_centre, &copy->samples);
  if (const TreeMap* command = ItemMap(copy, "voicemod_command")) {
    // A failed command clears *ok, yet the copy is still returned.
    if (!ApplyVoicemodCommand(*command, copy)) {
      SONEL_ERROR("Error: !(ApplyVoicemodCommand(spec[\"voicemod_command\"].A(), audio))");
      if (ok != nullptr) *ok = false;
    }
  }
  return copy;
}

// Changes the unit itself. A failed voice modification is only logged and the unit tapered; false
// comes back only for a null unit or a failed command.
bool ProcessUnitAudio::ProcessSingleUnit(bool voice_modification, UnitAudio* unit) {
  if (unit == nullptr) return false;
  diagnostics_ = Flag(params_, "voicemod.output_diagnostics");
  if (diagnostics_) {
    SONEL_INFO("- unit %d: `%s` ------------------------------------------", unit_counter_,
               ItemName(unit).c_str());
    SONEL_INFO("voice_modifications = %d, joint_smoothing = 0", voice_modification);
    ++unit_counter_;
  }
  bool modified = false;
  const TreeMap* factors = ItemMap(unit, "voicemod_factors");
  if (voice_modification && factors != nullptr) {
    // The lists go to PSOLA just as the item holds them, without being spread over 5 ms frames as
    // in ProcessUnitQueue.
    modified = VoiceModificationEngine(Floats(factors, "dur"), Floats(factors, "f0"),
                                       Floats(factors, "power"), Floats(factors, "secpulse"),
                                       Floats(factors, "jitter"), Floats(factors, "shimmer"),
                                       unit);
    if (!modified) SONEL_ERROR("Error occurred during voice modification.");
  }
  if (!modified) TaperEnds(unit->first_frame_centre, unit->last_frame_centre, &unit->samples);
  if (const TreeMap* command = ItemMap(unit, "voicemod_command")) {
    if (!ApplyVoicemodCommand(*command, unit)) {
      SONEL_ERROR("Error: !(ApplyVoicemodCommand(spec[\"voicemod_command\"].A(), audio))");
      return false;
    }
  }
  return true;
}

void ModulateModificationFactorsWithVoiceModFactors(const TreeMap& factors,
                                                    const std::string& key,
                                                    std::vector<float>* values) {
  const std::vector<float> m = Floats(&factors, key);
  if (m.empty()) return;
  // A list that is too short holds its last value: 1.2, 0.9 over four frames multiplies by 1.2,
  // 0.9, 0.9, 0.9. Surplus entries are ignored.
  for (size_t j = 0; j < values->size(); ++j) (*values)[j] *= j < m.size() ? m[j] : m.back();
}

bool LoadAndAppendAudioClip(const std::string& filename, UnitAudio*) {
  SONEL_ERROR("Audio clips are not supported: `%s` was not appended", filename.c_str());
  return false;
}

// Names it doesn't know are skipped, and the first failure ends the run. In name order audioclip
// comes before mute and mute before pause_duration, so a failing clip keeps the other two from
// running.
bool ApplyVoicemodCommand(const TreeMap& command, UnitAudio* unit) {
  // The commands in the order of their names, so that a map runs alike
  // whatever its hashing.
  std::map<std::string, const Val*> sorted;
  for (const auto& entry : command.entries()) sorted[entry.first] = entry.second;
  for (const auto& entry : sorted) {
    if (entry.first == "pause_duration") {
      if (!ApplyPauseCommand(command, unit)) {
        SONEL_ERROR("Error: !(ApplyPauseCommand(command, audio))");
        return false;
      }
    } else if (entry.first == "audioclip") {
      const std::string* name = entry.second->string_value();
      if (!LoadAndAppendAudioClip(name != nullptr ? *name : entry.second->ToString(), unit)) {
        SONEL_ERROR("Error: !(LoadAndAppendAudioClip(filename, audio))");
        return false;
      }
    } else if (entry.first == "mute") {
      // Only the sample values change; length, pitch marks and voicing stay valid for a later
      // pause command.
      std::fill(unit->samples.begin(), unit->samples.end(), 0);
    }
  }
  return true;
}

// Brings the parts before and after the middle frame centre to the lengths given in seconds under
// left and right, by cutting or by adding silence. A side that is absent or 0 is left alone. The
// pitch marks must be present and match the voicing in number at the start.
bool ApplyPauseCommand(const TreeMap& command, UnitAudio* unit) {
  std::vector<int>& pitchmarks = unit->pitchmarks;
  BitVector& voicing = unit->voicing;
  std::vector<int16_t>& samples = unit->samples;
  if (pitchmarks.empty()) {
    SONEL_ERROR("Error: !(!pitchmarks.empty())");
    return false;
  }
  if (voicing.size() != pitchmarks.size()) {
    SONEL_ERROR("Error: !(voicing.size() == pitchmarks.size())");
    return false;
  }
  const TreeMap* pause =
      command.contains("pause_duration") ? command.GetVal("pause_duration")->feats() : nullptr;
  if (pause == nullptr) {
    SONEL_ERROR("Error: !(&pause_duration != __null)");
    return false;
  }
  const float rate = unit->sampling_rate;
  const int left = static_cast<int>(Number(pause, "left", 0) * rate);
  const int right = static_cast<int>(Number(pause, "right", 0) * rate);
  // At a rate of 16000, minimum is 80 samples and w, the spacing of marks in added silence, is
  // 160.
  const int minimum = static_cast<int>(rate * 0.005f);
  const int w = static_cast<int>(rate * 0.01f);
  // A reference, so the left step moves the unit's centre at once and the right step measures from
  // its new place.
  int& mid = unit->mid_frame_centre;
  if (left > 0) {
    if (left < minimum) {
      SONEL_ERROR("Error: !(left_duration_target >= kMinimumSilenceDuration)");
      return false;
    }
    // Cuts at the front. With mid = 2000 and left = 500, 1500 samples go and marks at 300, 1400,
    // 1700 and 2000 become -1200, -100, 200 and 500; with w = 160 the first two are dropped.
    if (left < mid) {
      const int removed = mid - left;
      if (!PopFront(removed, &samples)) {
        SONEL_ERROR("Error: !(PopFront(removed_duration, &samples))");
        return false;
      }
      mid -= removed;
      for (int& p : pitchmarks) p -= removed;
      // Taking the smaller value spares a mark on the centre itself when left is shorter than w.
      const int limit = std::min(mid, w);
      int deleted = 0;
      while (deleted < static_cast<int>(pitchmarks.size()) && pitchmarks[deleted] < limit) {
        ++deleted;
      }
      if (!PopFront(deleted, &pitchmarks)) {
        SONEL_ERROR("Error: !(PopFront(number_deleted_pitchmarks, &pitchmarks))");
        return false;
      }
      if (!PopFront(deleted, &voicing)) {
        SONEL_ERROR("Error: !(PopFront(number_deleted_pitchmarks, &voicing))");
        return false;
      }
    } else if (left > mid) {
      // The fade comes before the insertion, while index 0 is still the first recorded sample, so
      // the signal rises from zero where the silence ends. It needs mid / 2 to be at least 1, or
      // the command fails.
      if (!sigmod::ApplyFadeIn(0, mid / 2, &samples)) {
        SONEL_ERROR("Error: !(sigmod::ApplyFadeIn(0, transition_duration, &samples))");
        return false;
      }
      const int added = left - mid;
      samples.insert(samples.begin(), added, 0);
      mid += added;
      for (int& p : pitchmarks) p += added;
      // Counts the marks that fit into the new silence. With the first old mark now at 1700 and w
      // = 160, k is 9 and the new marks run 159, 319, up to 1439, which keeps more than w before
      // the old one.
      const int k = (pitchmarks[0] - w) / w;
      std::vector<int> marks;
      for (int i = 1; i <= k; ++i) marks.push_back(i * w - 1);
      if (k < 0 || !PushFront(0, k, &pitchmarks)) {
        if (k < 0) {
          SONEL_ERROR("condition failed: number_of_items (%d) >= 0 (0).", k);
        }
        SONEL_ERROR("Error: !(PushFront(0, number_new_pitchmarks, &pitchmarks))");
        return false;
      }
      // PushFront only made room with zeros; the real positions are filled in here.
      std::copy(marks.begin(), marks.end(), pitchmarks.begin());
      // Marks in silence are unvoiced, and adding the same k entries keeps both lists equally
      // long.
      if (!PushFront(false, k, &voicing)) {
        SONEL_ERROR("Error: !(PushFront(false, number_new_pitchmarks, &voicing))");
        return false;
      }
    }
  }
  if (right > 0) {
    const int s = static_cast<int>(samples.size());
    // Measured after the left step, so it uses the changed size and centre.
    const int t = s - mid;
    if (right < minimum) {
      SONEL_ERROR("Error: !(right_duration_target >= kMinimumSilenceDuration)");
      return false;
    }
    if (right > t) {
      // Fades out the last half of the right part before silence is added behind it. The range
      // must hold two samples, so t has to be at least 4.
      const int transition = t / 2;
      if (!sigmod::ApplyFadeOut(s - transition, s - 1, &samples)) {
        SONEL_ERROR(
            "Error: !(sigmod::ApplyFadeOut( samples.size() - transition_duration, "
            "samples.size() - 1, &samples))");
        return false;
      }
      samples.insert(samples.end(), right - t, 0);
      const int new_size = static_cast<int>(samples.size());
      const int q = pitchmarks.back();
      // Continues the marks through the silence but stops more than w before the end. With q =
      // 4900, w = 160 and new_size = 6600 they run from 5059 to 6339.
      for (int p = q + w - 1; p < new_size - w - 1; p += w) {
        pitchmarks.push_back(p);
        voicing.resize(voicing.size() + 1, false);
      }
    } else if (right < t) {
      samples.resize(mid + right);
      const int new_size = static_cast<int>(samples.size());
      // Drops marks within w of the new end but keeps one on the centre. With mid = 4000, right =
      // 500 and w = 160 the limit is 4340, so a mark at 4200 stays and one at 4400 goes.
      const int limit = std::max(mid, new_size - w);
      while (!pitchmarks.empty() && pitchmarks.back() > limit) {
        pitchmarks.pop_back();
        voicing.resize(voicing.size() - 1, false);
      }
    }
  }
  // Checked again because the loop above can remove every mark, and front() and back() need one.
  if (pitchmarks.empty()) {
    SONEL_ERROR("Error: !(!pitchmarks.empty())");
    return false;
  }
  const int size = static_cast<int>(samples.size());
  unit->first_frame_centre = pitchmarks.front();
  unit->last_frame_centre = pitchmarks.back();
  unit->last_frame_end = size - 1;
  // Counts from the first frame centre, not from sample 0: 4500 samples with the first mark at 100
  // give 4400.
  unit->unit_duration = size - unit->first_frame_centre;
  return true;
}

// Scales the first n samples by i / n and those after index a by a ramp falling towards the end.
// With n = 4 the factors are 0, 0.25, 0.5 and 0.75; with ten samples and a = 5, samples 6 to 9 get
// 4/5 down to 1/5. An n of 0 or less skips the first ramp, so nothing is divided by zero.
void TaperEnds(int n, int a, std::vector<int16_t>* samples) {
  const int s = static_cast<int>(samples->size());
  for (int i = 0; i < std::min(n, s); ++i) {
    (*samples)[i] = static_cast<int16_t>((*samples)[i] * static_cast<float>(i) / n);
  }
  // An index outside the samples means there is no tail to taper.
  if (a < 0 || a >= s) return;
  for (int i = a + 1; i < s; ++i) {
    (*samples)[i] =
        static_cast<int16_t>((*samples)[i] * static_cast<float>(s - i) / static_cast<float>(s - a));
  }
}

bool PushFront(int value, int n, std::vector<int>* v) {
  if (n < 0) {
    SONEL_ERROR("condition failed: number_of_items (%d) >= 0 (0).", n);
    return false;
  }
  v->insert(v->begin(), n, value);
  return true;
}

bool PushFront(bool value, int n, BitVector* v) {
  if (n < 0) {
    SONEL_ERROR("condition failed: number_of_items (%d) >= 0 (0).", n);
    return false;
  }
  if (n == 0) return true;
  BitVector result(static_cast<uint32_t>(n) + v->size(), false);
  for (uint32_t i = 0; i < result.size(); ++i) {
    // The first n bits take the value, and each old bit moves up by n.
    const bool bit = i < static_cast<uint32_t>(n) ? value : v->test(i - n);
    if (bit) result.set(i);
  }
  *v = result;
  return true;
}

namespace {
bool PopFrontCheck(int n, size_t size) {
  if (n < 0) {
    SONEL_ERROR("condition failed: number_of_items (%d) > 0 (0).", n);
    return false;
  }
  // At least one item must remain, so a vector of three can lose two but not three. Removing none
  // passes even for an empty vector.
  if (n > 0 && static_cast<size_t>(n) >= size) {
    SONEL_ERROR("condition failed: number_of_items (%d) < vec->size() (%d).", n,
                static_cast<int>(size));
    return false;
  }
  return true;
}
}  // namespace

template <typename T>
bool PopFront(int n, std::vector<T>* v) {
  if (!PopFrontCheck(n, v->size())) return false;
  v->erase(v->begin(), v->begin() + n);
  return true;
}
// The template's body is in this source file, so each element type that other sources use needs an
// instantiation here to link.
template bool PopFront<int>(int, std::vector<int>*);
template bool PopFront<int16_t>(int, std::vector<int16_t>*);

bool PopFront(int n, BitVector* v) {
  if (!PopFrontCheck(n, v->size())) return false;
  if (n == 0) return true;
  BitVector result(v->size() - n, false);
  for (uint32_t i = 0; i < result.size(); ++i) {
    // Bit i takes over old bit i + n: removing two from 0, 1, 1, 0 leaves 1, 0.
    if (v->test(i + n)) result.set(i);
  }
  *v = result;
  return true;
}

namespace sigmod {

namespace {
// Both ends belong to the range and must lie inside the vector. Requiring end above start makes
// the span at least 1, so the fades can divide by it.
bool FadeIndices(int start, int end, size_t size) {
  if (start < 0) {
    SONEL_ERROR("Error: !(start_index >= 0)");
    return false;
  }
  if (end < 0 || static_cast<size_t>(end) >= size) {
    SONEL_ERROR("Error: !(end_index < vec->size())");
    return false;
  }
  if (end <= start) {
    SONEL_ERROR("Error: !(end_index > start_index)");
    return false;
  }
  return true;
}
}  // namespace

// Silences the sample at start and keeps the one at end: from 0 to 4 the factors are 0, 0.25, 0.5,
// 0.75 and 1.
bool ApplyFadeIn(int start, int end, std::vector<int16_t>* samples) {
  if (!FadeIndices(start, end, samples->size())) return false;
  const float span = static_cast<float>(end - start);
  for (int i = 0; i <= end - start; ++i) {
    (*samples)[start + i] = static_cast<int16_t>((*samples)[start + i] * (i / span));
  }
  return true;
}

// The mirror of ApplyFadeIn, counted back from end, which becomes 0 while start keeps its value.
bool ApplyFadeOut(int start, int end, std::vector<int16_t>* samples) {
  if (!FadeIndices(start, end, samples->size())) return false;
  const float span = static_cast<float>(end - start);
  for (int i = 0; i <= end - start; ++i) {
    (*samples)[end - i] = static_cast<int16_t>((*samples)[end - i] * (i / span));
  }
  return true;
}

bool IsVectorWithinBounds(const std::vector<float>& v, float low, float high) {
  for (size_t i = 0; i < v.size(); ++i) {
    // NaN needs its own test, since both comparisons are false for it. The bounds themselves are
    // allowed, an empty vector passes, and only the first bad value is logged.
    if (std::isnan(v[i]) || v[i] < low || v[i] > high) {
      SONEL_ERROR("vector[%d] = %f is out of bounds: [ %f %f ]", static_cast<int>(i),
                  static_cast<double>(v[i]), static_cast<double>(low),
                  static_cast<double>(high));
      return false;
    }
  }
  return true;
}

bool Exists(const std::vector<int>& v, int value) {
  return std::find(v.begin(), v.end(), value) != v.end();
}

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
