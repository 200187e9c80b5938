/*
 * Fills the vocoder's precomputed tables: the mel warper comes first, and its warping factor then
 * determines the cosine table of the postfilter.
 */
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"

#include <cmath>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/dsp/allpass_warped_frequency.h"

namespace speech {
namespace sonel {

template <typename T, int kNumPoints>
bool FastMcepPowerNormalization<T, kNumPoints>::Initialize(int spectrum_size, float alpha) {
  SOFT_CHECK_GT(spectrum_size, 0, false);
  SOFT_CHECK_LT(spectrum_size, kMaxRows, false);
  // Storage is replaced only for a new size, but the values are always recomputed because alpha
  // may differ.
  if (spectrum_size != rows_) {
    constexpr size_t kPerBlock = 16 / sizeof(T);
    const size_t values = static_cast<size_t>(spectrum_size) * kNumPoints;
    // Rounds up to whole blocks: 40 rows of 128 floats are 5120 values, so 1280 blocks of 4.
    table_.blocks.assign((values + kPerBlock - 1) / kPerBlock, Block());
    rows_ = spectrum_size;
  }
  T* data = table_.data();
  const float step = static_cast<float>(M_PI / kNumPoints);
  float w = static_cast<float>(M_PI / (2 * kNumPoints));
  for (int k = 0; k < kNumPoints; ++k) {
    const float warped = AllpassWarpedFrequency(w, alpha);
    for (int m = 0; m < rows_; ++m) {
      data[static_cast<size_t>(m) * kNumPoints + k] =
          static_cast<T>(std::cos(static_cast<float>(m) * warped));
    }
    w += step;
  }
  return true;
}

template <typename T>
bool CorvanePrerequisiteData<T>::Initialize(float sample_rate, int spectrum_size) {
  SOFT_CHECK(mel_warper_.Initialize(sample_rate), false);
  // The condition's text, spacing included, appears in the log message that the test matches.
  SOFT_CHECK(postfilter_.Initialize( spectrum_size, mel_warper_.get_freq_warp_factor()), false);
  return true;
}

template class FastMcepPowerNormalization<float, 128>;
template class CorvanePrerequisiteData<float>;

}  // namespace sonel
}  // namespace speech
