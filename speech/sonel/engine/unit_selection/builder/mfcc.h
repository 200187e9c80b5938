// Mel-frequency cepstra of one 25 ms frame of 16 kHz speech, the acoustic
// description a unit-selection voice keeps at the edges of its units:
//
//   samples / 32768, pre-emphasis y[n] = x[n] - 0.97 x[n-1] (y[0] =
//   0.03 x[0]), a Hamming window over the 400 samples, zero-padded to 512;
//   the power spectrum |X[k]|^2, k = 0 ... 256, through 26 triangular
//   filters equally spaced in mel (2595 log10(1 + f / 700)) from 0 to
//   8000 Hz; the natural logarithm of each filter energy (at least 1e-4);
//   and the DCT-II c[i] = sqrt(2 / 26) sum_m log E[m] cos(pi i (m + 0.5) / 26)
//   for i = 0 ... 12.
//
// The transform is the engine's split-radix FFT. A frame that runs past
// the signal is zero-padded.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_BUILDER_MFCC_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_BUILDER_MFCC_H_

#include <cstdint>
#include <vector>

namespace speech {
namespace sonel {
namespace unit_voice {

inline constexpr int kMfccFrameLength = 400;
inline constexpr int kMfccFftSize = 512;
inline constexpr int kMfccFilters = 26;
inline constexpr int kMfccCoefficients = 13;
inline constexpr int kMfccSampleRate = 16000;

class MfccAnalyzer {
 public:
  MfccAnalyzer();

  // The 13 cepstra of the frame of `samples` starting at `first` (which may
  // be negative; samples outside the signal count as 0).
  std::vector<float> Frame(const std::vector<int16_t>& samples, int64_t first) const;
  // The same for exactly kMfccFrameLength samples.
  std::vector<float> Frame(const float* samples) const;

  // The filter bank: weight of bin k in filter m.
  float FilterWeight(int m, int k) const { return filters_[m][k]; }

 private:
  std::vector<float> window_;
  std::vector<std::vector<float>> filters_;
};

}  // namespace unit_voice
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_BUILDER_MFCC_H_
