/*
 * Converts mel-cepstra into lattice reflection coefficients and filters samples through the
 * resulting lattice. Initialise has to succeed first, because it sizes the per-stage arrays the
 * other methods index. McepToReflection samples the amplitude response, hands it to
 * DurbinRecursion and leaves the result in target_, while Step reads current_; a new frame
 * therefore has no effect on the sound until the caller moves current_ towards target_. The gain
 * is returned to the caller and is not stored in gain_ here.
 */
#include "speech/sonel/engine/hmm/dsp/warped_lattice_filter.h"

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/lpc.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

bool SupportedConversionSize(int n) { return n == 64 || n == 128 || n == 256 || n == 512; }

}  // namespace

namespace internal {

double DurbinRecursion(const float* amplitude, int half, int order, float* polynomial,
                       float* reflection, DurbinWork* work) {
  const int n = 2 * half;
  std::vector<double>& power = work->power;
  power.resize(half + 1);
  for (int i = 0; i <= half; ++i) {
    power[i] = static_cast<double>(amplitude[i]) * amplitude[i];
  }
  // The inverse real transform of the power spectrum, for the lags needed.
  std::vector<double>& cosine = work->cosine;
  // The table depends on n alone, so a matching size means it can be reused from the previous
  // frame.
  if (cosine.size() != static_cast<size_t>(n)) {
    cosine.resize(n);
    for (int i = 0; i < n; ++i) cosine[i] = std::cos(2 * M_PI * i / n);
  }
  std::vector<double>& r = work->autocorrelation;
  std::vector<double>& a = work->polynomial;
  std::vector<double>& k = work->reflection;
  r.resize(order + 1);
  a.resize(order + 1);
  k.resize(order);
  for (int t = 0; t <= order; ++t) {
    // The points at 0 and at half have no mirror image on the circle and count once; the points
    // between count twice. At half the cosine is +1 for even lags and -1 for odd ones. A flat
    // amplitude of 2 with half = 128 gives r[0] = (4 + 4 + 127 * 8) / 256 = 4.
    double sum = power[0] + ((t % 2 == 0) ? power[half] : -power[half]);
    for (int i = 1; i < half; ++i) sum += 2 * power[i] * cosine[(i * t) % n];
    r[t] = sum / n;
  }
  sigmod::LevinsonDurbin<double>(order, r.data(), a.data(), k.data());
  double error = 0;
  // The sum of r[j] a[j] is the energy of the prediction error, whose root is the gain: 4 gives 2
  // in the flat example. Rounding can push a tiny energy below zero, hence the clamp before the
  // root.
  for (int j = 0; j <= order; ++j) error += r[j] * a[j];
  for (int j = 0; j <= order; ++j) polynomial[j] = static_cast<float>(a[j]);
  if (reflection != nullptr) {
    for (int j = 0; j < order; ++j) reflection[j] = static_cast<float>(k[j]);
  }
  return std::sqrt(std::max(error, 0.0));
}

}  // namespace internal

double DurbinRecursion(const float* amplitude, int half, int order, float* polynomial,
                       float* reflection) {
  internal::DurbinWork work;
  return internal::DurbinRecursion(amplitude, half, order, polynomial, reflection, &work);
}

bool WarpedLatticeFilter::Initialise(int order, int conversion_size) {
  if (order < 2) {
    SONEL_ERROR("WarpedLatticeFilter: filter order %d is below 2", order);
    return false;
  }
  // Reached for any conversion size; the size is checked at conversion time, and the max below
  // keeps a negative one from producing a bad vector length.
  order_ = order;
  half_size_ = conversion_size / 2;
  target_.assign(order, 0.0f);
  current_.assign(order, 0.0f);
  increment_.assign(order, 0.0f);
  state_.assign(order, 0.0f);
  polynomial_.assign(order + 1, 0.0f);
  spectrum_.assign(std::max(half_size_, 0) + 1, 0.0f);
  backward_y_.assign(order, 0.0f);
  backward_c_.assign(order, 0.0f);
  gain_ = 0;
  return true;
}

