/*
 * Estimates a smooth log-amplitude curve for a stretch of voiced speech, and prepares data for a
 * piecewise-linear fit. The envelope path goes from checks through pre-emphasis, windowing and a
 * real FFT to picking one peak per harmonic, then interpolates through the peaks. Steps overwrite
 * or build on the local buffers of earlier ones, so their order matters. The regression functions
 * are independent of that path, and no function here keeps state between calls.
 */
#include "speech/sonel/engine/dsp/core/spectral_envelope.h"

#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/dsp/core/numeric_utils.h"
#include "speech/sonel/engine/dsp/djbfft/djbfft.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

using dsp::djbfft::cmplx;

constexpr float kFirstPointDrop = 1.381551f;  // 12 dB in natural-log amplitude

// Halves go up for negative values too: -2.5 gives -2, where std::round gives -3.
float Round(float v) { return std::floor(v + 0.5f); }

}  // namespace

bool ComputeSeevocSpectralEnvelope(const std::vector<float>& wave, int first, int last,
                                   float period, float sample_rate, float* power,
                                   std::vector<float>* envelope) {
  const int n = last - first + 1;
  // Both ends are inclusive, so 10..9 is the empty stretch reported here, while 20..10 gives n =
  // -9 and falls to the range check below.
  if (n == 0) {
    SONEL_ERROR("Bad frame size (= %d)\n", n);
    return false;
  }
  if (first < 0 || last >= static_cast<int>(wave.size()) || n < 0) {
    SONEL_ERROR("speech frame exceeds wave size (first sample = %d, last_sample = %d)", first,
                last);
    return false;
  }
  // Written as !(v > 0) so that NaN is rejected along with zero and negative values.
  if (!(period > 0) || !(sample_rate > 0)) {
    SONEL_ERROR("bad pitch period (%g) or sample rate (%g)", period, sample_rate);
    return false;
  }
  const int fft_size = UpperPowerOfTwo(2 * static_cast<unsigned>(n));

  std::vector<float> x(wave.begin() + first, wave.begin() + last + 1);
  std::vector<float> window(n);
  const float window_sum = Hanning<float>(n, 0, n, window.data());
  // Must run before the pre-emphasis below overwrites x. *power is therefore already set when a
  // later check returns false.
  double weighted = 0;
  for (int j = 0; j < n; ++j) weighted += static_cast<double>(x[j]) * x[j] * window[j];
  *power = static_cast<float>(weighted / window_sum);

  double cross = 0, energy = 0;
  for (int j = 1; j < n; ++j) {
    cross += static_cast<double>(x[j]) * x[j - 1];
    energy += static_cast<double>(x[j]) * x[j];
  }
  // Least-squares coefficient for predicting a sample from the one before it. Silence has zero
  // energy and takes 0 instead of 0 / 0.
  const float alpha = energy > 0 ? static_cast<float>(cross / energy) : 0.0f;
  // Runs backwards because the filter works in place: x[j - 1] must still be the raw sample when
  // x[j] is computed.
  for (int j = n - 1; j >= 0; --j) {
    const float previous = j > 0 ? x[j - 1] : 0.0f;
    x[j] = (x[j] - alpha * previous) * window[j];
  }

  if (fft_size != 1024 && fft_size != 2048) {
    SONEL_ERROR("fft size %d is not supported", fft_size);
    return false;
  }
  std::vector<float> padded(fft_size, 0.0f);
  std::copy(x.begin(), x.end(), padded.begin());
  const int half = fft_size / 2;
  std::vector<cmplx<float>> spectrum(half);
  if (fft_size == 1024) {
    dsp::djbfft::RealFFT<1024>(padded.data(), spectrum.data());
  } else {
    dsp::djbfft::RealFFT<2048>(padded.data(), spectrum.data());
  }
  spectrum[0].im = 0;  // the packed Nyquist value is not used

  std::vector<float> log_amplitude(half);
  const double log_n = std::log(static_cast<double>(n));
  for (int k = 0; k < half; ++k) {
    const double re = spectrum[k].re, im = spectrum[k].im;
    const double theta = k * M_PI / half;
    const double s = alpha * std::sin(theta), c = 1.0 - alpha * std::cos(theta);
    // The last term undoes the pre-emphasis, whose squared gain at theta is s * s + c * c. With
    // alpha 0.9 at bin 0 the gain is 0.1, so about 2.3 is added back. A bin of zero amplitude
    // becomes minus infinity.
    log_amplitude[k] =
        static_cast<float>(0.5 * std::log(re * re + im * im) - log_n - 0.5 * std::log(s * s + c * c));
  }

  // Peak picking around each multiple of the fundamental.
  const float f0 = sample_rate / period;
  const float bin_width = sample_rate / fft_size;
  const float nyquist = sample_rate / 2;
  // Bin 0 is a placeholder whose value is filled in once the first peak is known.
  std::vector<float> bins = {0.0f}, values = {0.0f};
  // For period 80 at 16000 Hz and a 1024-point FFT, f0 is 200 Hz and a bin 15.625 Hz, so the first
  // centre is bin 13 and the search covers bins 7 to 19.
  float centre = Round(f0 / bin_width) * bin_width;
  while (centre < nyquist) {
    int lo = static_cast<int>(Round((centre - f0 / 2) / bin_width));
    int hi = static_cast<int>(Round((centre + f0 / 2) / bin_width));
    if (lo >= half - 1) break;
    lo = std::max(lo, 0);
    // Stopping at half - 2 keeps the k + 1 neighbour inside the array; starting at bin 1 below
    // does the same for k - 1.
    hi = std::min(hi, half - 2);
    int best = -1;
    for (int k = std::max(lo, 1); k <= hi; ++k) {
      const float v = log_amplitude[k];
      if (v > log_amplitude[k - 1] && v > log_amplitude[k + 1] &&
          (best < 0 || v > log_amplitude[best])) {
        best = k;
      }
    }
    // Without a local maximum, take the largest value in the middle half of the range, away from
    // the neighbouring harmonics: bins 7 to 19 shrink to 10 to 16.
    if (best < 0) {
      const int q = (hi - lo + 1) / 4;
      for (int k = lo + q; k <= hi - q; ++k) {
        if (log_amplitude[k] > -INFINITY && (best < 0 || log_amplitude[k] > log_amplitude[best])) {
          best = k;
        }
      }
    }
    // Nothing to choose (silence) gives no next centre; a pitch below the
    // bin width would choose the same bin again and again (and bin 0 is
    // taken by the first point).
    if (best <= static_cast<int>(bins.back())) break;
    // Bins stay strictly increasing thanks to the check above. The next centre is measured from
    // the peak actually found, so errors in f0 do not add up over the harmonics.
    bins.push_back(static_cast<float>(best));
    values.push_back(log_amplitude[best]);
    centre = best * bin_width + f0;
  }
  // Holds the last peak's value up to the end of the spectrum. With no peak found, this point also
  // makes values[1] exist for the next assignment.
  bins.push_back(static_cast<float>(half));
  values.push_back(values.back());
  values[0] = values[1] - kFirstPointDrop;

  // Leaves out the two end points. With 40 harmonics expected, 32 to 48 peaks pass.
  const int found = static_cast<int>(bins.size()) - 2;
  const float expected = nyquist / f0;
  if (found < 0.8f * expected) {
    SONEL_DEBUG("found too few quasi-harmonics (expected %d, found %d)\n",
                static_cast<int>(expected), found);
    return false;
  }
  if (found > 1.2f * expected) {
    SONEL_DEBUG("found too many quasi-harmonics (expected %d, found %d)\n",
                static_cast<int>(expected), found);
    return false;
  }

  InterpolatorBase<float, InterpolatorSplines<float>> spline;
  InterpolatorBase<float, InterpolatorLinear<float>> linear;
  if (!spline.Initialize(bins, values) || !linear.Initialize(bins, values)) return false;
  // The spline serves below 2000 Hz and straight lines from 2500 Hz, with a linear cross-fade
  // between. At 15.625 Hz per bin that is bins 128 to 160, and bin 144 weighs both equally. If k1
  // equals k2 the fade is skipped, so its division never sees zero.
  const int k1 = static_cast<int>(Round(2000.0f / bin_width));
  const int k2 = static_cast<int>(Round(2500.0f / bin_width));
  // First write to the caller's vector: every earlier failure leaves it unchanged.
  envelope->resize(half);
  for (int k = 0; k < half; ++k) {
    const float q = static_cast<float>(k);
    if (k < k1) {
      (*envelope)[k] = spline.Interpolate(q);
    } else if (k < k2) {
      const float t = static_cast<float>(k - k1) / (k2 - k1);
      (*envelope)[k] = t * linear.Interpolate(q) + (1 - t) * spline.Interpolate(q);
    } else {
      (*envelope)[k] = linear.Interpolate(q);
    }
  }
  return true;
}

