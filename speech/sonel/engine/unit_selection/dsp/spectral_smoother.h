// SpectralSmoother: softens the spectral jump where two units that were not
// neighbours in the recordings meet. Per join it decides from the phones,
// the voicing and the join cost whether to smooth and which unit is the
// reference, then filters the other unit's end with an order-40 all-pole
// corrective filter that moves its envelope towards the reference's; the
// filter glides in (or out) so that the unit's interior is untouched.
//
// Reads "joint_smoothing.use_spectral_joint_smoothing" from the voice
// configuration, phone classes ("voiced", "stop", "vowel", "affricate",
// "fricative", "nasal") from the attributes, and from each unit's
// specification map "selected" with "join_cost" and "target_cost". Caches
// each unit side's SEEVOC envelope and power in the unit (start_joint,
// end_joint), computed once per side. Decisions never fail loudly: a
// missing piece means no smoothing; a failed filter leaves the unit as it
// was.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_SPECTRAL_SMOOTHER_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_SPECTRAL_SMOOTHER_H_

#include <string>
#include <vector>

namespace speech {
namespace sonel {

class LinguisticAttributes;
class TreeMap;
class UnitAudio;

class SpectralSmoother {
 public:
  static constexpr int kSpectralSmoothingArFilterOrder = 40;
  static constexpr float kMinUnitDurationForSpectralJointSmoothing = 0.02f;
  static constexpr float kMinSmoothedDurationForSpectralJointSmoothing = 0.02f;
  static constexpr float kMinSpectralSmoothingDurationInSecs = 0.03f;
  static constexpr float kMinimumSpectralAnalysisWindowSize = 0.03f;
  static constexpr float kDefaultSmoothingJoinCostThreshold = 0.0f;

  // All borrowed; any may be null (no configuration or attributes: never
  // smooth).
  SpectralSmoother(const TreeMap* config, const LinguisticAttributes* attributes,
                   const bool* verbose, const int* frames);

  // For the current unit (queue[1]): smooth_left when the pair (previous,
  // current) asks to smooth the current unit's start, smooth_right when
  // (current, next) asks to smooth its end; both false when spectral
  // smoothing is off.
  void SpectralJointSmoothingDecision(const std::vector<UnitAudio*>& queue, bool* smooth_left,
                                      bool* smooth_right);
  // Filters the ends of `unit` (a copy of queue[1]); false (the unit
  // unchanged) when a filter cannot be made or applied.
  bool ApplySpectralJointSmoothing(bool smooth_left, bool smooth_right,
                                   const std::vector<UnitAudio*>& queue, UnitAudio* unit);

  // 0: no smoothing; 1: smooth the left unit's end; 2: the right unit's start.
  int SpectralJointSmoothingDecision(UnitAudio* left, UnitAudio* right);
  static bool IsUnitTransitionVoiced(const UnitAudio& left, const UnitAudio& right);
  bool ComputeUnitAudioSpectralEnvelope(bool left_side, UnitAudio* unit) const;
  // 1: the left unit is the reference, 2: the right one, 4: undecided, 0:
  // envelopes of unequal sizes.
  int JointSmoothingReferenceUnitDecisionFromSpectra(const UnitAudio& left,
                                                     const UnitAudio& right) const;
  // 2 when the left unit's target cost is at least the right one's, else 1;
  // 0 when a cost is missing.
  int JointSmoothingReferenceUnitDecisionFromTargetCost(const UnitAudio& left,
                                                        const UnitAudio& right) const;
  static bool ComputeCorrectiveFilterLogSpectrum(const std::vector<float>& reference,
                                                 const std::vector<float>& current,
                                                 float sample_rate, bool nasal,
                                                 std::vector<float>* out);
  static bool ComputeCorrectiveFilter(const std::vector<float>& reference,
                                      const std::vector<float>& current, float sample_rate,
                                      int order, bool nasal, std::vector<float>* reflection,
                                      float* gain);

 private:
  bool verbose() const { return verbose_ != nullptr && *verbose_; }
  bool Is(const std::string& phone, const char* feature) const;

  const LinguisticAttributes* attributes_;
  const bool* verbose_;
  [[maybe_unused]] const int* frames_;  // kept for the callers' diagnostics
  const TreeMap* config_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_DSP_SPECTRAL_SMOOTHER_H_
