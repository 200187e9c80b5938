// SEEVOC spectral envelope: the log-amplitude envelope of a short voiced
// stretch, through the strongest spectral peak near every multiple of the
// fundamental frequency; and the checks of a piecewise-linear regression,
// whose estimator this build does not provide.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_SPECTRAL_ENVELOPE_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_SPECTRAL_ENVELOPE_H_

#include <vector>

#include "Eigen/Core"

namespace speech {
namespace sonel {
namespace sigmod {

// Analyses wave[first .. last] (pitch period in samples, sample rate in Hz):
// *power gets the stretch's windowed mean power and *envelope N/2 values in
// natural-log amplitude units, one per bin of the FFT of size N (the power
// of two at or above twice the stretch, 1024 or 2048). False, with a log
// line, for an empty or out-of-range stretch, an unsupported FFT size, a bad
// period or rate, or a peak count far from the number of harmonics.
bool ComputeSeevocSpectralEnvelope(const std::vector<float>& wave, int first, int last,
                                   float period, float sample_rate, float* power,
                                   std::vector<float>* envelope);

// Not available in this build: logs that and returns false.
bool PiecewiseLinearRegressionEstimation(const std::vector<float>& x, const std::vector<float>& y,
                                         const std::vector<float>& knots,
                                         std::vector<float>* values);
// Checks that x and y have equal sizes, drops the points whose y is not
// finite and calls the estimator; returns its result.
bool PiecewiseLinearRegressionEstimationSecure(const std::vector<float>& x,
                                               const std::vector<float>& y,
                                               const std::vector<float>& knots,
                                               std::vector<float>* values);
// The matrix of hat functions: one row per x value, one column per knot (1
// at the knot, falling linearly to 0 at the neighbouring knots; the first and
// last columns stay 1 beyond the ends). False, with a log line, when a
// column touches at most one x value.
bool ConstructPiecewiseLinearRegressionBaseMatrix(const std::vector<float>& knots,
                                                  const std::vector<float>& x,
                                                  Eigen::MatrixXf* matrix);

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_SPECTRAL_ENVELOPE_H_
