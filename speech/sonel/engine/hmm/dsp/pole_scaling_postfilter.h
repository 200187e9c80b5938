// PoleScalingPostfilter: sharpens or flattens one frame of mel-cepstrum with
// a per-frame strength rho, smoothed over neighbouring frames.
//
// Coefficient k (k >= 1; c[0] is never changed) is scaled by exp(rho' s k),
// s the configured scale and rho' = 0.15 h0 + 0.7 h1 + 0.15 rho the smoothed
// value of the frame one behind the newest (h0, h1 the two previous rho).
// Optionally the scaling is applied around a fixed de-emphasis cepstrum
// (added before, removed after) and through a fixed high-pass transform of
// the scale changes. Both tables hold 40 coefficients, the largest cepstrum
// dimension the postfilter takes.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_POLE_SCALING_POSTFILTER_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_POLE_SCALING_POSTFILTER_H_

#include <array>
#include <vector>

namespace speech {
namespace sonel {
namespace hmm {

class PoleScalingPostfilter {
 public:
  static constexpr unsigned kMaxDimension = 40;
  // Mel-cepstrum of the de-emphasis filter (entries 1 .. n-1 are used).
  static const float kMcepFilterCoefficients_[kMaxDimension];
  // The high-pass transform of scale changes, row-major: entry (i, j) at
  // 40 i + j; rows and columns 1 .. n-1 are used. See the source for how the
  // table is made.
  static const std::array<float, kMaxDimension * kMaxDimension> kBMatrix_;

  PoleScalingPostfilter() = default;

  // scale: s; deemphasis: work around the de-emphasis cepstrum; high_pass:
  // scale through kBMatrix_.
  void Initialise(float scale, bool deemphasis, bool high_pass);

  // factors[k] = exp(rho s k) for k = 0 .. n-1 (computed in double); the
  // vector is resized to n. False (nothing written) for a null vector or n
  // above 40.
  bool ScaleFactorsFromRo(float rho, unsigned n, std::vector<float>* factors) const;

  // One frame: smooths ro[0] with the history (two values, updated) and,
  // when mcep is not null, filters mcep[0..order-1]. False, with nothing
  // changed, when order is not in 1 .. 40, ro is empty or the history does
  // not hold two values.
  bool ApplyToFrame(int order, const std::vector<float>& ro, float* mcep,
                    std::vector<float>* ro_history) const;

  // Filters mcep[0..order-1] with an already smoothed value (the step shared
  // with the whole-stream filter). Same limits as ApplyToFrame.
  bool FilterFrame(float smoothed_rho, int order, float* mcep) const;

  float scale() const { return scale_; }
  bool deemphasis() const { return deemphasis_; }
  bool high_pass() const { return high_pass_; }

 private:
  float scale_ = 0;
  bool deemphasis_ = false;
  bool high_pass_ = false;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_POLE_SCALING_POSTFILTER_H_
