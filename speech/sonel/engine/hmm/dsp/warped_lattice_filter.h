// WarpedLatticeFilter: the all-pole synthesis filter of a mel-cepstrum on
// the warped frequency axis, as a lattice whose unit delays are first-order
// all-pass sections.
//
// Per frame McepToReflection samples the mel-cepstrum's amplitude response
// at H + 1 points, fits an all-pole model of the filter's order to the power
// spectrum (autocorrelation and Levinson-Durbin, in double precision) and
// keeps its reflection coefficients as the frame's targets. The vocoder
// moves the current coefficients towards the targets sample by sample and
// calls Step for every sample.
//
// Reflection coefficients of magnitude 1 or more (which a positive spectrum
// gives only through rounding) would make the lattice unstable; they are
// limited to +-kMaxReflection.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_WARPED_LATTICE_FILTER_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_WARPED_LATTICE_FILTER_H_

#include <vector>

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace internal {

// Reused buffers of the all-pole fit.
struct DurbinWork {
  std::vector<double> power, cosine, autocorrelation, polynomial, reflection;
};

double DurbinRecursion(const float* amplitude, int half, int order, float* polynomial,
                       float* reflection, DurbinWork* work);

}  // namespace internal

class WarpedLatticeFilter {
 public:
  static constexpr float kMaxReflection = 0.9999f;

  WarpedLatticeFilter() = default;

  // order: number of lattice stages, at least 2; conversion_size: the
  // number of points of the warped axis the spectrum is sampled on (64, 128,
  // 256 or 512; another size is reported by every McepToReflection). Logs
  // and returns false for an order below 2.
  bool Initialise(int order, int conversion_size);
  // Zeroes coefficients, increments, states and gain.
  void Reset();

  // Sets the target reflection coefficients of the mel-cepstrum c[0..m] and
  // returns the model gain. An unsupported conversion size, or an order not
  // below it, logs an error and returns 0 with the targets untouched.
  float McepToReflection(const float* c, int m);

  // One sample through the lattice with the current coefficients and the
  // all-pass constant alpha; updates the all-pass states.
  float Step(float x, float alpha);

  int order() const { return order_; }
  float gain() const { return gain_; }
  void set_gain(float gain) { gain_ = gain; }
  std::vector<float>& target() { return target_; }
  std::vector<float>& current() { return current_; }
  std::vector<float>& increment() { return increment_; }

 private:
  int order_ = 0;
  int half_size_ = 0;
  float gain_ = 0;
  std::vector<float> target_, current_, increment_, state_;
  std::vector<float> polynomial_;
  std::vector<float> spectrum_;
  // Work of the conversion and the lattice step.
  std::vector<float> cosine_;
  internal::DurbinWork durbin_;
  std::vector<float> backward_y_, backward_c_;
};

// The model gain of an all-pole fit to the amplitude spectrum A[0..half]
// (half + 1 points of a 2 half-point circle): writes the polynomial
// (order + 1 values) and, when not null, the reflection coefficients (order
// values). Needs order < 2 half.
double DurbinRecursion(const float* amplitude, int half, int order, float* polynomial,
                       float* reflection);

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_WARPED_LATTICE_FILTER_H_
