#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"

#include <algorithm>
#include <cmath>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

namespace {

// Below this variance a trajectory is taken as flat: scaling it to the GV
// variance would divide by (almost) zero.
constexpr float kMinGvVariance = 1e-10f;

// Floats of GV scratch of a stream: R x, R d, a copy of the band of R (the
// solve factorises R in place; the GV steps need it as it was) and the
// lowest and highest value the GV may give each frame.
size_t GvScratchSize(int frames, int band_width) {
  return (4 + static_cast<size_t>(std::max(band_width, 0))) * static_cast<size_t>(frames);
}

// Where the limits of the frames lie in the GV scratch.
float* LowestValues(MlParameterStream* stream) {
  return stream->gv_scratch.data() +
         (2 + static_cast<size_t>(stream->matrices.band_stride)) * stream->num_frames;
}
float* HighestValues(MlParameterStream* stream) {
  return LowestValues(stream) + stream->num_frames;
}

// Whether frame t of the stream counts in its utterance variance.
bool InVariance(const MlParameterStream& stream, int t) {
  const BitVector* pauses = stream.gv.pauses;
  const uint32_t frame = static_cast<uint32_t>(t + stream.gv.first_frame);
  return pauses == nullptr || frame >= pauses->size() || !pauses->test(frame);
}

// Mean and variance (divided by their number) of the frames of x that
// count in the variance; their number into *count.
// The frames of the sentence before the rows that the variance of
// dimension m takes in (GlobalVarianceParameters::history): count, sum and
// sum of squares, all 0 without a history.
struct Prior {
  double count = 0, sum = 0, squares = 0;
};
Prior PriorOf(const GvHistory* history, int m) {
  Prior prior;
  if (history == nullptr || static_cast<size_t>(m) >= history->sum.size()) return prior;
  prior.count = history->count[m];
  prior.sum = history->sum[m];
  prior.squares = history->squares[m];
  return prior;
}
// The squared deviations from `mu` of the prior's frames.
double PriorSquares(const Prior& prior, double mu) {
  return prior.squares - 2.0 * mu * prior.sum + prior.count * mu * mu;
}

void MeanAndVariance(const MlParameterStream& stream, int m, const float* x, float* mean,
                     float* variance, int* count) {
  const Prior prior = PriorOf(stream.gv.ml_history, m);
  float sum = 0;
  int n = 0;
  for (int t = 0; t < stream.num_frames; ++t) {
    if (!InVariance(stream, t)) continue;
    sum += x[t];
    ++n;
  }
  *count = n;
  if (n == 0) {
    *mean = *variance = 0;
    return;
  }
  if (prior.count > 0) {
    // The rows and the frames before them together.
    const double total = prior.count + n;
    const double mu = (prior.sum + sum) / total;
    double squares = PriorSquares(prior, mu);
    for (int t = 0; t < stream.num_frames; ++t) {
      if (InVariance(stream, t)) squares += (x[t] - mu) * (x[t] - mu);
    }
    *mean = static_cast<float>(mu);
    *variance = static_cast<float>(std::max(squares, 0.0) / total);
    return;
  }
  const float mu = sum / static_cast<float>(n);
  float squares = 0;
  for (int t = 0; t < stream.num_frames; ++t) {
    if (InVariance(stream, t)) squares += (x[t] - mu) * (x[t] - mu);
  }
  *mean = mu;
  *variance = squares / static_cast<float>(n);
}

// A stream on which EstimateSize never ran has no band (and no work area):
// refused before the normal equations would touch its arrays.
bool HasBand(const MlParameterStream& stream) {
  if (stream.band_width > 0) return true;
  SONEL_ERROR("bad band diagonal width (%d)", stream.band_width);
  return false;
}

// In-place LDL^T factorisation of the band matrix.
bool Factorize(MlParameterStream* stream) {
  const int width = stream->band_width;
  const int frames = stream->num_frames;
  if (!HasBand(*stream)) return false;
  float* wuw = stream->matrices.wuw;
  const int stride = stream->matrices.band_stride;
  auto at = [wuw, stride](int t, int k) -> float& { return wuw[t * stride + k]; };
  for (int t = 0; t < frames; ++t) {
    for (int i = 1; i < width && i <= t; ++i) {
      at(t, 0) -= at(t - i, i) * at(t - i, i) * at(t - i, 0);
    }
    if (at(t, 0) <= 0.0f) {
      SONEL_ERROR("Matrix not positive definite (%f <= 0.0)", at(t, 0));
      return false;
    }
    for (int i = 1; i < width && i < frames - t; ++i) {
      for (int j = 1; i + j < width && j <= t; ++j) {
        at(t, i) -= at(t - j, j) * at(t - j, i + j) * at(t - j, 0);
      }
      at(t, i) /= at(t, 0);
    }
  }
  return true;
}

// Solves the factorised system for `rhs` into `out` (may be the same).
void Solve(const MlParameterStream& stream, const float* rhs, float* out) {
  const int width = stream.band_width;
  const int frames = stream.num_frames;
  const float* wuw = stream.matrices.wuw;
  const int stride = stream.matrices.band_stride;
  for (int t = 0; t < frames; ++t) {
    float value = rhs[t];
    for (int i = 1; i < width && i <= t; ++i) value -= wuw[(t - i) * stride + i] * out[t - i];
    out[t] = value;
  }
  for (int t = frames - 1; t >= 0; --t) {
    float value = out[t] / wuw[t * stride];
    for (int i = 1; i < width && t + i < frames; ++i) value -= wuw[t * stride + i] * out[t + i];
    out[t] = value;
  }
}

// The terms of a row whose frames t + j and t + k all lie inside the
// utterance, in the order the rows add them; the row's zero coefficients
// are left out as every row leaves them out.
void InteriorTerms(const DynamicWindow& windows, int width, std::vector<MlNormalTerm>* terms,
                   std::vector<MlNormalEntry>* entries) {
  terms->clear();
  entries->clear();
  for (int d = 0; d < windows.num_windows(); ++d) {
    const int left = windows.left_offset(d);
    const int right = windows.right_offset(d);
    for (int j = left; j <= right; ++j) {
      if (-j < left || -j > right + 1) continue;
      const float coef = windows.coefficient(d, -j);
      if (coef == 0.0f) continue;
      MlNormalTerm term;
      term.d = d;
      term.j = j;
      term.coef = coef;
      term.first_entry = static_cast<int>(entries->size());
      for (int k = 0; k < width; ++k) {
        const int offset = k - j;
        if (offset > right || offset < left) continue;
        const float other = windows.coefficient(d, offset);
        if (other != 0.0f) entries->push_back({k, other});
      }
      term.end_entry = static_cast<int>(entries->size());
      terms->push_back(term);
    }
  }
}

// Fills wuw and wum with the normal equations of dimension m.
void BuildNormalEquations(MlParameterStream* stream, int m) {
  const int frames = stream->num_frames;
  const int width = stream->band_width;
  const int statics = stream->static_size;
  const DynamicWindow& windows = *stream->windows;
  MlAlgoMatrixStructures& mat = stream->matrices;
  // Rows whose windows reach past either end check every frame; the others
  // take the terms worked out once.
  const int reach = std::max(std::max(-windows.min_offset(), windows.max_offset()), width - 1);
  std::vector<MlNormalTerm>& terms = stream->normal_terms;
  std::vector<MlNormalEntry>& entries = stream->normal_entries;
  InteriorTerms(windows, width, &terms, &entries);
  for (int t = 0; t < frames; ++t) {
    float* row = mat.wuw + t * mat.band_stride;
    for (int k = 0; k < width; ++k) row[k] = 0;
    float wum = 0;
    if (t >= reach && t + reach < frames) {
      for (const MlNormalTerm& term : terms) {
        const int index = term.d * statics + m;
        const float u = term.coef * mat.precisions[(t + term.j) * mat.precision_stride + index];
        wum += u * mat.means[(t + term.j) * mat.mean_stride + index];
        for (int e = term.first_entry; e < term.end_entry; ++e) {
          row[entries[e].k] += u * entries[e].other;
        }
      }
      mat.wum[t] = wum;
      continue;
    }
    for (int d = 0; d < windows.num_windows(); ++d) {
      const int left = windows.left_offset(d);
      const int right = windows.right_offset(d);
      for (int j = left; j <= right; ++j) {
        if (t + j < 0 || t + j >= frames) continue;
        if (stream->only_whole_windows && d > 0 &&
            (t + j + left < 0 || t + j + right >= frames)) {
          continue;
        }
        if (-j < left || -j > right + 1) continue;
        const float coef = windows.coefficient(d, -j);
        if (coef == 0.0f) continue;
        const int index = d * statics + m;
        const float u = coef * mat.precisions[(t + j) * mat.precision_stride + index];
        wum += u * mat.means[(t + j) * mat.mean_stride + index];
        for (int k = 0; k < width && t + k < frames; ++k) {
          const int offset = k - j;
          if (offset > right || offset < left) continue;
          const float other = windows.coefficient(d, offset);
          if (other != 0.0f) row[k] += u * other;
        }
      }
    }
    mat.wum[t] = wum;
  }
}

// Row t of R x; kInterior: row t has all of its band inside the matrix
// (the terms are added in the same order either way).
template <bool kInterior>
inline float BandRow(const float* wuw, int stride, int width, int frames, const float* x,
                     int t) {
  float value = wuw[t * stride] * x[t];
  for (int i = 1; i < width; ++i) {
    if (kInterior || t + i < frames) value += wuw[t * stride + i] * x[t + i];
    if (kInterior || t >= i) value += wuw[(t - i) * stride + i] * x[t - i];
  }
  return value;
}

// out = R x with the full symmetric band matrix of wuw (unfactorised).
void BandProduct(const MlParameterStream& stream, const float* x, float* out) {
  const int width = stream.band_width;
  const int frames = stream.num_frames;
  const float* wuw = stream.matrices.wuw;
  const int stride = stream.matrices.band_stride;
  const int first = std::min(width - 1, frames);
  const int last = std::max(first, frames - (width - 1));
  for (int t = 0; t < first; ++t) out[t] = BandRow<false>(wuw, stride, width, frames, x, t);
  for (int t = first; t < last; ++t) out[t] = BandRow<true>(wuw, stride, width, frames, x, t);
  for (int t = last; t < frames; ++t) out[t] = BandRow<false>(wuw, stride, width, frames, x, t);
}

// The objective the GV steps raise, of a trajectory of dimension m: the
// HMM log-likelihood term w x'(r - R x / 2), w = 1 / (windows x frames),
// plus the GV log-likelihood -p (v - g)^2 / 2 of the trajectory's variance v
// (both without their constants). Along a direction d the trajectory
// x + s d has an objective that is a polynomial in s: `GvLine` holds its
// coefficients, so that trying a step length costs no pass over the frames.
struct GvLine {
  double hmm = 0;                 // w x'(r - R x / 2)
  double slope = 0;               // w d'(r - R x)
  double curvature = 0;           // w d' R d
  double variance = 0;            // v(x)
  double covariance = 0;          // cov(x, d)
  double direction_variance = 0;  // v(d)
  double p = 0, g = 0;

