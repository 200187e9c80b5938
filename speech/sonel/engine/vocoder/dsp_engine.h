// The sinusoidal synthesis engine of the harmonic vocoder: two consecutive
// processed frames (left and right) become exactly one pitch period of
// samples. Sinusoids present in both frames follow a piecewise-quadratic
// phase track that meets both frames' phases and frequencies, with linear
// amplitude and aperiodicity; sinusoids present in one frame only fade in or
// out under a half raised cosine. The fundamental's phase gives a
// pitch-synchronous envelope that modulates the other harmonics in
// proportion to their aperiodicity.
//
// Phases and frequencies are in cosine-table units (2048 per cycle,
// frequencies per sample). Randomness: the engine's FastMathFunctions
// reseeds the owner's generator with 814 on construction.
#ifndef SPEECH_SONEL_ENGINE_VOCODER_DSP_ENGINE_H_
#define SPEECH_SONEL_ENGINE_VOCODER_DSP_ENGINE_H_

#include <vector>

#include "speech/sonel/engine/vocoder/fast_math_functions.h"
#include "speech/sonel/engine/vocoder/speech_frame.h"

namespace speech {
namespace sonel {

// A run of sinusoid indices [start, end] of one frame.
struct IndexRange {
  int start = 0;
  int end = 0;
};

// 0 <= start <= end < num_sinusoids; the first violation is logged.
template <typename T>
bool InRange(const IndexRange& index, const SpeechFrame<T>& frame);
// 0 <= index < num_sinusoids.
template <typename T>
bool InRange(int index, const SpeechFrame<T>& frame);

template <typename T, typename MathFunctions>
class DspEngine {
 public:
  static constexpr int kTableSize = 2048;
  static constexpr int kWorkCapacity = 4096;

  // The generator is reseeded with 814 here and must outlive the engine.
  explicit DspEngine(Rand48* random) : math_(random) {}
  DspEngine(const DspEngine&) = delete;
  DspEngine& operator=(const DspEngine&) = delete;

  // Fills the cosine table, sets the modulation factor to 0.5 and reserves
  // the work vector; always true.
  bool Initialize();

  // Accepted within [0, 1].
  bool set_modulation_factor(T value);
  T modulation_factor() const { return modulation_factor_; }
  T modulation_offset() const { return modulation_offset_; }

  // Exactly t0 samples from the left to the right frame (both sampled and
  // processed). False (logged) for a NaN f0, unequal unvoiced sinusoid
  // counts or frames that fail their sanity checks.
  bool SynthesizePeriod(int t0, const SpeechFrame<T>& left, const SpeechFrame<T>& right,
                        std::vector<T>* waveform);

  // Two voiced frames: matches the first sinusoids when the counts differ
  // by at most 30% of the right count, fading the rest in or out; otherwise
  // all of left's die and all of right's are born.
  bool SynthesizeVoiced(int t0, const SpeechFrame<T>& left, const SpeechFrame<T>& right,
                        std::vector<T>* waveform);
  // Sinusoids 0 .. matched along their trajectories into t0 samples
  // (t0 zeros when matched is -1).
  bool SynthesizeMatched(int t0, const SpeechFrame<T>& left, const SpeechFrame<T>& right,
                         int matched, std::vector<T>* waveform);
  // Adds right's sinusoids of the range, faded in over the last
  // min(right.t0, t0) samples; the waveform must hold t0 samples.
  bool SynthesizeBirth(int t0, const SpeechFrame<T>& right, const IndexRange& birth,
                       std::vector<T>* waveform);
  // Adds left's sinusoids of the range, faded out over the first
  // min(left.t0, t0) samples.
  bool SynthesizeDeath(int t0, const SpeechFrame<T>& left, const IndexRange& death,
                       std::vector<T>* waveform);

  // The table cosine of a phase in table units (no interpolation).
  T TableCos(T phase) const { return cos_table_[static_cast<int>(phase) & (kTableSize - 1)]; }

 private:
  // The phase track of one matched sinusoid: phase(t) = theta + omega t +
  // first_curvature t^2 on [0, T/2]; from the midpoint, phase(T/2 + s) =
  // mid_phase + mid_omega s + second_curvature s^2.
  struct Trajectory {
    T theta, omega, first_curvature;
    T mid_phase, mid_omega, second_curvature;
    T amplitude, amplitude_step;
    T aperiodicity, aperiodicity_step;
  };

  void SetPeriodConstants(int t0);
  void ComputeSinusoidTrajectoryParameters(const SpeechFrame<T>& left, const SpeechFrame<T>& right,
                                           int k, Trajectory* trajectory) const;
  // Evaluates the trajectory at every sample; `sample` gets (n, cosine,
  // aperiodicity, amplitude).
  template <typename Sample>
  void WalkTrajectory(const Trajectory& trajectory, Sample sample) const;
  void SynthesizeFirstSinusoid(const SpeechFrame<T>& left, const SpeechFrame<T>& right,
                               std::vector<T>* waveform);
  void SynthesizeSinusoid(const SpeechFrame<T>& left, const SpeechFrame<T>& right, int k,
                          std::vector<T>* waveform);
  // A copy of the frame with zero amplitudes and phases 2048 + 1024 u.
  void MakeFadeOut(const SpeechFrame<T>& frame, SpeechFrame<T>* fadeout) const;
  // 1 for the fundamental, offset - (1 - c) factor a_j above it.
  T FadeGain(const SpeechFrame<T>& frame, int j, T c) const;

  T inverse_table_size_ = static_cast<T>(1.0 / kTableSize);
  T modulation_factor_ = static_cast<T>(0.5);
  T modulation_offset_ = static_cast<T>(1.5);
  T table_step_ = static_cast<T>(6.283185307179586 / kTableSize);
  T cos_table_[kTableSize] = {};
  int period_ = 0;
  T inverse_period_ = 0;
  T inverse_period_squared_ = 0;
  T half_period_ = 0;
  int half_length_ = 0;
  int half_length_plus_one_ = 0;
  std::vector<T> work_;
  std::vector<T> modulation_;
  SpeechFrame<T> fadeout_;
  MathFunctions math_;
};

extern template class DspEngine<float, FastMathFunctions<float>>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOCODER_DSP_ENGINE_H_