bool PiecewiseLinearRegressionEstimation(const std::vector<float>&, const std::vector<float>&,
                                         const std::vector<float>&, std::vector<float>*) {
  SONEL_ERROR("piecewise linear regression is not supported in Android - yet...");
  return false;
}

bool PiecewiseLinearRegressionEstimationSecure(const std::vector<float>& x,
                                               const std::vector<float>& y,
                                               const std::vector<float>& knots,
                                               std::vector<float>* values) {
  // Has to precede the loop, which indexes y by the size of x.
  if (x.size() != y.size()) {
    SONEL_ERROR("condition failed: data_x.size() (%zu) == data_y.size() (%zu).", x.size(),
                y.size());
    return false;
  }
  std::vector<float> kept_x, kept_y;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::isfinite(y[i])) {
      kept_x.push_back(x[i]);
      kept_y.push_back(y[i]);
    }
  }
  // The result is false even for good data, as the estimator above always fails, and values stays
  // untouched.
  return PiecewiseLinearRegressionEstimation(kept_x, kept_y, knots, values);
}

bool ConstructPiecewiseLinearRegressionBaseMatrix(const std::vector<float>& knots,
                                                  const std::vector<float>& x,
                                                  Eigen::MatrixXf* matrix) {
  const int rows = static_cast<int>(x.size());
  const int columns = static_cast<int>(knots.size());
  matrix->setZero(rows, columns);
  // A sparse column does not stop the loop, so the matrix is filled completely even when the
  // result is false.
  bool enough = true;
  for (int j = 0; j < columns; ++j) {
    int touched = 0;
    for (int i = 0; i < rows; ++i) {
      const float v = x[i];
      float h = 0;
      if (v == knots[j]) {
        h = 1;
      } else if (v < knots[j]) {
        // With knots 0, 1, 2 and v = 0.5, column 0 gets 0.5 from the falling side below, column 1
        // gets 0.5 from this rising side, and column 2 is clamped from -0.5 to 0.
        h = j == 0 ? 1.0f : std::max(0.0f, (v - knots[j - 1]) / (knots[j] - knots[j - 1]));
      } else {
        h = j == columns - 1 ? 1.0f
                             : std::max(0.0f, (knots[j + 1] - v) / (knots[j + 1] - knots[j]));
      }
      (*matrix)(i, j) = h;
      if (h > 0) ++touched;
    }
    if (touched <= 1) {
      SONEL_ERROR("not enough data points to estimate piecewise linear regression matrix");
      enough = false;
    }
  }
  return enough;
}

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