  double At(double s) const {
    const double v = variance + 2.0 * s * covariance + s * s * direction_variance;
    return hmm + s * slope - 0.5 * s * s * curvature - 0.5 * p * (v - g) * (v - g);
  }
};

// A step that raises the objective by less than this share of its size
// (plus this much) ends the steps.
constexpr double kGvMinImprovement = 1e-7;
// A step that would lower the objective is halved at most this often;
// when none of them climbs, the steps end.
constexpr int kGvMaxHalvings = 20;
// The first step's length, as a share of the curvature-scaled gradient;
// a step taken at its full length lets the next one grow by kGvStepGrowth.
constexpr double kGvFirstStep = 0.1;
constexpr double kGvStepGrowth = 1.2;

// The lowest and highest value the GV may give each frame of
// gv.trajectory, which holds the ML trajectory: the utterance mean `mean`
// less and plus kMaxGvDeviations standard deviations of the variance
// `target` the GV asks for, or the frame's ML value where that lies further
// out (a frame the ML trajectory already has beyond the limit goes no
// further out).
void SetFrameLimits(MlParameterStream* stream, float mean, double target) {
  const float reach = kMaxGvDeviations * static_cast<float>(std::sqrt(target));
  const float* x = stream->gv.trajectory;
  float* lowest = LowestValues(stream);
  float* highest = HighestValues(stream);
  for (int t = 0; t < stream->num_frames; ++t) {
    lowest[t] = std::min(mean - reach, x[t]);
    highest[t] = std::max(mean + reach, x[t]);
  }
}

// Brings every frame of gv.trajectory back within its limits; true when
// any moved.
bool KeepWithinFrameLimits(MlParameterStream* stream) {
  const float* lowest = LowestValues(stream);
  const float* highest = HighestValues(stream);
  float* x = stream->gv.trajectory;
  bool moved = false;
  for (int t = 0; t < stream->num_frames; ++t) {
    const float kept = std::min(std::max(x[t], lowest[t]), highest[t]);
    moved |= kept != x[t];
    x[t] = kept;
  }
  return moved;
}

// The share of its GV means that the GV asks of an utterance (see
// kMinGvShare): 1, or share / kMinGvShare below it. `column(m)` copies the
// ML trajectory of dimension m into gv.trajectory.
template <typename IsGvDimension, typename Column>
double UtteranceGvTargetShare(MlParameterStream* stream, IsGvDimension is_gv_dimension,
                              Column column) {
  double variance = 0, expected = 0;
  for (int m = 0; m < stream->static_size; ++m) {
    if (!is_gv_dimension(m)) continue;
    column(m);
    float mu = 0, v = 0;
    int counted = 0;
    MeanAndVariance(*stream, m, stream->gv.trajectory, &mu, &v, &counted);
    if (counted == 0 || !(stream->gv.gv_mean[m] > 0)) continue;
    variance += v;
    expected += stream->gv.gv_mean[m];
  }
  return GvTargetShare(variance, expected);
}

// The GV scaling and steps of dimension m on gv.trajectory, which holds the
// ML trajectory. False when the trajectory cannot be scaled (flat, or a GV
// mean that is not positive): the dimension keeps its ML values.
//
// After scaling the trajectory to the GV variance, each step moves it along
// the gradient of the objective divided frame by frame by a positive
// curvature: the diagonal of the negative Hessian, w R_tt + 4 p (x_t -
// mu)^2 / T^2 + 2 p (T - 1) (v - g) / T^2, with the last term left out
// where it is negative (variance below the GV mean), so that the direction
// always climbs and never divides by a curvature near 0. A step that would
// lower the objective is halved until it does not (refused when no halving
// does, which ends the steps); one taken at its full length lets the next
// grow. The steps end after max_steps, or once one gains less than
// kGvMinImprovement of the objective. Few steps from the scaled trajectory
// keep it near the GV variance: the objective's own maximum can lend single
// frames spectra sharper than the synthesis filter renders.
bool ApplyGlobalVariance(MlParameterStream* stream, int m, double target_share) {
  const int frames = stream->num_frames;
  float* x = stream->gv.trajectory;
  float mu_f = 0, v_f = 0;
  int counted = 0;
  MeanAndVariance(*stream, m, x, &mu_f, &v_f, &counted);
  const double g = stream->gv.gv_mean[m] * target_share;
  const double p = stream->gv.gv_precision[m];
  if (counted == 0 || !(v_f > kMinGvVariance) || !(g > 0)) return false;
  const float ratio = static_cast<float>(std::sqrt(g / v_f));
  // Raising the variance may not take a frame past its limits (a GV that
  // lowers it draws the frames towards the utterance mean instead).
  const bool limited = g > v_f;
  if (limited) SetFrameLimits(stream, mu_f, g);
  for (int t = 0; t < frames; ++t) {
    if (InVariance(*stream, t)) x[t] = mu_f + (x[t] - mu_f) * ratio;
  }
  if (limited) KeepWithinFrameLimits(stream);
  // A negative GV precision has no maximum to climb to.
  if (stream->gv.max_steps == 0 || !(p >= 0)) return true;

  // R as it was before the solve factorised it (Run kept a copy; wum is
  // left alone by the solve).
  const size_t band = static_cast<size_t>(frames) * stream->matrices.band_stride;
  float* saved = stream->gv_scratch.data() + 2 * static_cast<size_t>(frames);
  std::copy(saved, saved + band, stream->matrices.wuw);
  const float* wuw = stream->matrices.wuw;
  const int stride = stream->matrices.band_stride;
  const float* wum = stream->matrices.wum;
  float* direction = stream->matrices.work;
  // R x and R d: the product of the trajectory is kept up to date from
  // that of each step, so a step costs one band product.
  float* rx = stream->gv_scratch.data();
  float* rd = rx + frames;
  BandProduct(*stream, x, rx);
  // n counts the frames of the variance; the HMM term's weight follows
  // them too, so that the balance of the two terms does not move with the
  // length of the pauses.
  // With a history, its frames count in the variance (and in the HMM
  // term's weight) as they are, fixed: the steps move the rows alone.
  const Prior prior = PriorOf(stream->gv.history, m);
  const double n = static_cast<double>(counted) + prior.count;
  const double w = 1.0 / (static_cast<double>(stream->windows->num_windows()) * n);
  double step = kGvFirstStep;
  for (unsigned iteration = 0; iteration < stream->gv.max_steps; ++iteration) {
    double sum = prior.sum;
    for (int t = 0; t < frames; ++t) {
      if (InVariance(*stream, t)) sum += x[t];
    }
    const double mu = sum / n;
    double squares = PriorSquares(prior, mu);
    for (int t = 0; t < frames; ++t) {
      if (InVariance(*stream, t)) squares += (x[t] - mu) * (x[t] - mu);
    }
    const double v = std::max(squares, 0.0) / n;
    const double dv = -2.0 * p * (v - g) / n;  // GV term's gradient: dv (x_t - mu)
    const double spread = std::max(0.0, 2.0 * p * (n - 1.0) * (v - g) / (n * n));
    GvLine line;
    line.p = p;
    line.g = g;
    line.variance = v;
    double direction_sum = 0;
    for (int t = 0; t < frames; ++t) {
      const bool counts = InVariance(*stream, t);
      const double deviation = x[t] - mu;
      double gradient = w * (wum[t] - rx[t]);
      double curvature = w * wuw[t * stride];
      if (counts) {
        gradient += dv * deviation;
        curvature = w * wuw[t * stride] + spread + 4.0 * p * deviation * deviation / (n * n);
      }
      direction[t] = static_cast<float>(gradient / curvature);
      line.hmm += w * x[t] * (wum[t] - 0.5 * rx[t]);
      if (counts) direction_sum += direction[t];
    }
    BandProduct(*stream, direction, rd);
    const double direction_mean = direction_sum / n;
    double direction_squares = 0, cross = 0;
    for (int t = 0; t < frames; ++t) {
      line.slope += w * direction[t] * (wum[t] - rx[t]);
      line.curvature += w * direction[t] * rd[t];
      if (!InVariance(*stream, t)) continue;
      const double centred = direction[t] - direction_mean;
      direction_squares += centred * centred;
      cross += (x[t] - mu) * centred;
    }
    // The history's frames do not move: their direction is 0.
    direction_squares += prior.count * direction_mean * direction_mean;
    cross -= direction_mean * (prior.sum - prior.count * mu);
    line.direction_variance = direction_squares / n;
    line.covariance = cross / n;
    const double current = line.At(0.0);
    int halvings = 0;
    while (!(line.At(step) >= current) && halvings < kGvMaxHalvings) {
      step *= 0.5;
      ++halvings;
    }
    const double gain = line.At(step) - current;
    if (!(gain >= 0)) break;  // no step along the direction climbs
    const float s = static_cast<float>(step);
    for (int t = 0; t < frames; ++t) {
      x[t] += s * direction[t];
      rx[t] += s * rd[t];
    }
    if (limited && KeepWithinFrameLimits(stream)) BandProduct(*stream, x, rx);
    if (gain < kGvMinImprovement * (1.0 + std::fabs(current))) break;
    if (halvings == 0) step *= kGvStepGrowth;
  }
  return true;
}

}  // namespace

