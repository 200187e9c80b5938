/*
 * Turns aperiodicity into random phase for each harmonic of a sampled frame and reshapes the low
 * end of unvoiced frames. Initialize builds the boost curves and two frequency ramps, which must
 * exist before the first frame. Process then picks the voiced or unvoiced path by f0, and clears
 * the aperiodicities only after that path has used them. Both paths draw in harmonic order from
 * one generator, so changing the number or order of draws changes the noise of later frames.
 */
#include "speech/sonel/engine/vocoder/process_harmonic_spectra.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

double Logistic(double t) { return 1.0 / (1.0 + std::exp(-t)); }

}  // namespace

template <typename T, typename MathFunctions>
bool ProcessHarmonicSpectra<T, MathFunctions>::Initialize(T sample_rate, int frame_size) {
  sample_rate_ = sample_rate;
  // One cycle is 2048 table units, so at 16000 Hz a hertz is 0.128 units and 5200 Hz lies at
  // 665.6.
  table_units_per_hz_ = 2048 / sample_rate;
  aperiodicity_boost_ = 10;
  frame_size_ = frame_size;
  use_noise_modulation_ = true;
  maximum_voiced_frequency_ = 5200;
  minimum_voiced_run_ = static_cast<int>(std::lround(sample_rate * 0.02f));
  PrecomputeBoostTables();
  ramp_values_[0] = 0;
  ramp_values_[1] = 0;
  ramp_values_[2] = 1;
  ramp_values_[3] = 1;
  voiced_run_ = 0;
  SOFT_CHECK(InitializeAperiodicityLowerBound(), false);
  low_frequency_ramp_x_[0] = 0;
  low_frequency_ramp_x_[1] = 750 * table_units_per_hz_;
  low_frequency_ramp_x_[2] = 1000 * table_units_per_hz_;
  low_frequency_ramp_x_[3] = 2048;
  SOFT_CHECK(low_frequency_ramp_.Initialize(low_frequency_ramp_x_, ramp_values_, 4), false);
  return true;
}

template <typename T, typename MathFunctions>
void ProcessHarmonicSpectra<T, MathFunctions>::PrecomputeBoostTables() {
  for (int i = 0; i < kBoostPoints; ++i) boost_grid_[i] = static_cast<T>(i * 0.03448276);
  // Row 0 (slope 0) has no curve; it is never used and stays linear.
  for (int i = 0; i < kBoostPoints; ++i) boost_tables_[0][i] = boost_grid_[i];
  // Row j is a logistic of slope j centred at 0.25; subtracting its value at 0 and dividing by its
  // span up to 1 pins the ends to 0 and 1. Slope 0 would give 0 / 0, hence the start at 1.
  for (int j = 1; j < kBoostRows; ++j) {
    const double low = Logistic(-0.25 * j);
    const double high = Logistic(0.75 * j);
    for (int i = 0; i < kBoostPoints; ++i) {
      boost_tables_[j][i] =
          static_cast<T>((Logistic(j * (boost_grid_[i] - 0.25)) - low) / (high - low));
    }
  }
}

template <typename T, typename MathFunctions>
bool ProcessHarmonicSpectra<T, MathFunctions>::InitializeAperiodicityLowerBound() {
  lower_bound_x_[0] = 0;
  lower_bound_x_[1] = maximum_voiced_frequency_ * table_units_per_hz_;
  lower_bound_x_[2] = (maximum_voiced_frequency_ + 400) * table_units_per_hz_;
  lower_bound_x_[3] = 2048;
  return lower_bound_.Initialize(lower_bound_x_, ramp_values_, 4);
}

template <typename T, typename MathFunctions>
bool ProcessHarmonicSpectra<T, MathFunctions>::set_maximum_voiced_frequency(T frequency) {
  const T highest = sample_rate_ / 2 - 1000;
  if (frequency < 1000) {
    SONEL_ERROR("noise_cutoff_frequency %.2f is too small (should be in [1000.0, %.2f])",
                frequency, highest);
    return false;
  }
  if (frequency > highest) {
    SONEL_ERROR("highest_frequency %.2f is too big (should be in [1000.0, %.2f])", frequency,
                highest);
    return false;
  }
  // The suggested limits are enforced as well: 3000 Hz at a 16000 Hz rate passes the range test
  // above and is still refused here.
  if (frequency < 3500) {
    SONEL_ERROR("very low noise cutoff frequency %.2f is used (lower suggested = %.2f)",
                frequency, 3500.0);
    return false;
  }
  if (frequency > 8000) {
    SONEL_ERROR("very high noise cutoff frequency %.2f is used (higher suggested = %.2f)",
                frequency, 8000.0);
    return false;
  }
  // The rebuild reads the member, so the new value goes in first; if the rebuild fails, the old
  // value and its ramp are put back.
  const T previous = maximum_voiced_frequency_;
  maximum_voiced_frequency_ = frequency;
  if (!InitializeAperiodicityLowerBound()) {
    maximum_voiced_frequency_ = previous;
    InitializeAperiodicityLowerBound();
    return false;
  }
  return true;
}

