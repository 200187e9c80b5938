// sigmod::Psola: pitch-synchronous overlap-add modification of one unit's
// audio: duration, pitch and power factors per analysis pitchmark (or on a
// 5 ms grid), optional pulse effects (jitter, shimmer, a secondary pulse) and
// a frequency scaling (vocal-tract length) done by resampling.
//
// One Psola serves one unit, in this order: Initialize, the factor setters,
// SetPulseEffectFactors, set_frequency_scaling_factor, VoiceTransformation,
// SetOutputToUnitAudio. Every step returns false after a log line on bad
// input; a caller then keeps the unit as it was. Unlike an overlap-add that
// only warns, a failed overlap-add (bad frame map, analysis window above
// 2048 samples) fails VoiceTransformation, so no half-written output is ever
// reported as a success. A long unvoiced stretch whose noise replacement
// cannot be analysed or synthesised is overlap-added from its repeats
// instead.
//
// The pulse effects draw from a generator held by the Psola (the lrand48
// arithmetic, reseeded with 814 by SetPulseEffectFactors), so two units
// processed alike get the same effects whatever else runs in the process.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_PSOLA_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_PSOLA_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/dsp/core/rand48.h"

namespace speech {
namespace sonel {

class UnitAudio;

namespace sigmod {

// The window lengths of one synthesis frame: half-lengths of its analysis
// (around the analysis pitchmark) and synthesis (around the synthesis
// pitchmark) periods, and the windowed power of its analysis frame.
struct FrameWinParam {
  int frame = 0;
  int analysis_left = 0;
  int analysis_right = 0;
  int synthesis_left = 0;
  int synthesis_right = 0;
  double power = 0.0;
};

// The pulse effects of one analysis pitchmark.
struct PulseEffect {
  double secondary_position = 0.0;  // fraction of the half period after the pulse
  double secondary_amplitude = 0.0;
  double jitter = 0.0;   // fraction of the half period the pulse moves earlier
  double shimmer = 0.0;  // the pulse is scaled by 1 - shimmer
};

class Psola {
 public:
  Psola() = default;
  Psola(const Psola&) = delete;
  Psola& operator=(const Psola&) = delete;

  // Takes the unit's samples, pitchmarks, voicing and mid frame centre; all
  // factors become 1. False for missing or badly ordered pitchmarks (each
  // more than 5 samples after the previous one, the first at 1 or later,
  // the last more than 5 samples before the end) or a voicing of another
  // length.
  bool Initialize(const UnitAudio& unit);

  // Fills *out with one factor per analysis pitchmark: all 1 for no
  // factors, all factors[0] for one (no range check); otherwise every factor
  // must lie in [0.2, 10]. With on_time_grid the factors are values every
  // 5 ms from time 0, read at each pitchmark's time; else there must be one
  // per analysis pitchmark. Instances for float and double.
  template <typename T>
  bool SetGenericScaleFactor(const std::vector<T>& factors, const std::string& name,
                             bool on_time_grid, std::vector<double>* out) const;
  // The three factor sets through SetGenericScaleFactor.
  bool SetDurationFactors(const std::vector<float>& factors, bool on_time_grid) {
    return SetGenericScaleFactor(factors, "dur", on_time_grid, &duration_factors_);
  }
  bool SetPitchFactors(const std::vector<float>& factors, bool on_time_grid) {
    return SetGenericScaleFactor(factors, "f0", on_time_grid, &pitch_factors_);
  }
  bool SetPowerFactors(const std::vector<float>& factors, bool on_time_grid) {
    return SetGenericScaleFactor(factors, "power", on_time_grid, &power_factors_);
  }

  // Secondary pulse, jitter and shimmer per analysis pitchmark (each list
  // empty, one value, or as the factor lists). All empty clears the
  // effects. Bounds: secpulse [-0.5, 0.5], jitter and shimmer [0, 0.5].
  // Reseeds the effect generator with 814.
  template <typename T>
  bool SetPulseEffectFactors(const std::vector<T>& secpulse, const std::vector<T>& jitter,
                             const std::vector<T>& shimmer, bool on_time_grid);

  // Keeps a factor x in [0.5, 1.5] as the nearest ratio of multiples of
  // 100 Hz (round(fs/100) / round(fs/(100 x))) and returns it; out of range
  // logs and returns 1, the factor unchanged.
  float set_frequency_scaling_factor(float factor);

  // Synthesis pitchmarks, overlap-add, power scaling and the frequency
  // scaling; false on failure (the output is then not to be used).
  bool VoiceTransformation();

  // Writes the output into the unit: samples (rounded, 16 bits), pitchmarks,
  // voicing, frame positions and a new time warper from analysis to
  // synthesis time.
  void SetOutputToUnitAudio(UnitAudio* unit) const;

  // With the flag set (off by default), VoiceTransformation fades the
  // output in over the first frame's shorter left half-length before the
  // first synthesis pitchmark and out over the last frame's shorter right
  // half-length after the last one, with zeros outside.
  void set_taper_ends(bool taper) { taper_ends_ = taper; }
  void TaperEnds();

  // Moves every analysis pitchmark but the last by `fraction` of the gap to
  // the next one (truncated).
  void ShiftGCIs(float fraction);

  const std::vector<int>& analysis_pitchmarks() const { return analysis_pitchmarks_; }
  const std::vector<int>& synthesis_pitchmarks() const { return synthesis_pitchmarks_; }
  // For each synthesis frame, the analysis pitchmark it copies.
  const std::vector<int>& frame_map() const { return map_frames_; }
  const std::vector<double>& duration_factors() const { return duration_factors_; }
  const std::vector<double>& pitch_factors() const { return pitch_factors_; }
  const std::vector<double>& power_factors() const { return power_factors_; }
  const std::vector<PulseEffect>& pulse_effects() const { return pulse_effects_; }
  const std::vector<double>& output() const { return output_; }
  float frequency_scaling_factor() const { return frequency_scaling_factor_; }
  int sample_rate() const { return sample_rate_; }

 private:
  bool ValidatePitchmarks(const std::vector<int>& pitchmarks) const;
  bool voiced(int i) const;
  // The synthesis period after analysis pitchmark i (-1: before the first).
  int ComputeSynthesisPitchPeriod(int i) const;
  bool RepeatConstrains(int i) const;
  bool ComputeSynthesisPitchMarks();
  void ComputeSynthesisPitchmarksFromMap();
  bool ValidateMapSanity() const;
  bool ComputePsolaParams();
  // Window value at offset o from the synthesis pitchmark of frame k.
  double Window(int k, int o) const;
  bool OverLapAdd();
  // Replaces the repeats of frames first .. last (all mapped to one
  // unvoiced analysis pitchmark) by noise; false when it cannot.
  bool AddNoiseRun(int first, int last);
  void AddFrame(int k, double gain);
  void ScaleSignal();

  std::vector<int> analysis_pitchmarks_;
  BitVector voicing_;
  std::vector<double> duration_factors_;
  std::vector<double> pitch_factors_;
  std::vector<double> power_factors_;
  std::vector<PulseEffect> pulse_effects_;
  std::vector<double> input_;
  std::vector<int> synthesis_pitchmarks_;
  double max_amplitude_ = 32767.0;
  int sample_rate_ = 0;
  float frequency_scaling_factor_ = 1.0f;
  std::vector<int> map_frames_;
  std::vector<double> output_;
  bool constrain_repeats_ = true;
  bool taper_ends_ = false;
  bool initialized_ = false;
  int mid_reference_ = 0;
  std::vector<FrameWinParam> frames_;
  Rand48 random_{814};
};

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_PSOLA_H_
