/*
 * Turns 400 samples of 16 kHz speech into 13 cepstra. The constructor tabulates the window and the
 * filter bank once, and the Frame methods only read those tables. The integer overload gathers the
 * frame and hands it to the float overload, which does all the arithmetic, so both give the same
 * values for the same samples.
 */
#include "speech/sonel/engine/unit_selection/builder/mfcc.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/hmm/dsp/fft_dispatch.h"

namespace speech {
namespace sonel {
namespace unit_voice {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPreEmphasis = 0.97f;
// Keeps the logarithm finite: a filter with no energy gives log(1e-4), about -9.21, and not minus
// infinity.
constexpr double kEnergyFloor = 1e-4;

double HzToMel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double MelToHz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

}  // namespace

MfccAnalyzer::MfccAnalyzer()
    : window_(kMfccFrameLength),
      filters_(kMfccFilters, std::vector<float>(kMfccFftSize / 2 + 1, 0.0f)) {
  for (int n = 0; n < kMfccFrameLength; ++n) {
    window_[n] = static_cast<float>(0.54 - 0.46 * std::cos(2 * kPi * n / (kMfccFrameLength - 1)));
  }
  // Filter m rises from edge m to edge m + 1 and falls to edge m + 2.
  const double top = HzToMel(kMfccSampleRate / 2.0);
  std::vector<double> edges(kMfccFilters + 2);
  // Each filter takes three neighbouring edges, so 26 filters need 28; edge 0 is 0 Hz and edge 27
  // is 8000 Hz.
  for (int i = 0; i < kMfccFilters + 2; ++i) edges[i] = MelToHz(top * i / (kMfccFilters + 1));
  for (int m = 0; m < kMfccFilters; ++m) {
    for (int k = 0; k <= kMfccFftSize / 2; ++k) {
      const double f = static_cast<double>(k) * kMfccSampleRate / kMfccFftSize;
      double w = 0;
      // A bin exactly on the centre edge takes the rising branch with weight 1. Filter 0 peaks
      // near 68 Hz and ends near 144 Hz, so with bins 31.25 Hz apart only bins 1 to 4 have weight
      // in it.
      if (f > edges[m] && f <= edges[m + 1]) {
        w = (f - edges[m]) / (edges[m + 1] - edges[m]);
      } else if (f > edges[m + 1] && f < edges[m + 2]) {
        w = (edges[m + 2] - f) / (edges[m + 2] - edges[m + 1]);
      }
      filters_[m][k] = static_cast<float>(w);
    }
  }
}

std::vector<float> MfccAnalyzer::Frame(const std::vector<int16_t>& samples, int64_t first) const {
  float frame[kMfccFrameLength];
  for (int n = 0; n < kMfccFrameLength; ++n) {
    const int64_t i = first + n;
    frame[n] = i >= 0 && i < static_cast<int64_t>(samples.size()) ? samples[i] : 0.0f;
  }
  return Frame(frame);
}

std::vector<float> MfccAnalyzer::Frame(const float* samples) const {
  dsp::djbfft::cmplx<double> data[kMfccFftSize], spectrum[kMfccFftSize];
  for (int n = 0; n < kMfccFftSize; ++n) {
    double y = 0;
    if (n < kMfccFrameLength) {
      const double x = samples[n] / 32768.0;
      const double previous = n == 0 ? 0.0 : samples[n - 1] / 32768.0;
      // The first sample is filtered as if the one before it had the same value, so a constant
      // offset makes no step at the frame's start.
      y = n == 0 ? (1.0 - kPreEmphasis) * x : x - kPreEmphasis * previous;
      y *= window_[n];
    }
    data[n].re = y;
    data[n].im = 0;
  }
  dsp::djbfft::FFT(data, kMfccFftSize, spectrum);
  double log_energy[kMfccFilters];
  for (int m = 0; m < kMfccFilters; ++m) {
    double e = 0;
    for (int k = 0; k <= kMfccFftSize / 2; ++k) {
      const double power = spectrum[k].re * spectrum[k].re + spectrum[k].im * spectrum[k].im;
      e += filters_[m][k] * power;
    }
    log_energy[m] = std::log(std::max(e, kEnergyFloor));
  }
  std::vector<float> cepstra(kMfccCoefficients);
  const double scale = std::sqrt(2.0 / kMfccFilters);
  for (int i = 0; i < kMfccCoefficients; ++i) {
    double c = 0;
    for (int m = 0; m < kMfccFilters; ++m) {
      c += log_energy[m] * std::cos(kPi * i * (m + 0.5) / kMfccFilters);
    }
    cepstra[i] = static_cast<float>(scale * c);
  }
  return cepstra;
}

}  // namespace unit_voice
}  // namespace sonel
}  // namespace speech
