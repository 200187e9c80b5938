/*
 * Adapts one pdf at a time to a target speaker, by one of two routes. If the transform set has
 * frequency warping, the pdf is copied to one-column matrices, converted by the warping converter
 * and copied back. Otherwise the class mapping picks a linear transform by state, stream and pdf
 * ID, and its block matrices and bias are applied to means and variances. Without a transform set
 * every conversion succeeds and changes nothing. Initialize has to precede the spectral and
 * aperiodicity conversions on the warping route.
 */
#include "speech/sonel/engine/voice_conversion/voice_converter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

namespace {

// C = A B; false after an ERROR line when the inner dimensions differ.
bool Multiply(const Eigen::MatrixXf& a, const Eigen::MatrixXf& b, Eigen::MatrixXf* c) {
  if (a.cols() != b.rows()) {
    SONEL_ERROR("Wrong matrix dimensions!");
    return false;
  }
  *c = a * b;
  return true;
}

// The square blocks of a transform, each with its size; false when a
// block's value count is not a square.
bool BlockSizes(const LinearTransformProto& transform, std::vector<int>* sizes) {
  sizes->clear();
  for (const auto& block : transform.blocks()) {
    // Rounding guards against a square root that lands just below an integer. 9 values give n = 3;
    // 10 also give 3, but 3 * 3 differs from 10 and the transform is refused.
    const int n = static_cast<int>(std::lround(std::sqrt(block.vals_size())));
    if (n * n != block.vals_size()) {
      SONEL_ERROR("Wrong dimensions when applying transformation");
      return false;
    }
    sizes->push_back(n);
  }
  return true;
}

// Computes A V A^T with the blocks placed along the diagonal of A and the variances along that of
// V, then reduces the result to one variance per dimension. Block values are stored row by row.
bool TransformVariances(const LinearTransformProto& transform, const std::vector<int>& sizes,
                        bool accurate_diagonal, const std::vector<float>& variances,
                        std::vector<float>* out) {
  int total = 0;
  for (int n : sizes) total += n;
  Eigen::MatrixXf a = Eigen::MatrixXf::Zero(total, total);
  int start = 0;
  for (int b = 0; b < static_cast<int>(sizes.size()); ++b) {
    const int n = sizes[b];
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) a(start + i, start + j) = transform.blocks(b).vals(i * n + j);
    }
    start += n;
  }
  const int dim = static_cast<int>(variances.size());
  Eigen::MatrixXf sigma = Eigen::MatrixXf::Zero(dim, dim);
  for (int i = 0; i < dim; ++i) sigma(i, i) = variances[i];
  Eigen::MatrixXf product, transformed;
  // The first product also enforces that the block sizes add up to the pdf's dimension, as nothing
  // before it compares the two.
  if (!Multiply(a, sigma, &product) || !Multiply(product, a.transpose(), &transformed)) {
    SONEL_ERROR("Failed to multiply matrices");
    return false;
  }
  out->resize(dim);
  if (!accurate_diagonal) {
    for (int i = 0; i < dim; ++i) (*out)[i] = transformed(i, i);
    return true;
  }
  Eigen::MatrixXf precision;
  // The accurate form takes the reciprocal of the precision diagonal, which accounts for
  // correlation between dimensions. For the covariance 2, 1 / 1, 2 the precision diagonal is 2/3
  // and the variance 1.5, where the plain diagonal gives 2.
  if (!InvertMatrix(transformed, &precision)) {
    SONEL_ERROR("Failed to invert covariance matrix!");
    return false;
  }
  // The clamp keeps a zero or negative precision from producing an infinite or negative variance.
  for (int i = 0; i < dim; ++i) (*out)[i] = 1.0f / std::clamp(precision(i, i), 1e-30f, 1e30f);
  return true;
}

// Each block computes A (mean - bias): the bias comes off before the matrix acts, so mean 5, bias
// 1 and a 1 x 1 block of 0.5 give 2. Dimensions past the last block would keep their input mean.
bool TransformMeans(const LinearTransformProto& transform, const std::vector<int>& sizes,
                    const std::vector<float>& means, std::vector<float>* out) {
  const int dim = static_cast<int>(means.size());
  if (transform.bias_size() != dim) {
    SONEL_ERROR("Wrong bias size (xform bias dim: %d, vec dim: %d)!", transform.bias_size(), dim);
    return false;
  }
  std::vector<float> centred(dim);
  for (int i = 0; i < dim; ++i) centred[i] = means[i] - transform.bias(i);
  *out = means;
  int start = 0;
  for (int b = 0; b < static_cast<int>(sizes.size()); ++b) {
    const int n = sizes[b];
    if (start + n > dim) {
      SONEL_ERROR("Wrong dimensions when applying transformation");
      return false;
    }
    for (int i = 0; i < n; ++i) {
      float value = 0;
      for (int j = 0; j < n; ++j) value += transform.blocks(b).vals(i * n + j) * centred[start + j];
      (*out)[start + i] = value;
    }
    start += n;
  }
  return true;
}

}  // namespace

