// Power and spectral-tilt helpers on mel-cepstra warped with the all-pass
// factor alpha (the log spectrum at w is sum_m c_m cos(m W(w, alpha))).
#ifndef SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_MCEP_POWER_H_
#define SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_MCEP_POWER_H_

#include <vector>

namespace speech {
namespace sonel {

// The power of mcep_1's spectrum over that of mcep_2's, each summed over 64
// frequencies (j + 0.5) pi / 64 with the fast base-2 exponential. False
// (with an ERROR line) when the lengths differ, a cepstrum is empty or the
// second spectrum has no power.
bool McepPowerRatio(float alpha, const std::vector<float>& mcep_1,
                    const std::vector<float>& mcep_2, float* ratio);

// The first normalised autocorrelation of the power spectrum over 32
// frequencies: the factor beta of the one-pole filter that models the
// envelope's tilt. 0 for an empty cepstrum.
float EstimateMcepPreemphasisFactor(float alpha, const std::vector<float>& mcep);

// *out becomes the n warped mel-cepstral coefficients of the one-pole filter
// (1 - beta) / (1 - beta z^-1), whose gain at frequency 0 is 1.
void McepPreemphasis(float alpha, float beta, int n, std::vector<float>* out);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_MCEP_POWER_H_
