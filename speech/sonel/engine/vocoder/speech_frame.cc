/*
 * Turns the raw parameters of one frame into a period in whole samples and a row of harmonic
 * frequencies, and checks that per-harmonic results have matching sizes. Initialize comes first
 * and empties the result vectors, so Sanity fails until a later stage has filled them.
 */
#include "speech/sonel/engine/vocoder/speech_frame.h"

#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/core/mel_frequency_warper.h"

namespace speech {
namespace sonel {
namespace {

bool SizeMatches(int num_sinusoids, size_t size, const char* what) {
  if (static_cast<size_t>(num_sinusoids) == size) return true;
  LOG(ERROR) << "condition failed: num_sinusoids (" << num_sinusoids << ") == " << what << " ("
             << size << ").";
  compat::BreakpointOnError();
  return false;
}

}  // namespace

bool IsGoodValue(float value) {
  // A NaN differs from itself, so this comparison rejects it.
  SOFT_CHECK_EQ(value, value, false);
  SOFT_CHECK_LT(value, kIrrationallyHighNumberForAnySpeechParameterization, false);
  SOFT_CHECK_GT(value, -kIrrationallyHighNumberForAnySpeechParameterization, false);
  return true;
}

bool AllValuesAreSane(const std::vector<float>& vec) {
  for (size_t n = 0; n < vec.size(); ++n) {
    SOFT_CHECK(IsGoodValue(vec[n]), false);
  }
  return true;
}

template <typename T>
bool SpeechFrame<T>::Initialize(T sampling_rate, T frame_index, const std::vector<T>& amplitudes,
                                const std::vector<T>& phases, const std::vector<T>& aperiodicities,
                                T f0_Hz) {
  // The checks come before the first write to a member, so a refused call leaves the frame as it
  // was.
  SOFT_CHECK(IsGoodValue(sampling_rate), false);
  SOFT_CHECK(AllValuesAreSane(amplitudes), false);
  SOFT_CHECK(AllValuesAreSane(phases), false);
  SOFT_CHECK(AllValuesAreSane(aperiodicities), false);
  SOFT_CHECK(IsGoodValue(f0_Hz), false);
  SOFT_CHECK_GE(sampling_rate, 4000.0f, false);
  // Negative values also end up here and become unvoiced.
  if (f0_Hz != 0 && f0_Hz < 40) {
    SONEL_WARN("Too small f0 = %.2f. sampling_rate = %f. index = %d.\n", f0_Hz, sampling_rate,
               static_cast<int>(frame_index));
    f0_Hz = 0;
  } else if (f0_Hz > sampling_rate * 0.25f) {
    SONEL_WARN("Too high f0 = %.2f. sampling_rate = %f. index = %d.\n", f0_Hz, sampling_rate,
               static_cast<int>(frame_index));
    f0_Hz = sampling_rate * 0.25f;
  }
  // The pseudo-period is a whole number of samples near 10 ms: at 11025 Hz, 110.25 rounds to 110
  // and gives about 100.2 Hz.
  unvoiced_f0 = sampling_rate / static_cast<T>(std::lround(sampling_rate * 0.01f));
  if (f0_Hz == 0) {
    f0 = 0;
    f0_actual = unvoiced_f0;
    t0 = static_cast<int>(std::lround(sampling_rate / unvoiced_f0));
  } else {
    while (f0_Hz > 800) f0_Hz *= 0.5f;
    while (f0_Hz < 25) f0_Hz *= 2;
    t0 = static_cast<int>(std::lround(sampling_rate / f0_Hz));
    // f0 is taken back from the rounded period, so harmonics and t0 agree: 120 Hz at 16 kHz
    // becomes 16000 / 133.
    f0 = f0_actual = sampling_rate / static_cast<T>(t0);
  }
  raw_amplitudes = amplitudes;
  raw_phases = phases;
  raw_aperiodicities = aperiodicities;
  index = static_cast<int>(frame_index);
  num_sinusoids = NumberOfHarmonics(t0);
  frequencies.resize(num_sinusoids);
  for (int i = 0; i < num_sinusoids; ++i) frequencies[i] = static_cast<T>(i + 1) * f0_actual;
  processed = false;
  voiced_samples = 0;
  // The parameters hide the members of the same name, hence this->.
  this->amplitudes.clear();
  this->phases.clear();
  this->aperiodicities.clear();
  return true;
}

template <typename T>
bool SpeechFrame<T>::Sanity() const {
  // Evaluation stops at the first mismatch, so one is logged per call.
  return SizeMatches(num_sinusoids, frequencies.size(), "frequencies.size()") &&
         SizeMatches(num_sinusoids, amplitudes.size(), "amplitudes.size()") &&
         SizeMatches(num_sinusoids, phases.size(), "phases.size()") &&
         SizeMatches(num_sinusoids, aperiodicities.size(), "aperiodicities.size()");
}

template struct SpeechFrame<float>;

}  // namespace sonel
}  // namespace speech