// Inverts through the singular value decomposition U W V^T as V W^-1 U^T. A singular matrix does
// not fail: its vanishing singular values get reciprocal 0, which yields the pseudo-inverse.
bool InvertMatrix(const Eigen::MatrixXf& matrix, Eigen::MatrixXf* inverse) {
  if (matrix.rows() != matrix.cols()) {
    SONEL_ERROR("Matrix inversion is only for square matrix");
    return false;
  }
  const Eigen::JacobiSVD<Eigen::MatrixXf> svd(matrix, Eigen::ComputeFullU | Eigen::ComputeFullV);
  if (svd.info() != Eigen::Success) {
    SONEL_ERROR("no convergence in 30 svdcmp iterations");
    return false;
  }
  const Eigen::VectorXf& w = svd.singularValues();
  // maxCoeff needs at least one element, hence the separate case for an empty matrix.
  const float largest = w.size() > 0 ? w.maxCoeff() : 0.0f;
  Eigen::VectorXf reciprocal(w.size());
  for (Eigen::Index i = 0; i < w.size(); ++i) {
    reciprocal(i) = w(i) > 1e-8f * largest && w(i) > 0.0f ? 1.0f / w(i) : 0.0f;
  }
  *inverse = svd.matrixV() * reciprocal.asDiagonal() * svd.matrixU().transpose();
  return true;
}

// Both results are built in temporaries and moved out only when both steps have succeeded, so on
// false the caller's means and variances are unchanged.
bool ApplyTransformCmllr(const LinearTransformProto& transform, bool accurate_diagonal,
                         std::vector<float>* means, std::vector<float>* variances) {
  std::vector<int> sizes;
  if (!BlockSizes(transform, &sizes)) return false;
  std::vector<float> new_variances, new_means;
  if (!TransformVariances(transform, sizes, accurate_diagonal, *variances, &new_variances)) {
    SONEL_ERROR("Failed to transform variances!");
    return false;
  }
  if (!TransformMeans(transform, sizes, *means, &new_means)) {
    SONEL_ERROR("Failed to transform means!");
    return false;
  }
  *means = std::move(new_means);
  *variances = std::move(new_variances);
  return true;
}

float EvaluateLinearSpline(const std::vector<float>& xs, const std::vector<float>& ys, float x) {
  const int size = static_cast<int>(std::min(xs.size(), ys.size()));
  if (size == 0) return 0.0f;
  if (size == 1) return ys[0];
  // Starts at the last segment, so an x at or beyond the final knot extends that line, as an x
  // below the first knot extends the first one. The knots must ascend. With xs 0, 1, 3 and ys 0,
  // 2, 3, x = 2 gives 2 + 1 * 1 / 2 = 2.5 and x = 5 gives 4.
  int k = size - 2;
  for (int i = 1; i < size; ++i) {
    if (x < xs[i]) {
      k = i - 1;
      break;
    }
  }
  const float width = xs[k + 1] - xs[k];
  // Two equal knots form a step; picking a side avoids dividing by zero.
  if (width == 0.0f) return x < xs[k] ? ys[k] : ys[k + 1];
  return ys[k] + (x - xs[k]) * (ys[k + 1] - ys[k]) / width;
}

bool GetNearestOdfwwClass(
    const google::protobuf::RepeatedPtrField<FrequencyWarpAndWeightTransform>& local_transforms,
    const Eigen::MatrixXd& mean, int* index) {
  *index = -1;
  float best = FLT_MAX;
  for (int c = 0; c < local_transforms.size(); ++c) {
    const auto& class_mean = local_transforms.Get(c).source_mcep_class_mean();
    double distance = 0;
    // Only the coefficients both vectors have are compared, so a class mean may cover just the
    // leading rows of the pdf.
    for (int i = 0; i < class_mean.size() && i < mean.rows(); ++i) {
      const double d = class_mean.Get(i) - mean(i, 0);
      distance += d * d;
    }
    if (distance < best) {
      best = static_cast<float>(distance);
      *index = c;
    }
  }
  // The index is still -1 when there are no classes or no distance was below FLT_MAX.
  SOFT_CHECK(*index >= 0, false);
  return true;
}

