/*
 * Builds one warping matrix per transform and applies it to every block of a pdf. Both spectral
 * converters read knots from the proto, get a uniform and a piecewise-linear matrix from a warper
 * and multiply the two; means go through the product, variances through its squared entries. The
 * cepstral path then adds a bias and restores the power, using a cosine table built on its first
 * call. Initialise must run before either, as it sets the sub-stream count and the band warper. F0
 * and durations are changed in place without a matrix.
 */
#include "speech/sonel/engine/voice_conversion/odfww_voice_converter.h"

#include <cmath>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace sonel {
namespace hmm {

namespace {

// The source and target knots (times `scale`) and, when asked for, the
// frequency weighting of a transform; all must be present and the knot
// lists of equal length.
bool GetSourceTargetFrequenciesFromProto(const FrequencyWarpAndWeightTransform& odfww, float scale,
                                         std::vector<float>* source_freq,
                                         std::vector<float>* target_freq,
                                         std::vector<double>* bias) {
  const int num_source_freq = odfww.source_frequency_size();
  const int num_target_freq = odfww.target_frequency_size();
  SOFT_CHECK_GT(num_source_freq, 0, false);
  SOFT_CHECK_GT(num_target_freq, 0, false);
  SOFT_CHECK_EQ(num_source_freq, num_target_freq, false);
  source_freq->clear();
  target_freq->clear();
  for (int i = 0; i < num_source_freq; ++i) {
    source_freq->push_back(static_cast<float>(odfww.source_frequency(i)) * scale);
    target_freq->push_back(static_cast<float>(odfww.target_frequency(i)) * scale);
  }
  // A null bias means the weighting is not wanted, so a transform without one is then accepted.
  if (bias != nullptr) {
    const int bias_size = odfww.frequency_weighting_size();
    SOFT_CHECK_GT(bias_size, 0, false);
    bias->assign(odfww.frequency_weighting().begin(), odfww.frequency_weighting().end());
  }
  return true;
}

// The column-block layout shared by the three transform helpers.
bool CheckBlocks(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                 int number_substreams) {
  // With 3 sub-streams and a 25-column transform, data needs 75 rows; any other height would
  // misalign the blocks or overrun data in middleRows.
  const int stream_size = static_cast<int>(data.rows());
  const int transform_dim = static_cast<int>(transform.cols());
  SOFT_CHECK(stream_size == transform_dim * number_substreams, false);
  return true;
}

}  // namespace

// Tabulates cos(j theta), where theta is the grid frequency omega seen through the all-pass filter
// with constant alpha. Summing these cosines weighted by a cepstrum gives the log amplitude at
// omega without any trigonometry per pdf.
template <int kPoints>
void FastMcepPowerNormalization<kPoints>::Build(float alpha, int mcep_size) {
  mcep_size_ = mcep_size;
  table_.assign(static_cast<size_t>(kPoints) * mcep_size, 0.0f);
  const double a = alpha;
  for (int i = 0; i < kPoints; ++i) {
    // Midpoints of kPoints equal slices of 0 to pi: for 128 points they run from pi / 256 to 255
    // pi / 256.
    const double omega = M_PI * (2 * i + 1) / (2.0 * kPoints);
    // For alpha 0 this is atan2(sin omega, cos omega), so theta equals omega. atan2 keeps the
    // quadrant when the cosine term turns negative.
    const double theta =
        std::atan2(std::sin(omega) * (1 - a * a), std::cos(omega) * (1 + a * a) - 2 * a);
    for (int j = 0; j < mcep_size; ++j) {
      table_[static_cast<size_t>(i) * mcep_size + j] =
          static_cast<float>(std::cos(j * std::fabs(theta)));
    }
  }
}

// Sums e^(2x) over the grid for each cepstrum, x being the log amplitude; the grid spacing would
// cancel in the ratio and is left out. Build must come first: with an unbuilt table the ratio is 1
// for any input.
template <int kPoints>
bool FastMcepPowerNormalization<kPoints>::ComputePowerRatio(const std::vector<double>& mcep_1,
                                                            const std::vector<double>& mcep_2,
                                                            double* ratio) const {
  SOFT_CHECK(mcep_1.size() == mcep_2.size(), false);
  const size_t mcep_size = mcep_size_;
  SOFT_CHECK(mcep_size <= mcep_1.size(), false);
  // e^(2 x) as 2^(2 log2(e) x).
  constexpr float kTwoLog2E = 2.88539f;
  double power_1 = 0, power_2 = 0;
  for (int i = 0; i < kPoints; ++i) {
    // The first cosine of each row is 1, so coefficient 0 shifts the whole log envelope; the power
    // correction in ConvertMcep relies on this.
    const float* cosines = table_.data() + static_cast<size_t>(i) * mcep_size_;
    float x = 0, y = 0;
    for (int j = 0; j < mcep_size_; ++j) {
      x += cosines[j] * static_cast<float>(mcep_1[j]);
      y += cosines[j] * static_cast<float>(mcep_2[j]);
    }
    power_1 += std::exp2(kTwoLog2E * x);
    power_2 += std::exp2(kTwoLog2E * y);
  }
  *ratio = power_1 / power_2;
  return true;
}

// The template bodies are in this source file, so the size the converter uses must be instantiated
// here for other files to link against it.
template class FastMcepPowerNormalization<128>;

bool ApplyTransformToMeans(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                           int number_substreams, Eigen::MatrixXd* transformed_data) {
  if (!CheckBlocks(transform, data, number_substreams)) return false;
  const int n = static_cast<int>(transform.cols());
  const int rows = static_cast<int>(transform.rows());
  const Eigen::MatrixXd t = transform.cast<double>();
  // The output must not be the same matrix as data, because it is resized and cleared before data
  // is read.
  transformed_data->setZero(static_cast<Eigen::Index>(rows) * number_substreams, data.cols());
  for (int b = 0; b < number_substreams; ++b) {
    transformed_data->middleRows(b * rows, rows) = t * data.middleRows(b * n, n);
  }
  return true;
}

bool ApplyTransformAndBiasToMeans(const Eigen::MatrixXf& transform,
                                  const std::vector<double>& bias, const Eigen::MatrixXd& data,
                                  int number_substreams, Eigen::MatrixXd* transformed_data) {
  const size_t transform_dim = transform.rows();
  SOFT_CHECK(bias.empty() || transform_dim == bias.size(), false);
  if (!ApplyTransformToMeans(transform, data, number_substreams, transformed_data)) return false;
  // Only the static rows get the bias: a constant offset has no slope or curvature, so delta and
  // acceleration means do not change.
  for (size_t i = 0; i < bias.size(); ++i) transformed_data->row(i).array() += bias[i];
  return true;
}

bool ApplyTransformToVars(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                          int number_substreams, Eigen::MatrixXd* transformed_data) {
  if (!CheckBlocks(transform, data, number_substreams)) return false;
  const int n = static_cast<int>(transform.cols());
  const int rows = static_cast<int>(transform.rows());
  // This is the diagonal of A V A^T for a diagonal V: a row 0.5, 0.5 over variances 4 and 8 gives
  // 1 + 2 = 3. Covariances between output coefficients are dropped.
  const Eigen::MatrixXd squares = transform.cast<double>().array().square().matrix();
  transformed_data->setZero(static_cast<Eigen::Index>(rows) * number_substreams, data.cols());
  for (int b = 0; b < number_substreams; ++b) {
    transformed_data->middleRows(b * rows, rows) = squares * data.middleRows(b * n, n);
  }
  return true;
}

bool OdfwwVoiceConverter::Initialise(float alpha, int number_substreams, int sample_rate) {
  mcep_freq_warp_ = alpha;
  number_substreams_ = number_substreams;
  sample_rate_ = sample_rate;
  SOFT_CHECK(band_ap_frequency_warper_.Initialize( kNumberDctBins, sample_rate_), false);
  return true;
}

bool OdfwwVoiceConverter::ConvertMcep(const FrequencyWarpAndWeightTransform& transform,
                                      const Eigen::MatrixXd& means,
                                      const Eigen::MatrixXd& variances,
                                      Eigen::MatrixXd* transformed_means,
                                      Eigen::MatrixXd* transformed_variances) {
  // The count is -1 until Initialise has run, so this also stops a call made too early.
  SOFT_CHECK(number_substreams_ > 0, false);
  const int number_dimensions = static_cast<int>(means.rows());
  SOFT_CHECK(number_dimensions % number_substreams_ == 0, false);
  const int mcep_dim = number_dimensions / number_substreams_;
  // The first pdf fixes the cepstral size, and later calls reuse the warper and the table, so one
  // converter serves one size. Coefficient 0 is not counted in the order: 75 rows in 3 blocks mean
  // 25 coefficients and order 24.
  if (!mcep_frequency_warper_.initialized()) {
    SOFT_CHECK(mcep_frequency_warper_.Initialize( mcep_dim - 1, kNumberDctBins, mcep_freq_warp_),
               false);
  }
  if (mcep_power_normalization_.empty()) mcep_power_normalization_.Build(mcep_freq_warp_, mcep_dim);

  const float best_warp_factor = static_cast<float>(transform.linear_factor());
  Eigen::MatrixXf linear_transform;
  SOFT_CHECK(mcep_frequency_warper_.ComputeTransformMatrix( best_warp_factor, &linear_transform),
             false);
  const FrequencyWarpAndWeightTransform& odfww = transform;
  std::vector<float> source_freq, target_freq;
  std::vector<double> bias;
  SOFT_CHECK(GetSourceTargetFrequenciesFromProto( odfww, 1.0f, &source_freq, &target_freq, &bias),
             false);
  Eigen::MatrixXf residual_transform;
  SOFT_CHECK(mcep_frequency_warper_.ComputeTransformMatrix( source_freq, target_freq,
                                                           &residual_transform),
             false);
  SOFT_CHECK(residual_transform.cols() == linear_transform.rows(), false);
  // The right-hand factor acts first on a column of means, so the uniform warping precedes the
  // residual one; swapping them changes the result.
  const Eigen::MatrixXf combined = residual_transform * linear_transform;
  SOFT_CHECK(ApplyTransformAndBiasToMeans( combined, bias, means, number_substreams_,
                                          transformed_means),
             false);
  SOFT_CHECK_EQ(transformed_means->cols(), means.cols(), false);

  // Keep the power of every untransformed envelope: correct the energy
  // coefficient by half the log power ratio.
  const int statics = static_cast<int>(combined.rows());
  for (Eigen::Index k = 0; k < means.cols(); ++k) {
    std::vector<double> mean_original(statics), mean_transformed(statics);
    for (int i = 0; i < statics && i < mcep_dim; ++i) mean_original[i] = means(i, k);
    for (int i = 0; i < statics; ++i) mean_transformed[i] = (*transformed_means)(i, k);
    double power_ratio = 1;
    // The ratio is original over transformed. If warping halved the power, it is 2 and coefficient
    // 0 rises by 0.5 ln 2, about 0.347; that shift of the log amplitude multiplies the power by
    // e^0.693, which is 2.
    SOFT_CHECK(mcep_power_normalization_.ComputePowerRatio( mean_original, mean_transformed,
                                                           &power_ratio),
               false);
    (*transformed_means)(0, k) += 0.5 * std::log(power_ratio);
  }
  // Adding a constant to a mean leaves its variance alone, so the bias and the power correction
  // have no counterpart here.
  SOFT_CHECK(ApplyTransformToVars( combined, variances, number_substreams_, transformed_variances),
             false);
  return true;
}

bool OdfwwVoiceConverter::ConvertAperiodicities(const FrequencyWarpAndWeightTransform& transform,
                                                const Eigen::MatrixXd& means,
                                                const Eigen::MatrixXd& variances,
                                                Eigen::MatrixXd* transformed_means,
                                                Eigen::MatrixXd* transformed_variances) {
  SOFT_CHECK(number_substreams_ > 0, false);
  const float best_warp_factor = static_cast<float>(transform.linear_factor());
  Eigen::MatrixXf linear_transform;
  SOFT_CHECK(band_ap_frequency_warper_.ComputeTransformMatrix( best_warp_factor,
                                                              &linear_transform),
             false);
  // Knots are stored in radians; the band warper works in Hz.
  const float scale = sample_rate_ > 0 ? 0.15915494f * static_cast<float>(sample_rate_) : 1.0f;
  const FrequencyWarpAndWeightTransform& odfww = transform;
  std::vector<float> source_freq, target_freq;
  // At a rate of 16000, a knot at pi becomes 0.15915494 * 16000 * pi = 8000 Hz, half the sampling
  // rate.
  SOFT_CHECK((GetSourceTargetFrequenciesFromProto( odfww, scale, &source_freq, &target_freq,
                                                  nullptr)),
             false);
  Eigen::MatrixXf residual_transform;
  SOFT_CHECK(band_ap_frequency_warper_.ComputeTransformMatrix( source_freq, target_freq,
                                                              &residual_transform),
             false);
  SOFT_CHECK(residual_transform.cols() == linear_transform.rows(), false);
  const Eigen::MatrixXf combined = residual_transform * linear_transform;
  SOFT_CHECK(ApplyTransformToMeans( combined, means, number_substreams_, transformed_means), false);
  SOFT_CHECK(ApplyTransformToVars( combined, variances, number_substreams_, transformed_variances),
             false);
  return true;
}

bool OdfwwVoiceConverter::ConvertF0(const ProsodyAdaptation& prosody,
                                    Eigen::MatrixXd* means) const {
  const Eigen::MatrixXd* source = means;
  // All four lists must have one entry per row before anything is written, so a mismatch leaves
  // the means untouched.
  SOFT_CHECK(prosody.source_f0_mean().size() == source->rows(), false);
  SOFT_CHECK(prosody.source_f0_std().size() == source->rows(), false);
  SOFT_CHECK(prosody.target_f0_mean().size() == source->rows(), false);
  SOFT_CHECK(prosody.target_f0_std().size() == source->rows(), false);
  for (Eigen::Index i = 0; i < means->rows(); ++i) {
    means->row(i).array() += prosody.target_f0_mean(i) - prosody.source_f0_mean(i);
  }
  return true;
}

bool OdfwwVoiceConverter::ConvertDuration(const ProsodyAdaptation& prosody,
                                          Eigen::MatrixXd* durations) const {
  const double speaking_rate_target = prosody.speaking_rate_target();
  // Zero would divide by zero and a negative rate would flip the sign of the durations. Source
  // rate 4 and target rate 5 give a factor of 0.8, hence shorter durations.
  SOFT_CHECK(speaking_rate_target > 0, false);
  *durations *= prosody.speaking_rate_source() / speaking_rate_target;
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
