// The spectral processor of the harmonic vocoder: after a frame has been
// sampled (amplitudes, phases, aperiodicities per harmonic; frequencies in
// cosine-table units per sample) it turns aperiodicity into phase noise for
// voiced frames, shapes and randomises unvoiced frames, and decides whether
// the aperiodicities survive to modulate the harmonics in synthesis.
//
// Randomness: the processor's FastMathFunctions reseeds the owner's
// generator with 814 on construction; each sinusoid draws one sample.
#ifndef SPEECH_SONEL_ENGINE_VOCODER_PROCESS_HARMONIC_SPECTRA_H_
#define SPEECH_SONEL_ENGINE_VOCODER_PROCESS_HARMONIC_SPECTRA_H_

#include <vector>

#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/vocoder/fast_math_functions.h"
#include "speech/sonel/engine/vocoder/speech_frame.h"

namespace speech {
namespace sonel {

template <typename T, typename MathFunctions>
class ProcessHarmonicSpectra {
 public:
  static constexpr int kBoostRows = 30;
  static constexpr int kBoostPoints = 30;

  // The generator is reseeded with 814 here and must outlive the processor.
  explicit ProcessHarmonicSpectra(Rand48* random) : math_(random) {}
  ProcessHarmonicSpectra(const ProcessHarmonicSpectra&) = delete;
  ProcessHarmonicSpectra& operator=(const ProcessHarmonicSpectra&) = delete;

  // Resets the settings (maximum voiced frequency 5200 Hz, boost 10, noise
  // modulation on, voiced run 0) and builds the tables. False (logged) for a
  // sample rate too low to place the 5200 Hz lower bound below it.
  bool Initialize(T sample_rate, int frame_size);

  // Accepted within [1000, fs/2 - 1000] and [3500, 8000] Hz; otherwise an
  // ERROR line and false, the value unchanged.
  bool set_maximum_voiced_frequency(T frequency);
  // Accepted within [0, 29].
  bool set_aperiodicity_boost(T boost);

  // Processes a frame once (a processed frame is left as it is); always
  // true. Voiced frames get aperiodicity-driven phase noise; unvoiced frames
  // a flattened low end and uniformly random phases. The aperiodicities are
  // cleared when noise modulation is off or the voiced run is shorter than
  // 20 ms.
  bool Process(SpeechFrame<T>* frame);

  void set_use_noise_modulation(bool use) { use_noise_modulation_ = use; }
  bool use_noise_modulation() const { return use_noise_modulation_; }
  // Samples of uninterrupted voicing up to the last pushed frame, kept by
  // the vocoder.
  int voiced_run() const { return voiced_run_; }
  void set_voiced_run(int samples) { voiced_run_ = samples; }
  int minimum_voiced_run() const { return minimum_voiced_run_; }
  T maximum_voiced_frequency() const { return maximum_voiced_frequency_; }
  T aperiodicity_boost() const { return aperiodicity_boost_; }
  int frame_size() const { return frame_size_; }
  // Row r of the boost tables: the logistic curve of slope r over the grid
  // i / 29, normalised from 0 to 1.
  const T* boost_row(int r) const { return boost_tables_[r]; }

 private:
  using Interpolator = sigmod::InterpolatorBase<T, sigmod::InterpolatorLinear<T>>;

  void PrecomputeBoostTables();
  bool InitializeAperiodicityLowerBound();
  void ProcessVoiced(SpeechFrame<T>* frame);
  void ProcessUnvoiced(SpeechFrame<T>* frame);

  T sample_rate_ = 0;
  T table_units_per_hz_ = 0;
  T maximum_voiced_frequency_ = 5200;
  bool use_noise_modulation_ = true;
  int voiced_run_ = 0;
  int minimum_voiced_run_ = 0;
  T aperiodicity_boost_ = 10;
  T boost_tables_[kBoostRows][kBoostPoints] = {};
  T boost_grid_[kBoostPoints] = {};
  int frame_size_ = 0;
  MathFunctions math_;
  T ramp_values_[4] = {0, 0, 1, 1};
  T lower_bound_x_[4] = {};
  Interpolator lower_bound_;
  T low_frequency_ramp_x_[4] = {};
  Interpolator low_frequency_ramp_;
};

extern template class ProcessHarmonicSpectra<float, FastMathFunctions<float>>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOCODER_PROCESS_HARMONIC_SPECTRA_H_
