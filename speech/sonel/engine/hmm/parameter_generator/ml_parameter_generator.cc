#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"

#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

namespace {

// Below this variance a trajectory is taken as flat: scaling it to the GV
// variance would divide by (almost) zero.
constexpr float kMinGvVariance = 1e-10f;

// Mean and variance (divided by T) of x[0 .. T-1].
void MeanAndVariance(const float* x, int num_frames, float* mean, float* variance) {
  float sum = 0;
  for (int t = 0; t < num_frames; ++t) sum += x[t];
  const float mu = sum / static_cast<float>(num_frames);
  float squares = 0;
  for (int t = 0; t < num_frames; ++t) squares += (x[t] - mu) * (x[t] - mu);
  *mean = mu;
  *variance = squares / static_cast<float>(num_frames);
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

// out = R x with the full symmetric band matrix of wuw (unfactorised).
void BandProduct(const MlParameterStream& stream, const float* x, float* out) {
  const int width = stream.band_width;
  const int frames = stream.num_frames;
  const float* wuw = stream.matrices.wuw;
  const int stride = stream.matrices.band_stride;
  for (int t = 0; t < frames; ++t) {
    float value = wuw[t * stride] * x[t];
    for (int i = 1; i < width; ++i) {
      if (t + i < frames) value += wuw[t * stride + i] * x[t + i];
      if (t >= i) value += wuw[(t - i) * stride + i] * x[t - i];
    }
    out[t] = value;
  }
}

// The GV scaling and gradient steps of dimension m on gv.trajectory, which
// holds the ML trajectory. False when the trajectory is flat (nothing to
// scale).
bool ApplyGlobalVariance(MlParameterStream* stream, int m) {
  const int frames = stream->num_frames;
  float* x = stream->gv.trajectory;
  float mu = 0, v = 0;
  MeanAndVariance(x, frames, &mu, &v);
  if (!(v > kMinGvVariance)) return false;
  const float g = stream->gv.gv_mean[m];
  const float p = stream->gv.gv_precision[m];
  const float ratio = std::sqrt(g / v);
  for (int t = 0; t < frames; ++t) x[t] = mu + (x[t] - mu) * ratio;
  if (stream->gv.max_steps == 0) return true;

  MlParameterGenerator::BuildNormalEquations(stream, m);
  const float* wuw = stream->matrices.wuw;
  const int stride = stream->matrices.band_stride;
  const float* wum = stream->matrices.wum;
  float* work = stream->matrices.work;
  const float num_frames = static_cast<float>(frames);
  const float w = 1.0f / (static_cast<float>(stream->windows->num_windows()) * num_frames);
  float step = 0.1f;
  double previous = 1e10;
  for (unsigned iteration = 0; iteration < stream->gv.max_steps; ++iteration) {
    MeanAndVariance(x, frames, &mu, &v);
    if (!(v > kMinGvVariance)) break;
    const double gv_objective =
        -0.5 * static_cast<double>(v) * p * (static_cast<double>(v) - 2.0 * g);
    const double dv = -2.0 * p * (static_cast<double>(v) - g) / num_frames;
    BandProduct(*stream, x, work);
    double hmm_objective = 0;
    for (int t = 0; t < frames; ++t) {
      hmm_objective += w * x[t] * (wum[t] - 0.5f * work[t]);
      const float deviation = x[t] - mu;
      const float h = -w * wuw[t * stride] -
                      (2.0f / (num_frames * num_frames)) *
                          ((num_frames - 1.0f) * p * (v - g) + 2.0f * p * deviation * deviation);
      const float gradient =
          static_cast<float>(w * (wum[t] - work[t]) + dv * deviation);
      work[t] = h != 0.0f ? gradient / h : 0.0f;
    }
    const double objective = -(hmm_objective + gv_objective);
    if (objective > previous) {
      step *= 0.5f;
    } else if (objective < previous) {
      step *= 1.2f;
    }
    // work holds gradient / curvature of the log-likelihood, whose
    // curvature is negative: the Newton step that climbs the likelihood
    // (and lowers the objective) subtracts it.
    for (int t = 0; t < frames; ++t) x[t] -= step * work[t];
    if (std::fabs(objective - previous) < 0.01) break;
    previous = objective;
  }
  return true;
}

}  // namespace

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
  for (int i = 0; i < static_size && i < static_cast<int>(gv_model->dimension()); ++i) {
    gv.gv_mean[i] = static_cast<float>(gv_model->mean()[i]);
    gv.gv_precision[i] = static_cast<float>(gv_model->variance()[i]);
  }
}

void MlParameterGenerator::BuildNormalEquations(MlParameterStream* stream, int m) {
  const int frames = stream->num_frames;
  const int width = stream->band_width;
  const int statics = stream->static_size;
  const DynamicWindow& windows = *stream->windows;
  MlAlgoMatrixStructures& mat = stream->matrices;
  for (int t = 0; t < frames; ++t) {
    float* row = mat.wuw + t * mat.band_stride;
    for (int k = 0; k < width; ++k) row[k] = 0;
    float wum = 0;
    for (int d = 0; d < windows.num_windows(); ++d) {
      const int left = windows.left_offset(d);
      const int right = windows.right_offset(d);
      for (int j = left; j <= right; ++j) {
        if (t + j < 0 || t + j >= frames) continue;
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

double MlParameterGenerator::GvObjective(const MlParameterStream& stream, int m, const float* x) {
  const int frames = stream.num_frames;
  std::vector<float> product(frames);
  BandProduct(stream, x, product.data());
  float mu = 0, v = 0;
  MeanAndVariance(x, frames, &mu, &v);
  const float w = 1.0f / (static_cast<float>(stream.windows->num_windows()) *
                          static_cast<float>(frames));
  double hmm_objective = 0;
  for (int t = 0; t < frames; ++t) {
    hmm_objective += w * x[t] * (stream.matrices.wum[t] - 0.5f * product[t]);
  }
  const double p = stream.gv.gv_precision[m];
  const double g = stream.gv.gv_mean[m];
  const double gv_objective = -0.5 * static_cast<double>(v) * p * (static_cast<double>(v) - 2.0 * g);
  return -(hmm_objective + gv_objective);
}

bool MlParameterGenerator::Run(MlParameterStream* stream, bool use_gv, bool gv_on_first_dimension,
                               const BitVector* gv_frames) const {
  const int frames = stream->num_frames;
  float* work = stream->matrices.work;
  if (!HasBand(*stream)) return false;
  for (int m = 0; m < stream->static_size; ++m) {
    BuildNormalEquations(stream, m);
    if (!Factorize(stream)) return false;
    Solve(*stream, stream->matrices.wum, work);
    for (int t = 0; t < frames; ++t) stream->parameters[t * stream->parameter_stride + m] = work[t];

    if (!use_gv || stream->gv.trajectory == nullptr || frames == 0) continue;
    if (m == 0 && !gv_on_first_dimension) continue;
    float* x = stream->gv.trajectory;
    for (int t = 0; t < frames; ++t) x[t] = stream->parameters[t * stream->parameter_stride + m];
    if (!ApplyGlobalVariance(stream, m)) continue;
    for (int t = 0; t < frames; ++t) {
      if (gv_frames != nullptr &&
          (static_cast<uint32_t>(t) >= gv_frames->size() || !gv_frames->test(t))) {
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
