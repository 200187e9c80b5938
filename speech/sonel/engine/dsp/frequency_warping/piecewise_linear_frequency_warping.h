// Matrices that move a spectral envelope along the frequency axis by a
// piecewise-linear frequency map (speaker conversion by frequency warping):
// for a mel-cepstrum (angular frequencies, 0 to pi) and for band
// aperiodicities (Hz). Both are built once and then answer any number of
// ComputeTransformMatrix calls; a warped vector is matrix x vector.
#ifndef SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_PIECEWISE_LINEAR_FREQUENCY_WARPING_H_
#define SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_PIECEWISE_LINEAR_FREQUENCY_WARPING_H_

#include <vector>

#include "Eigen/Dense"

namespace speech {
namespace sonel {

class McepTransformPiecewiseLinearFrequencyWarping {
 public:
  McepTransformPiecewiseLinearFrequencyWarping() = default;

  // Order M (M + 1 coefficients), N frequency bins (k + 0.5) pi / N and the
  // all-pass factor: computes the weighted least-squares analysis matrix T
  // ((M + 1) x N) once. False for M < 0, N < M + 1 or |alpha| >= 1.
  bool Initialize(int order, int bins, float alpha);

  // The (M + 1) x (M + 1) matrix of the map that gives the target frequency
  // target_freq[i] the envelope found at source_freq[i] (radians), linear
  // between these knots and the fixed ends (0, 0) and (pi, pi). The target
  // frequencies must increase strictly inside (0, pi). False (with an ERROR
  // line) for lists of different lengths, bad knots or an object that was
  // not initialised.
  bool ComputeTransformMatrix(const std::vector<float>& source_freq,
                              const std::vector<float>& target_freq,
                              Eigen::MatrixXf* transform) const;

  // The same for a uniform warp: a factor f below 1 compresses the envelope
  // towards low frequencies, above 1 stretches it. f must lie in (0.25, 3).
  bool ComputeTransformMatrix(float frequency_warping_factor, Eigen::MatrixXf* transform) const;

  // Warps one mel-cepstrum of M + 1 coefficients directly into *mcep_out
  // (resized to M + 1). With remove_preemphasis the envelope's tilt is
  // taken out before warping and put back after it; with keep_power c_0 is
  // corrected so that the warped envelope has the input's power.
  bool Transform(const std::vector<float>& source_freq, const std::vector<float>& target_freq,
                 bool remove_preemphasis, bool keep_power, const std::vector<float>& mcep_in,
                 std::vector<float>* mcep_out) const;

  bool initialized() const { return initialized_; }
  int order() const { return order_; }
  int bins() const { return bins_; }
  float alpha() const { return alpha_; }

 private:
  // For every bin k the row cos(m W(src(w_k))), m = 0 .. M, where src is the
  // map built from the knots; false (logged) for bad knots.
  bool WarpedCosines(const std::vector<float>& source_freq, const std::vector<float>& target_freq,
                     Eigen::MatrixXf* cosines) const;

  bool initialized_ = false;
  float alpha_ = 0;
  int order_ = 0;
  int bins_ = 0;
  Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> analysis_;
};

class BandApTransformPiecewiseLinearFrequencyWarping {
 public:
  BandApTransformPiecewiseLinearFrequencyWarping() = default;

  // bins frequency bins over 0 .. sampling_rate / 2 and the aperiodicity
  // bands of the sampling rate. False (with an ERROR line) for a rate
  // without a band layout or too few bins to give every band one.
  bool Initialize(int bins, int sampling_rate);

  // The bands x bands matrix that moves the band aperiodicities so that the
  // source frequency source_freq[i] (Hz) lands on target_freq[i]; equal
  // source frequencies are merged into one knot at their targets' mean. The
  // merged source knots must increase strictly.
  bool ComputeTransformMatrix(const std::vector<float>& source_freq,
                              const std::vector<float>& target_freq,
                              Eigen::MatrixXf* transform) const;

  // The same for a uniform warp by a positive factor f (f < 1 compresses
  // towards low frequencies).
  bool ComputeTransformMatrix(float frequency_warping_factor, Eigen::MatrixXf* transform) const;

  int num_bands() const { return num_bands_; }

 private:
  int sampling_rate_ = 0;
  int nyquist_ = 0;
  int num_bands_ = 0;
  int bins_ = 0;
  std::vector<double> starts_;
  std::vector<double> ends_;
  Eigen::MatrixXf band_indicator_;  // bins x bands
  Eigen::MatrixXf band_average_;    // bands x bins
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_PIECEWISE_LINEAR_FREQUENCY_WARPING_H_
