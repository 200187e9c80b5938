/*
 * Smooths a stream of static and dynamic means into a trajectory one frame at a time, by recursive
 * least squares over a sliding stretch of frames held in ring buffers. After a successful
 * Initialize, each step pairs UpdateInput, which stages one frame of means and precisions, with
 * GenerateOneFrame, which folds it into the shared estimates and covariances and outputs the
 * oldest frame of the stretch. GenerateAll runs these steps over a whole utterance and removes the
 * lag. GV scaling touches only the output and never feeds back into the recursion.
 */
#include "speech/sonel/engine/hmm/parameter_generator/rls_parameter_generator.h"

#include <algorithm>
#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

namespace {

// Must be a power of two, which doubling preserves, so that masking with size - 1 wraps frame
// numbers; delay 300 with reach 1 gives 512.
constexpr int kInitialRingSize = 256;

// Below this reference variance the GV scaling of a dimension is skipped.
constexpr float kMinGvVariance = 1e-10f;

// The largest offset, either side, that a window reaches.
int WindowReach(const DynamicWindow& windows) {
  return std::max(windows.max_offset(), -windows.min_offset());
}

}  // namespace

// Precisions near zero map to exactly kInfiniteVariance, signed, because GenerateOneFrame finds
// unknown frames by comparing for equality.
float InvertPrecision(float x) {
  if (x >= 1e19f || x <= -1e19f) return 0.0f;
  if (x >= 0.0f && x <= 1e-19f) return kInfiniteVariance;
  if (x < 0.0f && x >= -1e-19f) return -kInfiniteVariance;
  return 1.0f / x;
}

bool RlsMlParameterStream::Initialize(int vectors, int statics, int range,
                                      const gv::Model* gv_model) {
  SOFT_CHECK_GT(range, 0, false);
  const int reach = WindowReach(*windows);
  // Updates go back only to frame t - range, so a window reaching further would index before the
  // first row of pi and gain.
  if (range < reach) {
    SONEL_ERROR("RLS delay of %d frames is shorter than the reach of the windows (%d)", range,
                reach);
    return false;
  }
  vector_size = vectors;
  static_size = statics;
  delay = range;
  if (vectors != statics) band_width = 2 * windows->max_width() + 1;
  const int max_offset = windows->max_offset();
  int ring = kInitialRingSize;
  while (ring < max_offset + range) ring *= 2;

  RlsMlAlgoMatrixStructures& m = matrices;
  input_means.assign(vectors, 0.0f);
  input_precisions.assign(vectors, 0.0f);
  m.mean_ring.Resize(ring, vectors);
  m.precision_ring.Resize(ring, vectors);
  m.estimates.Resize(ring, statics);
  // Row s of lag k holds the covariance of frame s with frame s + k, for k from -2 * range to 2 *
  // range.
  m.covariance.assign(4 * range + 1, RlsMatrix());
  for (RlsMatrix& lag : m.covariance) lag.Resize(ring, statics);
  m.centre = 2 * range;
  // Marks the frames before the first input as unknown, so windows over them are skipped. With
  // windows reaching one frame either side, dynamics first count on the third call.
  std::fill(m.covariance[m.centre].values.begin(), m.covariance[m.centre].values.end(),
            kInfiniteVariance);
  m.pi.Resize(range + max_offset + 1, statics);
  m.gain.Resize(range + max_offset + 1, statics);
  output.assign(statics, 0.0f);
  m.ring_size = ring;
  m.ring_mask = ring - 1;
  // GenerateOneFrame increments first: with delay 2 and reach 1, the first call has t = 2, stores
  // its input at frame 3 and outputs frame 0.
  m.frame = range - 1;

  // Without a model the trajectory pointer stays null, which turns GV off in GenerateOneFrame.
  Destroy();
  if (gv_model != nullptr) {
    gv_storage_.assign(ring + 2 * statics, 0.0f);
    gv.trajectory = gv_storage_.data();
    gv.gv_mean = gv.trajectory + ring;
    gv.gv_precision = gv.gv_mean + statics;
    reference_statistics.resize(statics);
    for (int i = 0; i < statics && i < static_cast<int>(gv_model->dimension()); ++i) {
      gv.gv_mean[i] = static_cast<float>(gv_model->mean()[i]);
      gv.gv_precision[i] = static_cast<float>(gv_model->variance()[i]);
    }
  }
  return true;
}