bool CopyPdfToMatrices(const std::vector<OneDimPdf>& pdf, Eigen::MatrixXd* mean,
                       Eigen::MatrixXd* variance) {
  const Eigen::Index dim = static_cast<Eigen::Index>(pdf.size());
  mean->resize(dim, 1);
  variance->resize(dim, 1);
  for (Eigen::Index i = 0; i < dim; ++i) {
    (*mean)(i, 0) = pdf[i].mean;
    (*variance)(i, 0) = pdf[i].variance;
  }
  return true;
}

bool CopyMatricesToPdf(const Eigen::MatrixXd& mean, const Eigen::MatrixXd& variance,
                       std::vector<OneDimPdf>* pdf) {
  SOFT_CHECK(mean.rows() == variance.rows(), false);
  SOFT_CHECK(mean.cols() == 1, false);
  SOFT_CHECK(variance.cols() == 1, false);
  // The pdf takes the size of the converted matrix, and the values narrow from double back to
  // float.
  pdf->resize(mean.rows());
  for (Eigen::Index i = 0; i < mean.rows(); ++i) {
    (*pdf)[i].mean = static_cast<float>(mean(i, 0));
    (*pdf)[i].variance = static_cast<float>(variance(i, 0));
  }
  return true;
}

// A null transforms turns the Convert methods into no-ops. A null class_mapping makes each linear
// lookup count as not found, so it is acceptable only with frequency warping.
VoiceConverter::VoiceConverter(const SynthParams* sp, const SpeechMorphingTransform* transforms,
                               const RegressionClassMapping* class_mapping)
    : sp_(sp), transforms_(transforms), class_mapping_(class_mapping) {}

bool VoiceConverter::Initialize() {
  if (transforms_ == nullptr) return true;
  // Sets the sub-stream count, without which the spectral and aperiodicity conversions of the
  // warping route return false.
  SOFT_CHECK(odfww_voice_converter_.Initialise( sp_->alpha, kNumberSubStreams, sp_->sample_rate),
             false);
  return true;
}

bool VoiceConverter::ApplyLinearTransform(int index, std::vector<OneDimPdf>* pdf) const {
  // Index 0 means no transform, and the others count from 1: index 3 reads transforms(2). Callers
  // must reject negative indices themselves, because the range check below tests only the upper
  // end.
  if (index == 0) return true;
  const HmmTransform& xforms = transforms_->hmm_xforms();
  if (index - 1 >= xforms.transforms_size()) {
    SONEL_ERROR("Failed to apply adaptation transform!");
    return false;
  }
  std::vector<float> means(pdf->size()), variances(pdf->size());
  for (size_t i = 0; i < pdf->size(); ++i) {
    means[i] = (*pdf)[i].mean;
    variances[i] = (*pdf)[i].variance;
  }
  // Works on copies, so a failed transform leaves the pdf as it was.
  if (!ApplyTransformCmllr(xforms.transforms(index - 1), sp_->cmllr_accurate_cov_diag, &means,
                           &variances)) {
    SONEL_ERROR("Failed to apply adaptation transform!");
    return false;
  }
  for (size_t i = 0; i < pdf->size(); ++i) {
    (*pdf)[i].mean = means[i];
    (*pdf)[i].variance = variances[i];
  }
  return true;
}

