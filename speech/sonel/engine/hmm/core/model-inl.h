// The model-setup templates of MultiSpaceModel over a voice's pool set
// (hmm::PdfPools of any storage kind): state durations from the duration
// pools with the rate factor, the copy-cat durations of a segment, and the
// per-state F0 pdfs. Include where the templates are instantiated (the
// target then also needs the pools and the voice converter).
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_MODEL_INL_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_MODEL_INL_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/core/model.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/pdf_pools/binary_pdf_pool.h"
#include "speech/sonel/engine/hmm/pdf_pools/quantized_pdf_pool.h"
#include "speech/sonel/engine/hmm/pdf_pools/standard_pdf_pool.h"
#include "speech/sonel/engine/voice_conversion/voice_converter.h"

namespace speech {
namespace sonel {
namespace hmm {

// The copy-cat features of a segment read by the duration setup.
struct ProsodyKeyMap {
  static constexpr const char* kDurationFactor = "duration_factor";
  static constexpr const char* kDurationValue = "val_duration";
  static constexpr const char* kStateStarts = "state_starts";
  static constexpr const char* kStateEnds = "state_ends";
};

namespace internal {

// Dimension d of pdf `index` of `state`, for every pool family.
inline OneDimPdf PoolGaussian(const StandardPdfPool& pool, uint32_t state, uint32_t index,
                              uint32_t d) {
  return pool.pdf(state, index)[d];
}
inline OneDimPdf PoolGaussian(const LosslessPdfPool& pool, uint32_t state, uint32_t index,
                              uint32_t d) {
  return pool.pdf(state, index)[d];
}
template <typename T>
OneDimPdf PoolGaussian(const QuantizedPdfPool<T>& pool, uint32_t state, uint32_t index,
                       uint32_t d) {
  return pool.Get(state, index, d);
}

// The Gaussians and the voicing of F0 pdf `index` of `state`. Standard
// pools carry a voiced flag and weight; the compressed ones only a voicing
// bit, and the weight is left as it was.
inline void CopyF0Pdf(const StandardF0PdfPool& pool, uint32_t state, uint32_t index, F0Pdf* out) {
  const F0Pdf& source = pool.pdf(state, index);
  out->dimensions.assign(source.dimensions.begin(), source.dimensions.end());
  out->dimensions.resize(pool.dimension());
  out->voiced = source.voiced;
  out->voiced_weight = source.voiced_weight;
}
inline void CopyF0Pdf(const LosslessF0PdfPool& pool, uint32_t state, uint32_t index, F0Pdf* out) {
  pool.pool().GetPdf(state, index, &out->dimensions);
  out->voiced = pool.voiced(state, index);
}
template <typename T>
void CopyF0Pdf(const QuantizedF0PdfPool<T>& pool, uint32_t state, uint32_t index, F0Pdf* out) {
  pool.pool().GetPdf(state, index, &out->dimensions);
  out->voiced = pool.voiced(state, index);
}

// A number (integer or float) under `key`; false when absent or no number.
inline bool ReadNumber(const TreeMap& map, const char* key, double* value) {
  if (!map.contains(key)) return false;
  const Val* val = map.GetVal(key);
  if (val->type() == Val::INT) {
    *value = static_cast<double>(val->int_value());
    return true;
  }
  if (val->type() == Val::FLOAT) {
    *value = val->float_value();
    return true;
  }
  return false;
}

}  // namespace internal

// Durations of the emitting states, each from its own one-dimensional
// duration pdf `pdf`:
//   rho = "duration_factor" of the copy-cat features, else dur_factor; 0
//   when at most -6 and for the first and the last segment of the
//   utterance. Per state: the variance clamped to [0.01, 10]; d = mean +
//   rho * var, never shortened below 0 and at least 1; the frames are
//   d + remainder rounded (at least 1) and the remainder keeps the
//   difference, so rounding does not add up over an utterance.
// Copy-cat segments (types 2 and 3) with features then take the state
// times "state_starts"/"state_ends" (seconds) or scale the states to the
// segment's "val_duration" (seconds, at least 1 frame per state).
// False after an ERROR line for a negative mean, times that do not match
// the states, a state that ends before it starts or a negative duration.
template <typename Pools>
bool MultiSpaceModel::SetupDuration(const Pools& pools, uint32_t pdf, const TreeMap* copycat,
                                    float* remainder, bool first_or_last) {
  double factor = params_->dur_factor;
  if (copycat != nullptr) internal::ReadNumber(*copycat, ProsodyKeyMap::kDurationFactor, &factor);
  float rho = static_cast<float>(factor);
  if (rho <= -6.0f || first_or_last) rho = 0;

  std::vector<MultiSpaceState>& states = *mutable_states();
  total_dur_ = 0;
  for (uint32_t i = 0; i < num_states(); ++i) {
    const OneDimPdf gaussian = internal::PoolGaussian(pools.duration(), i, pdf, 0);
    const float mean = gaussian.mean;
    float variance = gaussian.variance;
    if (variance < 0.01f) variance = 0.01f;
    if (variance > 10.0f) variance = 10.0f;
    float delta = variance * rho;
    if (rho < 0 && std::fabs(delta) > mean) delta = -mean;
    float d = mean + delta;
    if (d <= 1.0f) d = 1.0f;
    if (mean < 0) {
      SONEL_ERROR(
          "Invalid duration PDF dur_estimate: pdf_id: %d state: %d final dur: %d (mean: %f var: "
          "%f)",
          static_cast<int>(pdf), static_cast<int>(i), static_cast<int>(d), mean, variance);
      return false;
    }
    MultiSpaceState& state = states[i];
    state.duration_pdf = pdf;
    uint32_t frames = 1;
    if (d + *remainder >= 0.5f) {
      frames = static_cast<uint32_t>(d + *remainder + 0.5f);
      if (frames == 0) frames = 1;
    }
    state.duration = frames;
    *remainder = *remainder - static_cast<float>(frames) + d;
    total_dur_ += frames;
  }

  if (copycat == nullptr || (copycat_type_ != kProsodyControlCopyCatDuration &&
                             copycat_type_ != kProsodyControlCopyCatDurationAndF0)) {
    return true;
  }
  const double frames_per_second =
      static_cast<double>(params_->sample_rate) / static_cast<double>(params_->frame_period);
  if (copycat->contains(ProsodyKeyMap::kStateStarts)) {
    const Val* starts_val = copycat->GetVal(ProsodyKeyMap::kStateStarts);
    const std::vector<float>* starts = starts_val->float_list();
    const std::vector<float>* ends = copycat->contains(ProsodyKeyMap::kStateEnds)
                                         ? copycat->GetVal(ProsodyKeyMap::kStateEnds)->float_list()
                                         : nullptr;
    if (starts == nullptr || ends == nullptr || starts->size() != num_states() ||
        ends->size() != num_states()) {
      SONEL_ERROR("mismatched number of states for state-level copycat");
      return false;
    }
    std::vector<uint32_t> durations(num_states());
    for (uint32_t i = 0; i < num_states(); ++i) {
      const int64_t end = static_cast<int64_t>((*ends)[i] * frames_per_second + 0.5);
      const int64_t start = static_cast<int64_t>((*starts)[i] * frames_per_second + 0.5);
      if (end < start) {
        SONEL_ERROR("Copycat state %d ends before it starts (%f < %f)", static_cast<int>(i),
                    (*ends)[i], (*starts)[i]);
        return false;
      }
      durations[i] = static_cast<uint32_t>(end - start);
    }
    total_dur_ = 0;
    for (uint32_t i = 0; i < num_states(); ++i) {
      states[i].duration = durations[i];
      total_dur_ += durations[i];
    }
    return true;
  }
  double seconds = 0;
  if (!internal::ReadNumber(*copycat, ProsodyKeyMap::kDurationValue, &seconds)) {
    SONEL_ERROR("Copycat duration '%s' is missing", ProsodyKeyMap::kDurationValue);
    return false;
  }
  if (seconds < 0) {
    SONEL_ERROR("Negative copycat duration");
    return false;
  }
  const double shared = static_cast<double>(total_dur_);
  total_dur_ = 0;
  for (MultiSpaceState& state : states) {
    uint32_t frames = static_cast<uint32_t>(
        seconds / (shared / frames_per_second) * static_cast<double>(state.duration) + 0.5);
    if (frames == 0) frames = 1;
    state.duration = frames;
    total_dur_ += frames;
  }
  return true;
}

// The F0 pdf of `state`: every stream's Gaussian of F0 pdf `pdf` and its
// voicing; then the voice converter's F0 conversion when the model has a
// converter (its result is the result).
template <typename Pools>
bool MultiSpaceModel::SetupF0(const Pools& pools, uint32_t pdf, uint32_t state,
                              const std::string& model_name) {
  MultiSpaceState* target = mutable_state(state);
  internal::CopyF0Pdf(pools.f0(), state, pdf, &target->lf0_pdf);
  target->lf0_pdf_id = static_cast<int>(pdf);
  if (converter_ == nullptr) return true;
  return converter_->ConvertF0(static_cast<int>(pdf), static_cast<int>(state), model_name,
                               &target->lf0_pdf);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_MODEL_INL_H_