double GvTargetShare(double variance, double expected) {
  if (!(expected > 0)) return 1.0;
  const double share = variance / expected;
  return share < kMinGvShare ? share / kMinGvShare : 1.0;
}

void MlParameterStream::EstimateSize(int frames, int vectors, int statics,
                                     const gv::Model* gv_model) {
  band_width = vectors == statics ? 1 : 2 * windows->max_width() + 1;
  size = 2 * frames * vectors + frames * band_width + 2 * frames + frames * statics;
  if (gv_model != nullptr) size += frames + 2 * statics;
}

void MlParameterStream::Initialize(float* buffer, const gv::Model* gv_model) {
  const int frames = num_frames;
  float* next = buffer;
  auto take = [&next](int count) {
    float* region = next;
    next += count;
    return region;
  };
  matrices.means = take(frames * vector_size);
  matrices.mean_stride = vector_size;
  matrices.precisions = take(frames * vector_size);
  matrices.precision_stride = vector_size;
  matrices.wuw = take(frames * band_width);
  matrices.band_stride = band_width;
  matrices.work = take(frames);
  matrices.wum = take(frames);
  parameters = take(frames * static_size);
  parameter_stride = static_size;
  if (gv_model == nullptr) return;
  gv.trajectory = take(frames);
  gv.gv_mean = take(static_size);
  gv.gv_precision = take(static_size);
  gv_scratch.assign(GvScratchSize(frames, band_width), 0.0f);
  for (int i = 0; i < static_size && i < static_cast<int>(gv_model->dimension()); ++i) {
    gv.gv_mean[i] = static_cast<float>(gv_model->mean()[i]);
    gv.gv_precision[i] = static_cast<float>(gv_model->variance()[i]);
  }
}