template <typename T, typename MathFunctions>
bool ProcessHarmonicSpectra<T, MathFunctions>::set_aperiodicity_boost(T boost) {
  if (boost < 0) {
    SONEL_ERROR("Negative aperiodicity boost %.2f (should be in [0, %.2f])", boost, 29.0);
    return false;
  }
  if (boost > 29) {
    SONEL_ERROR("Too large aperiodicity boost %.2f (should be in [0, %.2f])", boost, 29.0);
    return false;
  }
  aperiodicity_boost_ = boost;
  return true;
}

template <typename T, typename MathFunctions>
bool ProcessHarmonicSpectra<T, MathFunctions>::Process(SpeechFrame<T>* frame) {
  if (frame->processed) return true;
  if (frame->f0 == 0) {
    ProcessUnvoiced(frame);
  } else {
    ProcessVoiced(frame);
  }
  if (!use_noise_modulation_ || frame->voiced_samples < minimum_voiced_run_) {
    std::fill(frame->aperiodicities.begin(), frame->aperiodicities.end(), T(0));
  }
  frame->processed = true;
  return true;
}

template <typename T, typename MathFunctions>
void ProcessHarmonicSpectra<T, MathFunctions>::ProcessVoiced(SpeechFrame<T>* frame) {
  // Truncation and the floor of 2 send boosts below 3 to row 1, 10 to row 9 and 29 to row 28, so
  // row 0 is never reached.
  const int row = std::max(2, static_cast<int>(aperiodicity_boost_)) - 1;
  Interpolator boost;
  // The grid increases strictly, so this cannot fail.
  CHECK(boost.Initialize(boost_grid_, boost_tables_[row], kBoostPoints));
  const bool long_run = frame->voiced_samples >= minimum_voiced_run_;
  const size_t n = std::min(frame->frequencies.size(),
                            std::min(frame->aperiodicities.size(), frame->phases.size()));
  for (size_t i = 0; i < n; ++i) {
    const T f = frame->frequencies[i];
    T a = frame->aperiodicities[i];
    if (long_run) a = std::max(a, lower_bound_.Interpolate(f));
    // Fades the noise out at low harmonics: factor 0 up to 750 Hz, 0.5 at 875 Hz, 1 from 1000 Hz.
    a *= low_frequency_ramp_.Interpolate(f);
    frame->aperiodicities[i] = a;
    // Noise is added to the sampled phase, at most 1024 units or half a cycle either way. A number
    // is drawn even when the boost is 0, which ties the sequence to the harmonic count alone.
    frame->phases[i] += 1024 * boost.Interpolate(a) * math_.Uniform();
  }
}

template <typename T, typename MathFunctions>
void ProcessHarmonicSpectra<T, MathFunctions>::ProcessUnvoiced(SpeechFrame<T>* frame) {
  const size_t n = std::min(frame->frequencies.size(),
                            std::min(frame->amplitudes.size(), frame->phases.size()));
  if (n == 0) return;
  const size_t head = std::min<size_t>(5, n);
  T lo = frame->amplitudes[0];
  T hi = frame->amplitudes[0];
  size_t k = 0;
  for (size_t i = 1; i < head; ++i) {
    lo = std::min(lo, frame->amplitudes[i]);
    if (frame->amplitudes[i] > hi) {
      hi = frame->amplitudes[i];
      k = i;
    }
  }
  // An envelope that is 0 at the low harmonics flattens them to 0.
  const T floor = hi > 0 ? lo / hi : T(0);
  // The gain stays at lowest over highest amplitude up to the peak harmonic, then rises to 1 at
  // 500 Hz or 5% above the last head harmonic, whichever is higher.
  const T x[4] = {0, frame->frequencies[k],
                  std::max(500 * table_units_per_hz_, T(1.05) * frame->frequencies[head - 1]),
                  2048};
  const T y[4] = {floor, floor, 1, 1};
  Interpolator shaping;
  // If the knots do not increase strictly, the amplitudes stay as sampled but the phases are still
  // randomised.
  const bool shaped = x[1] > 0 && x[2] > x[1] && x[3] > x[2] && shaping.Initialize(x, y, 4);
  for (size_t i = 0; i < n; ++i) {
    if (shaped) frame->amplitudes[i] *= shaping.Interpolate(frame->frequencies[i]);
    frame->phases[i] = 1024 * math_.Uniform();
  }
}

template class ProcessHarmonicSpectra<float, FastMathFunctions<float>>;

}  // namespace sonel
}  // namespace speech
