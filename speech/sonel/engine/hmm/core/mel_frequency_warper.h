// The warped angular frequency of every harmonic of every pitch period a
// harmonic vocoder can meet (periods up to 40 ms), precomputed per sample
// rate: the exact mel scale above 22050 Hz, the all-pass approximation with
// the rate's warping factor at or below it.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_MEL_FREQUENCY_WARPER_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_MEL_FREQUENCY_WARPER_H_

#include <atomic>
#include <mutex>
#include <vector>

#include "speech/sonel/engine/hmm/core/frequency_scale_converter.h"

namespace speech {
namespace sonel {

// The number of harmonics up to the Nyquist frequency of a period of t0
// samples, sample_rate 0.5 / (sample_rate / t0) = floor(t0 / 2), computed
// exactly (a float quotient loses the harmonic at the Nyquist frequency for
// some even periods); 0 for t0 <= 0. Frames and the warper's rows share it.
int NumberOfHarmonics(int t0);

template <typename T>
class MelFrequencyWarper {
 public:
  MelFrequencyWarper();
  MelFrequencyWarper(const MelFrequencyWarper&) = delete;
  MelFrequencyWarper& operator=(const MelFrequencyWarper&) = delete;

  // Sets up the table for the sample rate: ceil(0.04 sample_rate) rows, row
  // t0 holding NumberOfHarmonics(t0) warped frequencies of the
  // harmonics (j + 1) 2 pi / t0. False (with an ERROR line) for a rate
  // below 1000 Hz. The rows are computed on the first call of num_periods()
  // or harmonics() (once, also when several threads ask at once), so that a
  // voice that never speaks through a harmonic vocoder does not pay for them
  // at load.
  bool Initialize(float sample_rate);

  float sample_rate() const { return sample_rate_; }
  // The all-pass factor of the sample rate.
  T get_freq_warp_factor() const { return mel_scale_approx_converter_.alpha(); }
  // Whether the table uses the exact mel scale.
  bool exact_mel() const { return sample_rate_ > 22050.0f; }

  // Number of rows (periods 0 .. num_periods() - 1).
  int num_periods() const { return static_cast<int>(Table().size()); }
  // Row t0 (0 <= t0 < num_periods()): warped harmonic frequencies in
  // radians.
  const std::vector<T>& harmonics(int t0) const { return Table()[t0]; }

  // One angular frequency through the table's conversion.
  T WarpFrequency(T w) const;

 private:
  // The rows, computed on first use.
  const std::vector<std::vector<T>>& Table() const;
  // Fills the table with the given converter (the exact mel scale or its
  // all-pass approximation).
  void Fill(const FrequencyScaleConverter& converter) const;

  float sample_rate_ = 0;
  // Whether table_ is complete: true for the empty table before or after a
  // failed Initialize, false from a successful Initialize to the first use.
  mutable std::atomic<bool> table_ready_{true};
  mutable std::mutex table_mutex_;
  mutable std::vector<std::vector<T>> table_;
  FrequencyScaleConverter mel_scale_approx_converter_;
  FrequencyScaleConverter mel_scale_converter_;
};

extern template class MelFrequencyWarper<float>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_MEL_FREQUENCY_WARPER_H_
