#include "speech/sonel/engine/hmm/core/mel_frequency_warper.h"

#include <cmath>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace sonel {

int NumberOfHarmonics(int t0) { return t0 > 0 ? t0 / 2 : 0; }

template <typename T>
MelFrequencyWarper<T>::MelFrequencyWarper()
    : mel_scale_approx_converter_(FrequencyScaleType::kAllpass),
      mel_scale_converter_(FrequencyScaleType::kMel) {}

template <typename T>
bool MelFrequencyWarper<T>::Initialize(float sample_rate) {
  sample_rate_ = sample_rate;
  table_.clear();
  SOFT_CHECK(mel_scale_converter_.Initialize(sample_rate), false);
  SOFT_CHECK(mel_scale_approx_converter_.Initialize(sample_rate), false);
  if (exact_mel()) {
    SOFT_CHECK(Initialize<true>(&mel_scale_converter_), false);
  } else {
    SOFT_CHECK(Initialize<false>(&mel_scale_approx_converter_), false);
  }
  return true;
}

template <typename T>
template <bool kExactMel>
bool MelFrequencyWarper<T>::Initialize(FrequencyScaleConverter* converter) {
  SOFT_CHECK(converter->Initialize(sample_rate_), false);
  const int periods = static_cast<int>(std::ceil(0.04 * sample_rate_));
  table_.assign(periods, std::vector<T>());
  const float pi2 = static_cast<float>(2 * M_PI);
  for (int t0 = 1; t0 < periods; ++t0) {
    std::vector<T>& row = table_[t0];
    row.resize(NumberOfHarmonics(t0));
    const float step = pi2 / static_cast<float>(t0);
    float w = step;
    for (T& value : row) {
      value = static_cast<T>(converter->Warp(w));
      w += step;
    }
  }
  return true;
}

template <typename T>
T MelFrequencyWarper<T>::WarpFrequency(T w) const {
  const FrequencyScaleConverter& converter =
      exact_mel() ? mel_scale_converter_ : mel_scale_approx_converter_;
  return static_cast<T>(converter.Warp(static_cast<float>(w)));
}

template class MelFrequencyWarper<float>;

}  // namespace sonel
}  // namespace speech
