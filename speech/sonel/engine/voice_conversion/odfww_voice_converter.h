// speech::sonel::hmm::OdfwwVoiceConverter: applies one frequency-warping-
// and-weighting transform to the Gaussian pdfs of an HMM voice. Mel-
// cepstral pdfs are warped along frequency (a uniform warping factor, then
// a piecewise-linear residual warping), shifted by the per-coefficient
// weighting and renormalised to their original power; band-aperiodicity
// pdfs are warped the same way on the band scale; log-F0 means move by the
// target-minus-source means; durations scale by the ratio of speaking
// rates.
//
// A pdf of dimension D is a D x K matrix of means and one of variances,
// made of number_substreams consecutive blocks of D / number_substreams
// rows (static, delta and acceleration coefficients).
#ifndef SPEECH_SONEL_ENGINE_VOICE_CONVERSION_ODFWW_VOICE_CONVERTER_H_
#define SPEECH_SONEL_ENGINE_VOICE_CONVERSION_ODFWW_VOICE_CONVERTER_H_

#include <vector>

#include "Eigen/Dense"
#include "speech/sonel/engine/dsp/frequency_warping/piecewise_linear_frequency_warping.h"
#include "speech/sonel/engine/voice_conversion/voice_conversion_freq_warp_transforms.pb.h"

namespace speech {
namespace sonel {
namespace hmm {

// Frequency bins of the warping matrices.
constexpr int kNumberDctBins = 2048;

// The power of a mel-cepstral envelope over kPoints frequencies
// pi (2i + 1) / (2 kPoints), read through a table of warped cosines built
// once for one all-pass constant and cepstral size.
template <int kPoints>
class FastMcepPowerNormalization {
 public:
  bool empty() const { return table_.empty(); }
  void Build(float alpha, int mcep_size);
  // ratio = power of mcep_1 / power of mcep_2, over the table's first
  // mcep_size coefficients. False when the sizes differ or the cepstra are
  // shorter than the table.
  bool ComputePowerRatio(const std::vector<double>& mcep_1, const std::vector<double>& mcep_2,
                         double* ratio) const;

 private:
  int mcep_size_ = 0;
  std::vector<float> table_;  // per frequency, mcep_size_ cosines
};

// Block b of every column of data (rows = transform dimension x
// number_substreams) becomes transform x block b.
bool ApplyTransformToMeans(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                           int number_substreams, Eigen::MatrixXd* transformed_data);
// The same, then the bias (empty, or one value per transform row) added to
// the first (static) block of every column.
bool ApplyTransformAndBiasToMeans(const Eigen::MatrixXf& transform,
                                  const std::vector<double>& bias, const Eigen::MatrixXd& data,
                                  int number_substreams, Eigen::MatrixXd* transformed_data);
// Diagonal variances: out[r] = sum_m transform[r][m]^2 v[m] per block.
bool ApplyTransformToVars(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                          int number_substreams, Eigen::MatrixXd* transformed_data);

class OdfwwVoiceConverter {
 public:
  OdfwwVoiceConverter() = default;

  // Stores the all-pass constant, the number of sub-streams and the sample
  // rate and prepares the band-aperiodicity warper for that rate.
  bool Initialise(float alpha, int number_substreams, int sample_rate);

  bool ConvertMcep(const FrequencyWarpAndWeightTransform& transform, const Eigen::MatrixXd& means,
                   const Eigen::MatrixXd& variances, Eigen::MatrixXd* transformed_means,
                   Eigen::MatrixXd* transformed_variances);
  bool ConvertAperiodicities(const FrequencyWarpAndWeightTransform& transform,
                             const Eigen::MatrixXd& means, const Eigen::MatrixXd& variances,
                             Eigen::MatrixXd* transformed_means,
                             Eigen::MatrixXd* transformed_variances);
  // In place: means (one row per F0 Gaussian) += target - source mean.
  bool ConvertF0(const ProsodyAdaptation& prosody, Eigen::MatrixXd* means) const;
  // In place: durations *= source rate / target rate.
  bool ConvertDuration(const ProsodyAdaptation& prosody, Eigen::MatrixXd* durations) const;

 private:
  FastMcepPowerNormalization<128> mcep_power_normalization_;
  McepTransformPiecewiseLinearFrequencyWarping mcep_frequency_warper_;
  BandApTransformPiecewiseLinearFrequencyWarping band_ap_frequency_warper_;
  int number_substreams_ = -1;
  float mcep_freq_warp_ = -1;
  int sample_rate_ = -1;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOICE_CONVERSION_ODFWW_VOICE_CONVERTER_H_
