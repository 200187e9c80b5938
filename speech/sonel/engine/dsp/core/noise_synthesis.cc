/*
 * Models a noisy signal frame by frame and renders noise with the same colour and loudness.
 * AnalyseNoise stores per frame a gain, measured on the plain signal, and reflection coefficients,
 * fitted to the pre-emphasised one. SynthesiseNoise sends repeatable white noise through a lattice
 * that glides between those coefficients, removes the pre-emphasis and only then scales to the
 * gains. Frame f's reflection coefficients start at f * order in both functions; the polynomials
 * are not needed for synthesis.
 */
#include "speech/sonel/engine/dsp/core/noise_synthesis.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/lpc.h"
#include "speech/sonel/engine/dsp/core/numeric_utils.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

// Coefficients analysed with one value and rendered with another would come out with a different
// spectral tilt.
constexpr double kPreemphasis = 0.96;
constexpr double kMaxReflection = 0.999;

}  // namespace

bool AnalyseNoise(const double* signal, const int* centres, int signal_length, int window_length,
                  int order, int frames, double* polynomials, double* gains, double* reflection) {
  if (window_length < 1 || order < 0 || frames < 0) {
    SONEL_ERROR("AnalyseNoise: bad window length (%d), order (%d) or frame count (%d)",
                window_length, order, frames);
    return false;
  }
  const int b = window_length;
  const int half = static_cast<int>(std::floor(0.5 + b / 2.0));
  std::vector<double> window(b);
  const double window_sum = Hanning<double>(b, 0, b, window.data());
  std::vector<double> scratch_poly, scratch_refl;
  // The loop writes both results for every frame, so an output the caller does not want goes to
  // scratch space.
  if (polynomials == nullptr) scratch_poly.resize(static_cast<size_t>(order + 1) * frames);
  if (reflection == nullptr) scratch_refl.resize(static_cast<size_t>(order) * frames);
  double* poly_all = polynomials != nullptr ? polynomials : scratch_poly.data();
  double* refl_all = reflection != nullptr ? reflection : scratch_refl.data();

  std::vector<double> e(b), r(order + 1);
  bool all_in_range = true;
  for (int f = 0; f < frames; ++f) {
    double* poly = poly_all + static_cast<size_t>(f) * (order + 1);
    double* refl = refl_all + static_cast<size_t>(f) * order;
    const int c = centres[f];
    // The window covers c - half + 1 .. c + b - half; for b = 5, half is 3 and that is c - 2 .. c
    // + 2. A frame reaching outside the signal gets a flat model and gain 0, and the remaining
    // frames are still analysed.
    if (c - half < -1 || c + b - half >= signal_length) {
      poly[0] = 1;
      std::fill(poly + 1, poly + order + 1, 0.0);
      std::fill(refl, refl + order, 0.0);
      gains[f] = 0;
      all_in_range = false;
      continue;
    }
    double energy = 0, sum = 0, previous = 0;
    for (int j = 0; j < b; ++j) {
      const double v = signal[c - half + 1 + j];
      const double o = v * window[j];
      // previous keeps the windowed sample before pre-emphasis, so this is a plain difference and
      // not a recursion.
      e[j] = o - kPreemphasis * previous;
      previous = o;
      energy += o * v;
      sum += e[j];
    }
    gains[f] = std::sqrt(energy / window_sum);
    const double mean = sum / b;
    // Without this a constant offset would add to every lag and distort the model.
    for (double& v : e) v -= mean;
    AutoCorr(e.data(), b, order, r.data());
    LevinsonDurbin<double>(order, r.data(), poly, refl);
    bool replaced = false;
    for (int i = 0; i < order; ++i) {
      if (refl[i] >= 1) {
        // A coefficient of 1 or more would make the synthesis lattice unstable. Once one is
        // replaced, the polynomial no longer matches and is rebuilt if the caller asked for it.
        refl[i] = kMaxReflection;
        replaced = true;
      }
    }
    if (replaced && polynomials != nullptr) ReflectionCoeffsToPolynomial(refl, order, poly);
  }
  return all_in_range;
}

