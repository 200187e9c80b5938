/*
 * Builds matrices that move a spectral envelope along the frequency axis by a piecewise-linear
 * map. The mel-cepstral class samples the cosine series at the source frequency behind each target
 * bin and refits coefficients with a least-squares matrix prepared in Initialize. The band class
 * instead moves band edges forward from source to target and averages the moved bands over the
 * fixed ones. In both, Initialize must succeed first, and the overload taking one factor only
 * builds knots and calls the overload taking lists.
 */
#include "speech/sonel/engine/dsp/frequency_warping/piecewise_linear_frequency_warping.h"

#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/interpolator.h"
#include "speech/sonel/engine/dsp/core/numeric_utils.h"
#include "speech/sonel/engine/dsp/frequency_warping/mcep_power.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/sonel/engine/hmm/dsp/allpass_warped_frequency.h"

namespace speech {
namespace sonel {
namespace {

using LinearInterpolator = sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>>;

constexpr float kPi = 3.14159265f;
// Keeps the outer knots of the uniform mel-cepstral warps just inside 0 and pi, so they don't
// coincide with the end knots WarpedCosines adds.
constexpr float kEdge = 1e-5f;

bool SameLength(const std::vector<float>& source_freq, const std::vector<float>& target_freq) {
  if (source_freq.size() == target_freq.size()) return true;
  SONEL_ERROR("source frequencies size (%d) != target frequencies size (%d)",
              static_cast<int>(source_freq.size()), static_cast<int>(target_freq.size()));
  return false;
}

}  // namespace

bool McepTransformPiecewiseLinearFrequencyWarping::Initialize(int order, int bins, float alpha) {
  SOFT_CHECK_GE(order, 0, false);
  // With fewer bins than coefficients the normal matrix below would be singular and have no
  // inverse.
  SOFT_CHECK_GE(bins, order + 1, false);
  SOFT_CHECK(std::fabs(alpha) < 1.0f, false);
  const double a = alpha;
  Eigen::MatrixXd c(bins, order + 1);
  Eigen::VectorXd d(bins);
  for (int k = 0; k < bins; ++k) {
    // Bin centres, so neither 0 nor pi is sampled. WarpedCosines must use the same grid, or the
    // identity map would no longer give the identity matrix.
    const float w = static_cast<float>((k + 0.5) * M_PI / bins);
    const double warped = AllpassWarpedFrequency(w, alpha);
    for (int m = 0; m <= order; ++m) c(k, m) = std::cos(m * warped);
    d(k) = (1 - a * a) / ((1 + a * a) - 2 * a * std::cos(static_cast<double>(w)));
  }
  const Eigen::MatrixXd ctd = c.transpose() * d.asDiagonal();
  const Eigen::MatrixXd normal = ctd * c;
  analysis_ = (normal.partialPivLu().inverse() * ctd).cast<float>();
  // Members change only after all checks have passed, so a refused call leaves an earlier setup
  // usable.
  order_ = order;
  bins_ = bins;
  alpha_ = alpha;
  initialized_ = true;
  return true;
}

bool McepTransformPiecewiseLinearFrequencyWarping::WarpedCosines(
    const std::vector<float>& source_freq, const std::vector<float>& target_freq,
    Eigen::MatrixXf* cosines) const {
  SOFT_CHECK(initialized_, false);
  if (!SameLength(source_freq, target_freq)) return false;
  // Knots from target to source frequency: the envelope of a target bin is
  // taken from the source frequency it maps to.
  std::vector<float> target = {0.0f};
  std::vector<float> source = {0.0f};
  target.insert(target.end(), target_freq.begin(), target_freq.end());
  source.insert(source.end(), source_freq.begin(), source_freq.end());
  target.push_back(kPi);
  source.push_back(kPi);
  // The target frequencies are the x axis, so it is they that must increase strictly. With source
  // 1.0 and target 0.8, the bin at w = 0.4 reads the source envelope at 0.5.
  LinearInterpolator to_source;
  if (!to_source.Initialize(target, source)) {
    SONEL_ERROR("target frequencies must increase strictly between 0 and pi");
    return false;
  }
  cosines->resize(bins_, order_ + 1);
  for (int k = 0; k < bins_; ++k) {
    const float w = static_cast<float>((k + 0.5) * M_PI / bins_);
    // The piecewise-linear map acts on the unwarped frequency first and the all-pass warping
    // follows, because knots are given in plain radians.
    const double warped = AllpassWarpedFrequency(to_source.Interpolate(w), alpha_);
    for (int m = 0; m <= order_; ++m) (*cosines)(k, m) = static_cast<float>(std::cos(m * warped));
  }
  return true;
}

bool McepTransformPiecewiseLinearFrequencyWarping::ComputeTransformMatrix(
    const std::vector<float>& source_freq, const std::vector<float>& target_freq,
    Eigen::MatrixXf* transform) const {
  Eigen::MatrixXf cosines;
  // The cosines turn coefficients into the moved log spectrum and the analysis matrix fits
  // coefficients to it, so their product maps coefficients straight to coefficients.
  if (!WarpedCosines(source_freq, target_freq, &cosines)) return false;
  *transform = analysis_ * cosines;
  return true;
}

// Moves source frequency w to factor * w. A factor of 0.8 pairs source pi with target 2.513, and
// target bins above that read the source close to pi. A factor of 1.25 pairs source 2.513 with
// target pi, and the source above it is squeezed into the last 1e-5 rad.
bool McepTransformPiecewiseLinearFrequencyWarping::ComputeTransformMatrix(
    float frequency_warping_factor, Eigen::MatrixXf* transform) const {
  SOFT_CHECK_GT(frequency_warping_factor, 0.25f, false);
  SOFT_CHECK_LT(frequency_warping_factor, 3.0f, false);
  std::vector<float> source = {kEdge};
  std::vector<float> target = {kEdge};
  if (frequency_warping_factor <= 1.0f) {
    source.push_back(3.1415827f);
    target.push_back(frequency_warping_factor * kPi - kEdge);
  } else {
    source.push_back(kPi / frequency_warping_factor - kEdge);
    target.push_back(3.1415827f);
  }
  if (!ComputeTransformMatrix(source, target, transform)) {
    SONEL_INFO("Cannot construct Transform matrix for freq warp factor = %f",
               frequency_warping_factor);
    return false;
  }
  return true;
}

bool McepTransformPiecewiseLinearFrequencyWarping::Transform(
    const std::vector<float>& source_freq, const std::vector<float>& target_freq,
    bool remove_preemphasis, bool keep_power, const std::vector<float>& mcep_in,
    std::vector<float>* mcep_out) const {
  SOFT_CHECK(initialized_, false);
  SOFT_CHECK_EQ(static_cast<int>(mcep_in.size()), order_ + 1, false);
  Eigen::MatrixXf cosines;
  if (!WarpedCosines(source_freq, target_freq, &cosines)) return false;
  std::vector<float> preemphasis;
  // A copy, so subtracting the tilt leaves mcep_in as it was for the power comparison.
  Eigen::VectorXf c = Eigen::Map<const Eigen::VectorXf>(mcep_in.data(), order_ + 1);
  if (remove_preemphasis) {
    const float beta = EstimateMcepPreemphasisFactor(alpha_, mcep_in);
    McepPreemphasis(alpha_, beta, order_ + 1, &preemphasis);
    // The tilt is taken out before warping and put back unwarped afterwards, so only the remaining
    // envelope moves along the frequency axis.
    c -= Eigen::Map<const Eigen::VectorXf>(preemphasis.data(), order_ + 1);
  }
  // The parentheses make this two matrix-vector products; without them the full transform matrix
  // would be computed for a single cepstrum.
  const Eigen::VectorXf warped = analysis_ * (cosines * c);
  mcep_out->assign(warped.data(), warped.data() + order_ + 1);
  if (remove_preemphasis) {
    for (int i = 0; i <= order_; ++i) (*mcep_out)[i] += preemphasis[i];
  }
  if (keep_power) {
    float ratio = 0;
    // mcep_in is read again after mcep_out was written, so the two must be different vectors here.
    // A failure from this point on leaves mcep_out already replaced.
    if (!McepPowerRatio(alpha_, mcep_in, *mcep_out, &ratio)) return false;
    // The logarithm below needs a positive ratio. Adding g to c_0 raises the log spectrum by g
    // everywhere and the power by e^(2g), hence the half: a ratio of 4 adds 0.693.
    if (!(ratio > 0)) return false;
    (*mcep_out)[0] += 0.5f * std::log(ratio);
  }
  return true;
}

bool BandApTransformPiecewiseLinearFrequencyWarping::Initialize(int bins, int sampling_rate) {
  SOFT_CHECK_GT(bins, 0, false);
  dsp::me::ApBands bands(sampling_rate);
  SOFT_CHECK(bands.Init(false), false);
  const int num_bands = static_cast<int>(bands.NumBands());
  // Bins per Hz, with the bins spanning 0 to half the sampling rate. 2048 bins at 16000 Hz give
  // 0.256, so a band from 1000 to 2000 Hz covers bins 256 to 511.
  const double scale = 2.0 * bins / sampling_rate;
  Eigen::MatrixXf indicator = Eigen::MatrixXf::Zero(bins, num_bands);
  std::vector<double> starts;
  std::vector<double> ends;
  for (int i = 0; i < num_bands; ++i) {
    starts.push_back(bands.Start(i));
    ends.push_back(bands.End(i));
    const int first = static_cast<int>(scale * bands.Start(i));
    const int last = std::min(bins, static_cast<int>(scale * bands.End(i)));
    for (int j = first; j < last; ++j) indicator(j, i) = 1;
    // An empty band would leave a zero on the diagonal of the normal matrix, which then could not
    // be inverted.
    if (first >= last) {
      SONEL_ERROR("%d bins leave aperiodicity band %d (%g to %g Hz) empty", bins, i,
                  bands.Start(i), bands.End(i));
      return false;
    }
  }
  // The band indicator's columns do not overlap, so B^T B is diagonal: the
  // least-squares fit is the mean of each band's bins.
  const Eigen::MatrixXd b = indicator.cast<double>();
  const Eigen::MatrixXd normal = b.transpose() * b;
  band_average_ = (normal.partialPivLu().inverse() * b.transpose()).cast<float>();
  // Stored only once every band is known to hold a bin; ComputeTransformMatrix takes a positive
  // num_bands_ as the sign of a finished setup.
  band_indicator_ = indicator;
  sampling_rate_ = sampling_rate;
  nyquist_ = sampling_rate / 2;
  num_bands_ = num_bands;
  bins_ = bins;
  starts_ = starts;
  ends_ = ends;
  return true;
}

bool BandApTransformPiecewiseLinearFrequencyWarping::ComputeTransformMatrix(
    const std::vector<float>& source_freq, const std::vector<float>& target_freq,
    Eigen::MatrixXf* transform) const {
  SOFT_CHECK(num_bands_ > 0, false);
  SOFT_CHECK(source_freq.size() == target_freq.size(), false);
  std::vector<float> source_freq_extended = {0.0f};
  std::vector<float> target_freq_extended = {0.0f};
  source_freq_extended.insert(source_freq_extended.end(), source_freq.begin(), source_freq.end());
  target_freq_extended.insert(target_freq_extended.end(), target_freq.begin(), target_freq.end());
  // The closing knot lies 1 Hz above the Nyquist frequency, so a caller's knot at the Nyquist
  // frequency itself does not collide with it.
  source_freq_extended.push_back(static_cast<float>(nyquist_ + 1));
  target_freq_extended.push_back(static_cast<float>(nyquist_ + 1));
  SOFT_CHECK(sigmod::FixDuplicateXAxisEntries( &source_freq_extended, &target_freq_extended), false);
  // Maps source to target, the opposite direction to WarpedCosines, because band edges are moved
  // here and not bins looked up. The source frequencies are therefore the axis that must increase.
  LinearInterpolator interpolator;
  SOFT_CHECK(interpolator.Initialize( source_freq_extended, target_freq_extended), false);
  const double scale = 2.0 * bins_ / sampling_rate_;
  // Bin index of a mapped frequency, kept inside 0 .. bins.
  auto bin = [&](double hz) {
    const double position = scale * interpolator.Interpolate(static_cast<float>(hz));
    // Written as a negation so that NaN also gives bin 0 and never reaches the integer conversion.
    if (!(position > 0)) return 0;
    if (position >= bins_) return bins_;
    return static_cast<int>(position);
  };
  Eigen::MatrixXf moved = Eigen::MatrixXf::Zero(bins_, num_bands_);
  for (int i = 0; i < num_bands_; ++i) {
    const int first = bin(starts_[i]);
    // The last band is extended to the top bin, so a warp that lowers frequencies leaves no
    // uncovered bins at the upper end.
    const int last = i + 1 < num_bands_ ? bin(ends_[i]) : bins_;
    // Averaging these columns over the fixed bands gives shares. With factor 0.8, 2048 bins and
    // 16000 Hz, a source band of 1000 to 2000 Hz fills bins 204 to 408; 153 of them fall among the
    // 256 bins of the same output band, a share of about 0.6.
    for (int j = first; j < last; ++j) moved(j, i) = 1;
  }
  *transform = band_average_ * moved;
  return true;
}

bool BandApTransformPiecewiseLinearFrequencyWarping::ComputeTransformMatrix(
    float frequency_warping_factor, Eigen::MatrixXf* transform) const {
  SOFT_CHECK_GT(frequency_warping_factor, 0.0f, false);
  const float nyquist = static_cast<float>(nyquist_);
  std::vector<float> original_frequencies = {kEdge};
  std::vector<float> scaled_frequencies = {kEdge};
  // Up to 1 the Nyquist frequency is the source knot and its scaled value the target: 0.8 pairs
  // 8000 with 6400 Hz. Above 1 the roles swap, 1.25 pairing 6400 with 8000 Hz, so neither knot
  // passes the Nyquist frequency.
  if (frequency_warping_factor <= 1.0f) {
    original_frequencies.push_back(nyquist - kEdge);
    scaled_frequencies.push_back(frequency_warping_factor * nyquist - kEdge);
  } else {
    original_frequencies.push_back(nyquist / frequency_warping_factor - kEdge);
    scaled_frequencies.push_back(nyquist - kEdge);
  }
  SOFT_CHECK(ComputeTransformMatrix( original_frequencies, scaled_frequencies, transform), false);
  return true;
}

}  // namespace sonel
}  // namespace speech