bool MlParameterGenerator::Run(MlParameterStream* stream, bool use_gv, bool gv_on_first_dimension,
                               const BitVector* gv_frames) const {
  const int frames = stream->num_frames;
  float* work = stream->matrices.work;
  if (!HasBand(*stream)) return false;
  // A weight of 0 would blend nothing in: the GV work is skipped.
  const bool gv_stream = use_gv && stream->gv.trajectory != nullptr && frames > 0 &&
                         stream->gv.gv_weight != 0.0f;
  auto gv_dimension = [&](int m) { return gv_stream && (m > 0 || gv_on_first_dimension); };
  for (int m = 0; m < stream->static_size; ++m) {
    // A dimension of a window takes a fraction of a millisecond: a cancel
    // is seen before each.
    if (mirel::Cancelled()) return false;
    BuildNormalEquations(stream, m);
    if (!Factorize(stream)) return false;
    Solve(*stream, stream->matrices.wum, work);
    for (int t = 0; t < frames; ++t) stream->parameters[t * stream->parameter_stride + m] = work[t];
    GvHistory* record = stream->gv.ml_record;
    if (record != nullptr && static_cast<size_t>(m) < record->sum.size()) {
      for (int t = 0; t < std::min(stream->gv.ml_record_rows, frames); ++t) {
        if (InVariance(*stream, t)) record->Add(m, work[t]);
      }
    }
  }
  if (!gv_stream) return true;
  float* x = stream->gv.trajectory;
  auto column = [&](int m) {
    for (int t = 0; t < frames; ++t) x[t] = stream->parameters[t * stream->parameter_stride + m];
  };
  const double share = UtteranceGvTargetShare(stream, gv_dimension, column);
  for (int m = 0; m < stream->static_size; ++m) {
    if (!gv_dimension(m)) continue;
    if (mirel::Cancelled()) return false;
    // The GV steps need R itself, which the solve factorised: built again.
    BuildNormalEquations(stream, m);
    const size_t band = static_cast<size_t>(frames) * stream->matrices.band_stride;
    const size_t scratch = GvScratchSize(frames, stream->matrices.band_stride);
    if (stream->gv_scratch.size() < scratch) stream->gv_scratch.resize(scratch);
    std::copy(stream->matrices.wuw, stream->matrices.wuw + band,
              stream->gv_scratch.data() + 2 * static_cast<size_t>(frames));
    column(m);
    if (!ApplyGlobalVariance(stream, m, share)) continue;
    for (int t = 0; t < frames; ++t) {
      const uint32_t frame = static_cast<uint32_t>(t + stream->gv.first_frame);
      if (gv_frames != nullptr && (frame >= gv_frames->size() || !gv_frames->test(frame))) {
        continue;
      }
      float& value = stream->parameters[t * stream->parameter_stride + m];
      value += (x[t] - value) * stream->gv.gv_weight;
    }
  }
  return true;
}

