// Noise analysis and synthesis: long unvoiced stretches are measured at a few
// frame centres (spectral envelope as reflection coefficients, loudness as a
// windowed RMS) and regenerated as fresh Gaussian noise through an all-pole
// lattice whose coefficients glide between the centres.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_NOISE_SYNTHESIS_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_NOISE_SYNTHESIS_H_

#include <vector>

namespace speech {
namespace sonel {
namespace sigmod {

// Analyses `frames` windows of window_length samples of the signal, one per
// centre, with a 0.96 pre-emphasis: per frame `order` reflection coefficients
// (row after row), optionally the polynomial (order + 1 values per frame)
// and the gain (RMS). polynomials and reflection may be null. A frame whose
// window does not fit inside the signal gets the polynomial (1, 0, ...),
// reflection coefficients 0 and gain 0, and makes the result false (the
// other frames are still analysed).
bool AnalyseNoise(const double* signal, const int* centres, int signal_length, int window_length,
                  int order, int frames, double* polynomials, double* gains, double* reflection);

// Synthesises `length` samples, which must equal centres[frames - 1] -
// centres[0] + 1, of noise shaped by the reflection coefficients (order per
// frame) and scaled so that its windowed RMS at each centre is the frame's
// gain. Deterministic: the noise generator is reseeded with 814. On failure
// *out holds `length` zeros and the result is false.
bool SynthesiseNoise(int length, const std::vector<int>& centres, const double* reflection,
                     const std::vector<double>& gains, int sample_rate, int order, int frames,
                     std::vector<double>* out);

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_NOISE_SYNTHESIS_H_