bool SynthesiseNoise(int length, const std::vector<int>& centres, const double* reflection,
                     const std::vector<double>& gains, int sample_rate, int order, int frames,
                     std::vector<double>* out) {
  const int n = std::max(length, 0);
  // Filled before the checks, so a refused call leaves silence of the requested length.
  out->assign(n, 0.0);
  if (frames < 1 || static_cast<int>(centres.size()) < frames ||
      static_cast<int>(gains.size()) < frames || order < 0 ||
      length != centres[frames - 1] - centres[0] + 1) {
    return false;
  }
  // Ten milliseconds, rounded: 160 samples at 16000 Hz. The buffers carry this margin at both
  // ends, so the sample at centres[0] sits at index half and a full window fits around the first
  // and last centre.
  const int half = static_cast<int>(std::floor(0.5 + 0.01 * sample_rate));
  if (half < 0) return false;
  std::vector<double> window(2 * half);
  const double window_sum = Hanning<double>(2 * half, 0, 2 * half, window.data());
  std::vector<double> noise(n + 2 * half);
  NormalNoise(&noise);
  std::vector<double> tmp(n + 2 * half, 0.0);
  std::vector<double> state(order, 0.0);

  const double* first = reflection;
  const double* final = reflection + static_cast<size_t>(frames - 1) * order;
  // The lattice runs cover the buffer without gaps: half + 1 samples here, n - 1 between the
  // centres and half at the end. The shared state carries the filter memory across the joins.
  if (!AutoRegressiveVariableLatticeFilter<double, double>(&noise[0], half + 1, first, first,
                                                           &state, &tmp[0])) {
    SONEL_ERROR(
        "Error: !(AutoRegressiveVariableLatticeFilter<double>( &noise[0], half_window_length + "
        "1, &reflection_coeffs[0], &reflection_coeffs[0], &rc_state, &signal_tmp[0]))");
    out->assign(n, 0.0);
    return false;
  }
  for (int f = 0; f + 1 < frames; ++f) {
    const int offset = centres[f] - centres[0] + half + 1;
    const int count = centres[f + 1] - centres[f];
    // Two equal centres give a count of 0, which passes and filters nothing; a decreasing pair is
    // refused.
    if (count < 0 || offset + count > n + 2 * half ||
        !AutoRegressiveVariableLatticeFilter<double, double>(
            &noise[offset], count, reflection + static_cast<size_t>(f) * order,
            reflection + static_cast<size_t>(f + 1) * order, &state, &tmp[offset])) {
      SONEL_ERROR(
          "Error: !(AutoRegressiveVariableLatticeFilter<double>( &noise[toff], dt, "
          "&reflection_coeffs[order_rc * fr], &reflection_coeffs[order_rc * (fr + 1)], "
          "&rc_state, &signal_tmp[toff]))");
      out->assign(n, 0.0);
      return false;
    }
  }
  if (!AutoRegressiveVariableLatticeFilter<double, double>(&noise[n + half], half, final, final,
                                                           &state, &tmp[n + half])) {
    SONEL_ERROR(
        "Error: !(AutoRegressiveVariableLatticeFilter<double>( &noise[length_signal + "
        "half_window_length], half_window_length, &reflection_coeffs[(number_frames - 1) * "
        "order_rc], &reflection_coeffs[(number_frames - 1) * order_rc], &rc_state, "
        "&signal_tmp[length_signal + half_window_length]))");
    out->assign(n, 0.0);
    return false;
  }
  // This must precede the power measurement, since the gains describe the signal without
  // pre-emphasis.
  RemovePreemphasis(-kPreemphasis, &tmp);

  std::vector<double> scale(frames);
  // All factors are measured before any sample is scaled, because neighbouring windows can
  // overlap.
  for (int f = 0; f < frames; ++f) {
    const double power =
        ComputePower(window.data(), window_sum, &tmp[centres[f] - centres[0]], 2 * half);
    // A window of pure silence cannot be brought to any loudness: keep it
    // silent instead of dividing by zero.
    scale[f] = power > 0 ? gains[f] / power : 0.0;
  }
  tmp[half] *= scale[0];
  for (int f = 0; f + 1 < frames; ++f) {
    // For centres 5 apart, d = 4 and w runs 0, 0.25, 0.5, 0.75, 1 over the five samples after the
    // first centre. Centres 1 apart give d = 0, and the single sample takes the next frame's
    // factor.
    const int d = centres[f + 1] - centres[f] - 1;
    const int offset = centres[f] - centres[0] + half + 1;
    for (int t = 0; t <= d; ++t) {
      const double w = d > 0 ? static_cast<double>(t) / d : 1.0;
      tmp[offset + t] *= w * scale[f + 1] + (1 - w) * scale[f];
    }
  }
  // The margins were needed only for filter run-in and measurement; they stay unscaled and are
  // dropped.
  std::copy(tmp.begin() + half, tmp.begin() + half + n, out->begin());
  return true;
}

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