bool VoiceConverter::ConvertMcep(int pdf_id, int state, const std::string& /*model_name*/,
                                 std::vector<OneDimPdf>* pdf) {
  if (transforms_ == nullptr) return true;
  // Frequency warping takes precedence: when it is present, the linear transforms are not
  // consulted.
  if (transforms_->has_frequency_warp_weight()) {
    const FrequencyWarpAndWeightTransforms& odfww = transforms_->frequency_warp_weight();
    Eigen::MatrixXd mean, variance, transformed_mean, transformed_variance;
    SOFT_CHECK(CopyPdfToMatrices(*pdf, &mean, &variance), false);
    // Local transforms, if there are any, replace the global one; the pdf's own unconverted mean
    // decides which of them applies.
    if (odfww.local_size() > 0) {
      const auto& local = odfww.local();
      int index = -1;
      SOFT_CHECK(GetNearestOdfwwClass(local, mean, &index), false);
      SOFT_CHECK(odfww_voice_converter_.ConvertMcep(local.Get(index), mean, variance,
                                                    &transformed_mean, &transformed_variance),
                 false);
    } else {
      const FrequencyWarpAndWeightTransform& global = odfww.global();
      SOFT_CHECK(odfww_voice_converter_.ConvertMcep(global, mean, variance, &transformed_mean,
                                                    &transformed_variance),
                 false);
    }
    SOFT_CHECK(CopyMatricesToPdf( transformed_mean, transformed_variance, pdf), false);
    return true;
  }
  const int index = class_mapping_ == nullptr
                        ? -1
                        : class_mapping_->LookupTransform(transforms_->hmm_xforms(), kModelMcp,
                                                          state, -1, pdf_id);
  // A missing transform is an error, unlike index 0, which leaves the pdf alone and succeeds.
  if (index < 0) {
    SONEL_ERROR("Failed to find spectral transform (state: %d, pdf ID: %d)!", state, pdf_id);
    return false;
  }
  return ApplyLinearTransform(index, pdf);
}

bool VoiceConverter::ConvertAperiodicity(int pdf_id, int state, const std::string& /*model_name*/,
                                         std::vector<OneDimPdf>* pdf) {
  if (transforms_ == nullptr) return true;
  if (transforms_->has_frequency_warp_weight()) {
    // The global transform is used even when local ones exist, since those are chosen by a
    // mel-cepstral mean that this pdf does not have.
    const FrequencyWarpAndWeightTransform& global = transforms_->frequency_warp_weight().global();
    Eigen::MatrixXd mean, variance, transformed_mean, transformed_variance;
    SOFT_CHECK(CopyPdfToMatrices(*pdf, &mean, &variance), false);
    SOFT_CHECK(odfww_voice_converter_.ConvertAperiodicities(global, mean, variance,
                                                            &transformed_mean,
                                                            &transformed_variance),
               false);
    SOFT_CHECK(CopyMatricesToPdf( transformed_mean, transformed_variance, pdf), false);
    return true;
  }
  const int index = class_mapping_ == nullptr
                        ? -1
                        : class_mapping_->LookupTransform(transforms_->hmm_xforms(), kModelMe,
                                                          state, -1, pdf_id);
  if (index < 0) {
    SONEL_ERROR("Failed to find mixed excitation transform (state: %d, pdf ID: %d)!", state,
                pdf_id);
    return false;
  }
  return ApplyLinearTransform(index, pdf);
}

bool VoiceConverter::ConvertF0(int pdf_id, int state, const std::string& /*model_name*/,
                               F0Pdf* f0_pdf) {
  if (transforms_ == nullptr) return true;
  std::vector<OneDimPdf>& gaussians = f0_pdf->dimensions;
  if (transforms_->has_frequency_warp_weight()) {
    Eigen::MatrixXd mean, variance;
    SOFT_CHECK(CopyPdfToMatrices(gaussians, &mean, &variance), false);
    // Only the means are shifted; the variances pass through the matrices unchanged.
    SOFT_CHECK(odfww_voice_converter_.ConvertF0( transforms_->frequency_warp_weight().prosody(),
                                                &mean),
               false);
    SOFT_CHECK(CopyMatricesToPdf(mean, variance, &gaussians), false);
    return true;
  }
  for (int i = 0; i < static_cast<int>(gaussians.size()); ++i) {
    // Each Gaussian is looked up under its own stream number: Gaussians 0, 1 and 2 use streams 3,
    // 4 and 5.
    const int stream = i + 3;
    const int index = class_mapping_ == nullptr
                          ? -1
                          : class_mapping_->LookupTransform(transforms_->hmm_xforms(), kModelLf0,
                                                            state, stream, pdf_id);
    if (index < 0) {
      SONEL_ERROR("Failed to find F0 transform (state: %d, stream: %d, pdf ID: %d)!", state,
                  stream, pdf_id);
      return false;
    }
    // Wrapped as a one-dimensional pdf, so the selected transform must have block sizes adding up
    // to 1 and a single bias value. Results are stored one by one, so on false earlier Gaussians
    // may already be converted.
    std::vector<OneDimPdf> one(1, gaussians[i]);
    if (!ApplyLinearTransform(index, &one)) {
      SONEL_ERROR("Failed to apply transform to LF0 stream %d", i);
      return false;
    }
    gaussians[i] = one[0];
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