// A frame of the wrong size is refused before anything is written, so the previous input stays
// staged.
bool RlsMlParameterStream::UpdateInput(const std::vector<OneDimPdf>& pdfs) {
  if (static_cast<int>(pdfs.size()) != vector_size) {
    SONEL_ERROR("Mismatching stream/PDF dimensions: %d != %d", static_cast<int>(pdfs.size()),
                vector_size);
    return false;
  }
  for (int i = 0; i < vector_size; ++i) {
    input_means[i] = pdfs[i].mean;
    // The variance field carries a precision here, whereas GV uses that of reference_statistics as
    // a variance.
    input_precisions[i] = pdfs[i].variance;
  }
  return true;
}

void RlsMlParameterStream::Destroy() {
  gv_storage_.clear();
  gv_storage_.shrink_to_fit();
  gv.trajectory = nullptr;
  gv.gv_mean = nullptr;
  gv.gv_precision = nullptr;
}

void RlsMlParameterGenerator::GenerateOneFrame(RlsMlParameterStream* stream, bool use_gv,
                                               bool gv_on_first_dimension,
                                               const BitVector* gv_frames) const {
  RlsMlAlgoMatrixStructures& m = stream->matrices;
  const DynamicWindow& windows = *stream->windows;
  const int statics = stream->static_size;
  const int range = stream->delay;
  const int reach = windows.max_offset();
  const int t = ++m.frame;
  auto slot = [&m](int x) { return x & m.ring_mask; };
  auto cov = [&m](int lag, int row_slot) { return m.covariance[m.centre + lag].row(row_slot); };
  const int a = slot(t);
  const int newest = slot(t + reach);
  const int oldest = slot(t - range);

  // The slot is reused, so old covariances must go before lag 0 is set below.
  for (int k = -2 * range; k <= 2 * range; ++k) std::fill_n(cov(k, newest), statics, 0.0f);
  std::copy(stream->input_means.begin(), stream->input_means.end(), m.mean_ring.row(newest));
  std::copy(stream->input_precisions.begin(), stream->input_precisions.end(),
            m.precision_ring.row(newest));
  // This applies the static window, which is why the loop below starts at window 1.
  for (int i = 0; i < statics; ++i) {
    m.estimates.row(newest)[i] = stream->input_means[i];
    cov(0, newest)[i] = InvertPrecision(stream->input_precisions[i]);
  }

  // Applies the dynamics of frame t, not of the newest input, because their windows need frames up
  // to t + reach.
  for (int d = 1; d < windows.num_windows(); ++d) {
    const int left = windows.left_offset(d);
    const int right = windows.right_offset(d);
    if (m.precision_ring.row(a)[d * statics] == 0.0f) continue;
    bool unknown = false;
    for (int j = left; j <= right; ++j) {
      if (cov(0, slot(t + j))[0] == kInfiniteVariance) unknown = true;
    }
    if (unknown) continue;
    for (int dim = 0; dim < statics; ++dim) {
      auto pi = [&](int u) -> float& { return m.pi.row(u + range)[dim]; };
      auto gain = [&](int u) -> float& { return m.gain.row(u + range)[dim]; };
      for (int u = -range; u <= right; ++u) {
        // pi(u) is the covariance of frame t + u with the windowed value, finished before the
        // update below overwrites the entries read here.
        float value = 0;
        for (int j = left; j <= right; ++j) {
          value += cov(u - j, slot(t + j))[dim] * windows.coefficient(d, j);
        }
        pi(u) = value;
      }
      float x = 0;
      for (int j = left; j <= right; ++j) x += windows.coefficient(d, j) * pi(j);
      const double p = m.precision_ring.row(a)[d * statics + dim];
      // Equals 1 / (1 / p + x) but also works for p = 0, giving no gain; p = 4 and x = 0.25 give
      // 2.
      const double s = p / (1.0 + p * x);
      for (int u = -range; u <= right; ++u) gain(u) = static_cast<float>(pi(u) * s);
      for (int u = -range; u <= right; ++u) {
        for (int v = u; v <= right; ++v) {
          float& entry = cov(v - u, slot(t + u))[dim];
          entry -= pi(u) * gain(v);
          // Mirrors the entry to the opposite lag to keep the covariance symmetric.
          if (v != u) cov(u - v, slot(t + v))[dim] = entry;
        }
      }
      // The error is taken before any estimate moves: mean 0.3 with weights -0.5, 0, 0.5 over
      // estimates 1, 1, 1.2 leaves 0.2.
      float error = m.mean_ring.row(a)[d * statics + dim];
      for (int j = left; j <= right; ++j) {
        error -= windows.coefficient(d, j) * m.estimates.row(slot(t + j))[dim];
      }
      for (int u = -range; u <= right; ++u) m.estimates.row(slot(t + u))[dim] += gain(u) * error;
    }
  }

  const bool gv_frame = gv_frames != nullptr && t >= 0 &&
                        static_cast<uint32_t>(t) < gv_frames->size() && gv_frames->test(t);
  for (int dim = 0; dim < statics; ++dim) {
    const float estimate = m.estimates.row(oldest)[dim];
    stream->output[dim] = estimate;
    if (!use_gv || stream->gv.trajectory == nullptr) continue;
    if (dim == 0 && !gv_on_first_dimension) continue;
    const OneDimPdf& reference = stream->reference_statistics[dim];
    // Written as a negation so that a NaN variance is skipped too.
    if (!(reference.variance > kMinGvVariance)) continue;
    const float ratio = std::sqrt(stream->gv.gv_mean[dim] / reference.variance);
    float* trajectory = stream->gv.trajectory;
    for (int j = -range; j <= reach; ++j) {
      const int s = slot(t + j);
      const float c = m.estimates.row(s)[dim];
      const float scaled = reference.mean + (c - reference.mean) * ratio;
      // With ratio 2, reference mean 0.5 and weight 0.5, an estimate of 1.5 scales to 2.5 and
      // blends to 2.
      trajectory[s] = c + (scaled - c) * stream->gv.gv_weight;
    }
    // Read inside the loop, since the next dimension overwrites the same trajectory buffer.
    if (gv_frame) stream->output[dim] = trajectory[oldest];
  }
}

