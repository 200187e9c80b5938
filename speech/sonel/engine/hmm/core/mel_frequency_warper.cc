/*
 * Converts harmonic frequencies to a warped scale, either through a table built on demand or one
 * value at a time. Initialize prepares both converters and marks the table as outstanding; the
 * first Table() call then runs Fill under the mutex. Initialize changes the table without that
 * lock, so it must finish before other threads use the object.
 */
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
  // An empty table marked ready keeps Table() from running Fill if a converter setup below fails.
  table_ready_.store(true, std::memory_order_release);
  SOFT_CHECK(mel_scale_converter_.Initialize(sample_rate), false);
  SOFT_CHECK(mel_scale_approx_converter_.Initialize(sample_rate), false);
  table_ready_.store(false, std::memory_order_release);
  return true;
}

template <typename T>
const std::vector<std::vector<T>>& MelFrequencyWarper<T>::Table() const {
  if (!table_ready_.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(table_mutex_);
    // Checked again because another thread may have filled the table while this one waited for the
    // lock.
    if (!table_ready_.load(std::memory_order_relaxed)) {
      Fill(exact_mel() ? mel_scale_converter_ : mel_scale_approx_converter_);
      table_ready_.store(true, std::memory_order_release);
    }
  }
  return table_;
}

template <typename T>
void MelFrequencyWarper<T>::Fill(const FrequencyScaleConverter& converter) const {
  const int periods = static_cast<int>(std::ceil(0.04 * sample_rate_));
  table_.assign(periods, std::vector<T>());
  const float pi2 = static_cast<float>(2 * M_PI);
  // Row 0 stays empty, which avoids dividing by zero. At 16000 Hz there are 640 rows, for periods
  // 0 to 639.
  for (int t0 = 1; t0 < periods; ++t0) {
    std::vector<T>& row = table_[t0];
    row.resize(NumberOfHarmonics(t0));
    const float step = pi2 / static_cast<float>(t0);
    float w = step;
    for (T& value : row) {
      value = static_cast<T>(converter.Warp(w));
      w += step;
    }
  }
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