bool MlParameterGenerator::AccMge(MlParameterStream* stream,
                                  const std::vector<std::vector<float>>& target,
                                  std::vector<std::vector<float>>* out_error_gradient,
                                  std::vector<std::vector<float>>* out_trajectory) const {
  const int frames = stream->num_frames;
  const int statics = stream->static_size;
  if (!HasBand(*stream)) return false;
  if (static_cast<int>(target.size()) < frames) {
    SONEL_ERROR("Target has %d frames, the stream %d", static_cast<int>(target.size()), frames);
    return false;
  }
  out_error_gradient->assign(statics, {});
  out_trajectory->assign(statics, {});
  const DynamicWindow& windows = *stream->windows;
  const int num_windows = windows.num_windows();
  auto windowed = [&](const std::vector<float>& x, std::vector<float>* out) {
    out->assign(static_cast<size_t>(frames) * num_windows, 0.0f);
    for (int t = 0; t < frames; ++t) {
      for (int d = 0; d < num_windows; ++d) {
        float value = 0;
        for (int j = windows.left_offset(d); j <= windows.right_offset(d); ++j) {
          if (t + j >= 0 && t + j < frames) value += windows.coefficient(d, j) * x[t + j];
        }
        (*out)[d + t * num_windows] = value;
      }
    }
  };
  std::vector<float> trajectory(frames), error(frames);
  for (int m = 0; m < statics; ++m) {
    BuildNormalEquations(stream, m);
    if (!Factorize(stream)) return false;
    Solve(*stream, stream->matrices.wum, trajectory.data());
    for (int t = 0; t < frames; ++t) {
      const float wanted = m < static_cast<int>(target[t].size()) ? target[t][m] : 0.0f;
      error[t] = trajectory[t] - wanted;
    }
    Solve(*stream, error.data(), error.data());
    windowed(error, &(*out_error_gradient)[m]);
    windowed(trajectory, &(*out_trajectory)[m]);
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