bool RlsMlParameterGenerator::GenerateAll(const std::vector<std::vector<OneDimPdf>>& frames,
                                          const BitVector* gv_frames,
                                          RlsMlParameterStream* stream, bool use_gv,
                                          bool gv_on_first_dimension,
                                          std::vector<std::vector<float>>* track) const {
  const int count = static_cast<int>(frames.size());
  const int lag = stream->windows->max_offset() + stream->delay;
  track->assign(count, std::vector<float>(stream->static_size, 0.0f));
  int call = 0;
  for (const std::vector<OneDimPdf>& pdfs : frames) {
    if (!stream->UpdateInput(pdfs)) return false;
    GenerateOneFrame(stream, use_gv, gv_on_first_dimension, gv_frames);
    if (call >= lag) (*track)[call - lag] = stream->output;
    ++call;
  }
  // Zero precisions make the padding frames unknown, so they push out the last real frames without
  // pulling on them.
  std::fill(stream->input_means.begin(), stream->input_means.end(), 0.0f);
  std::fill(stream->input_precisions.begin(), stream->input_precisions.end(), 0.0f);
  for (; call - lag < count; ++call) {
    GenerateOneFrame(stream, use_gv, gv_on_first_dimension, gv_frames);
    // The check still matters here, as an utterance shorter than the lag reaches this loop before
    // its first output is due.
    if (call >= lag) (*track)[call - lag] = stream->output;
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
