// One frame of the harmonic vocoder: the pushed parameters, the harmonics
// placed at multiples of f0 and, once sampled and processed, one amplitude,
// phase and aperiodicity per harmonic.
#ifndef SPEECH_SONEL_ENGINE_VOCODER_SPEECH_FRAME_H_
#define SPEECH_SONEL_ENGINE_VOCODER_SPEECH_FRAME_H_

#include <vector>

namespace speech {
namespace sonel {

// Values beyond +-kIrrationallyHighNumberForAnySpeechParameterization are
// refused as frame parameters.
constexpr float kIrrationallyHighNumberForAnySpeechParameterization = 1e11f;

// Not NaN and strictly inside +-1e11; false with an ERROR line otherwise.
bool IsGoodValue(float value);
// IsGoodValue of every element; the first bad one is logged.
bool AllValuesAreSane(const std::vector<float>& vec);

template <typename T>
struct SpeechFrame {
  // Checks the values (false, logged, for NaN or huge ones and sampling
  // rates below 4000 Hz), moves an f0 below 40 Hz to unvoiced and clamps one
  // above a quarter of the sampling rate (each with a warning), folds f0
  // into 25 .. 800 Hz by octaves, rounds the period to whole samples and
  // places the harmonics below the Nyquist frequency (in Hz).
  bool Initialize(T sampling_rate, T frame_index, const std::vector<T>& amplitudes,
                  const std::vector<T>& phases, const std::vector<T>& aperiodicities, T f0_hz);

  // num_sinusoids equals the sizes of frequencies, amplitudes, phases and
  // aperiodicities; the first mismatch is logged.
  bool Sanity() const;

  std::vector<T> raw_amplitudes;
  std::vector<T> raw_phases;
  std::vector<T> raw_aperiodicities;
  int index = 0;
  // Pseudo-f0 of unvoiced frames (100 Hz at 16 kHz).
  T unvoiced_f0 = 0;
  // Voiced f0 in Hz after adjustment; 0 when unvoiced.
  T f0 = 0;
  // Period in samples.
  int t0 = 0;
  int num_sinusoids = 0;
  // sampling rate / t0.
  T f0_actual = 0;
  // Harmonic frequencies: Hz after Initialize, cosine-table units per sample
  // (2048 per cycle) after sampling.
  std::vector<T> frequencies;
  bool processed = false;
  // Length in samples of the voiced run that ends with this frame.
  int voiced_samples = 0;
  std::vector<T> amplitudes;
  // Cosine-table units, 2048 per cycle.
  std::vector<T> phases;
  std::vector<T> aperiodicities;
};

extern template struct SpeechFrame<float>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOCODER_SPEECH_FRAME_H_
