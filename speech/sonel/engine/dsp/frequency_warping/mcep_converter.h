// Fixed linear maps between a mel-cepstrum and the log spectrum it describes
// on a linear grid of angular frequencies from 0 to pi.
#ifndef SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_MCEP_CONVERTER_H_
#define SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_MCEP_CONVERTER_H_

#include "Eigen/Dense"

namespace speech {
namespace sonel {

class McepConverter {
 public:
  McepConverter() = default;
  virtual ~McepConverter() = default;

  // Builds both matrices for freq_size grid points w_i = i pi / (freq_size
  // - 1) and mcep_size coefficients warped with alpha: cc_lm()(i, j) =
  // cos(j W(w_i)) gives the log spectrum of a mel-cepstrum; cc_ml() is the
  // least-squares fit of a mel-cepstrum to freq_size log-spectrum values,
  // each weighted by the slope of the warping at its frequency. False (with
  // an ERROR line) for fewer than 2 grid points, no coefficients or a factor
  // outside (-1, 1).
  bool Initialize(int freq_size, int mcep_size, float alpha);

  // mcep_size x freq_size: log spectrum to mel-cepstrum.
  const Eigen::MatrixXf& cc_ml() const { return cc_ml_; }
  // freq_size x mcep_size: mel-cepstrum to log spectrum.
  const Eigen::MatrixXf& cc_lm() const { return cc_lm_; }

 private:
  Eigen::MatrixXf cc_ml_;
  Eigen::MatrixXf cc_lm_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_FREQUENCY_WARPING_MCEP_CONVERTER_H_