void WarpedLatticeFilter::Reset() {
  std::fill(target_.begin(), target_.end(), 0.0f);
  std::fill(current_.begin(), current_.end(), 0.0f);
  std::fill(increment_.begin(), increment_.end(), 0.0f);
  std::fill(state_.begin(), state_.end(), 0.0f);
  gain_ = 0;
}

float WarpedLatticeFilter::McepToReflection(const float* c, int m) {
  const int n = 2 * half_size_;
  if (!SupportedConversionSize(n)) {
    SONEL_ERROR("WarpedLatticeFilter: Invalid conversion FFT order (%d) supplied!", n);
    return 0;
  }
  if (order_ < 2 || order_ >= n) {
    SONEL_ERROR("WarpedLatticeFilter: filter order %d does not fit the conversion size %d",
                order_, n);
    return 0;
  }
  // Cosine table by rotation, in single precision.
  cosine_.resize(n);
  const float sin_half = std::sin(static_cast<float>(M_PI) / n);
  // 1 - 2 sin^2(pi / n) equals cos(2 pi / n), without computing a cosine close to 1 directly.
  const float cos_step = 1 - 2 * sin_half * sin_half;
  const float sin_step = std::sin(2 * static_cast<float>(M_PI) / n);
  float co = 1, si = 0;
  for (int i = 0; i < n; ++i) {
    cosine_[i] = co;
    // Both products need the old co and si, so co is replaced after si has been updated.
    const float next_co = co * cos_step - si * sin_step;
    si = si * cos_step + co * sin_step;
    co = next_co;
  }
  for (int i = 0; i <= half_size_; ++i) {
    float sum = c[0];
    for (int j = 1; j <= m; ++j) sum += c[j] * cosine_[(i * j) % n];
    // The cosine sum is the log amplitude at this point, so an all-zero cepstrum gives amplitude 1
    // throughout.
    spectrum_[i] = std::exp(sum);
  }
  const double gain = internal::DurbinRecursion(spectrum_.data(), half_size_, order_,
                                                polynomial_.data(), target_.data(), &durbin_);
  for (float& k : target_) k = std::min(kMaxReflection, std::max(-kMaxReflection, k));
  return static_cast<float>(gain);
}

// An all-pass section passes part of its input straight to its output, so the output y feeds back
// into itself within one sample. The loop therefore carries each signal as a coefficient of y plus
// a constant, and y is solved for at the end.
float WarpedLatticeFilter::Step(float x, float alpha) {
  const float* k = current_.data();
  const float aa = 1 - alpha * alpha;
  // Every signal is affine in the output y: value = coefficient y + constant.
  float fy = 1, f0 = 0, by = 1, b0 = 0;
  for (int j = 0; j < order_; ++j) {
    backward_y_[j] = by;
    backward_c_[j] = b0;
    const float ty = -alpha * by;
    const float t0 = -alpha * b0 + aa * state_[j];
    // Uses the forward signal from before this stage, so it has to precede the update of fy and
    // f0.
    const float next_by = ty + k[j] * fy;
    const float next_b0 = t0 + k[j] * f0;
    fy += k[j] * ty;
    f0 += k[j] * t0;
    by = next_by;
    b0 = next_b0;
  }
  // The forward signal at the last stage must equal x. With alpha = 0.42, k[0] = 0.5, the other k
  // zero and empty states, fy = 1 - 0.5 * 0.42 = 0.79 and y = x / 0.79.
  const float y = fy != 0 ? (x - f0) / fy : 0.0f;
  for (int j = 0; j < order_; ++j) {
    // The states can advance only now, because each section's input depends on y.
    state_[j] = backward_y_[j] * y + backward_c_[j] + alpha * state_[j];
  }
  return y;
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
